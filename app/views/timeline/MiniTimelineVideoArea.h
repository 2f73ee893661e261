#pragma once
// The picture of the current clip above the transport bar, with what is placed at the viewed time
// over its lower edge: the caption, the keyword (number, speaker, dialogue) and the additional
// title. The viewed time is the skim time while skimming, else the playhead. A clip group marked
// Done is covered by the Done stripes. Read-only: it calls no editing operation.
//
// The picture is the last frame the player delivered to this view's video sink, drawn with the
// stripes and the boxes in one paint; while the editor has no player a placeholder shows.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class EditorState;
class QVideoFrame;
class QVideoSink;
class TimelinePlayer;

class MiniTimelineVideoArea : public QWidget {
    Q_OBJECT
public:
    static QString placeholderText() { return QStringLiteral("Loading video/audio..."); }

    // What the boxes show at a time.
    struct KeywordBox {
        QString firstLine; // "012b MAYA", "? ?" without a script line
        QString dialogue;
        QColor color;
        bool operator==(const KeywordBox&) const = default;
    };
    struct Overlay {
        std::optional<QString> caption;
        std::optional<KeywordBox> keyword;
        std::optional<QString> title;
        bool operator==(const Overlay&) const = default;
    };
    // The skim time when skimming, else the playhead.
    static double viewedTime(const EditorState& editor);
    // The first caption, block and title (in list order) with start ≤ t < end.
    static Overlay overlayAt(EditorState& editor, double t);

    explicit MiniTimelineVideoArea(EditorState& editor, QWidget* parent = nullptr);
    ~MiniTimelineVideoArea() override;

    // The frame shown (null while none arrived or without a player).
    const QImage& frame() const { return m_frame; }
    bool showsPlaceholder() const;
    // Draws the whole area into a painter (for the view and for renders).
    void paintArea(QPainter& painter, const QRectF& rect);
    // Shows a frame as if the sink had delivered it.
    void setFrame(const QImage& frame);
    QVideoSink* videoSink() const { return m_sink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void playerChanged();
    void frameArrived(const QVideoFrame& frame);

    QPointer<EditorState> m_editor;
    QVideoSink* m_sink = nullptr;
    std::weak_ptr<TimelinePlayer> m_attached;
    QImage m_frame;
};
