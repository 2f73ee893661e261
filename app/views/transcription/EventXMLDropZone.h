#pragma once
// The panel of the event intake where the editor drops an event export or opens the chooser.
// Before an event is loaded it explains what to drop; afterwards it names the loaded file, its
// clip count and, once the clips are transcribed, a one-line status or a warning that the
// captions must be made again. It decides which dragged item it takes, and in which form, and
// hands it on through its callbacks; it changes no application state.
//
// Drops: text holding "<fcpxml" is taken as the editing application's XML and wins; then the
// first file of the drag's URL list (a library bundle, ".fcpbundle", is refused with a log line);
// then other XML opens the chooser; anything else is not taken.
#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class GlassDropZone;
class QMimeData;
class QVBoxLayout;

class EventXMLDropZone : public QWidget {
    Q_OBJECT
public:
    // What a drop hands over.
    struct DropChoice {
        enum class Kind { fcpxmlText, fileURL, openChooser, refusedLibrary, notTaken };
        Kind kind = Kind::notTaken;
        QString text;
        QUrl url;
    };
    static DropChoice chooseDrop(const QMimeData& data);
    // Whether a drag may be dropped here at all (XML, files or data).
    static bool acceptsDrag(const QMimeData& data);

    // The status row of a loaded, transcribed event; none while it shows nothing.
    struct StatusLine {
        enum class Kind { complete, incomplete, stale };
        Kind kind;
        QString text;
    };
    static std::optional<StatusLine> statusLine(const AppState& appState);

    EventXMLDropZone(AppState& appState, QWidget* parent = nullptr);

    void setLoadedURL(const std::optional<QUrl>& url);
    void setClipCount(int count);
    void setOnFCPXMLData(std::function<void(QString)> callback) { m_onText = std::move(callback); }
    void setOnFileURL(std::function<void(QUrl)> callback) { m_onFile = std::move(callback); }
    void setOnChooseFile(std::function<void()> callback) { m_onChoose = std::move(callback); }

    bool isDropTargeted() const;
    // Handles a drop as the panel does; true when it was taken.
    bool handleDrop(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();

    QPointer<AppState> m_state;
    GlassDropZone* m_zone = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_stack = nullptr;
    std::optional<QUrl> m_loadedURL;
    int m_clipCount = 0;
    std::function<void(QString)> m_onText;
    std::function<void(QUrl)> m_onFile;
    std::function<void()> m_onChoose;
};
