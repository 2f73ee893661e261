#pragma once
// The playhead, skim and armed-edge lines over the timeline content. Each is a thin filled
// rectangle centred on its time, as high as the content; they take no mouse input. The playhead
// is red-pink, and white while the skimmer shows (the skim line then takes the red-pink); the
// armed edge of keyboard trimming is orange.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class EditorState;

class TimelineMarkerLines : public QWidget {
    Q_OBJECT
public:
    static QColor playheadColor() { return QColor::fromRgbF(1.0f, 0.216f, 0.373f); }
    static QColor armedEdgeColor() { return QColor::fromRgbF(1.0f, 0.65f, 0.0f); }

    explicit TimelineMarkerLines(EditorState& editor, QWidget* parent = nullptr);
    void setPps(double pps);

    struct Line {
        QRectF rect;
        QColor color;
    };
    // What is drawn now, in content coordinates: the playhead, then the skim line and the armed
    // edge when they exist.
    Line playheadLine() const;
    std::optional<Line> skimLine() const;
    std::optional<Line> armedEdgeLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorState& m_editor;
    double m_pps = 1;
    QRectF m_lastPlayhead;
};
