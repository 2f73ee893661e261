#pragma once
// The screenplay drop zone of the script input panel: "Drop PDF Here" and "Choose..." before a
// screenplay is loaded; its file name and how far the parse got afterwards. A dropped PDF is
// copied into the private temporary folder off the main thread and the copy handed on; a
// failed copy is reported and nothing is handed on.
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class GlassDropZone;
class QLabel;
class QAbstractButton;
class QMimeData;
class ScriptParsingScreen;

class PDFScriptDropZone : public QWidget {
    Q_OBJECT
public:
    PDFScriptDropZone(AppState& appState, ScriptParsingScreen& screen, QWidget* parent = nullptr);

    void setOnPDFDropped(std::function<void(const QString&)> callback) { m_onPDFDropped = std::move(callback); }
    void setOnDropFailed(std::function<void(const QString&)> callback) { m_onDropFailed = std::move(callback); }

    // The dropping of a local file as the drop target does it (also for tests).
    void dropFiles(const QStringList& paths);
    bool isProcessingDrop() const { return m_isProcessingDrop; }
    bool showsLoadedFace() const;
    QString fileNameText() const;
    QString statusText() const;
    QAbstractButton* button() const { return m_button; }
    GlassDropZone* glass() const { return m_glass; }

    // Whether a drag carries a PDF file.
    static bool carriesPDF(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void pressButton();

    QPointer<AppState> m_appState;
    QPointer<ScriptParsingScreen> m_screen;
    std::function<void(const QString&)> m_onPDFDropped;
    std::function<void(const QString&)> m_onDropFailed;
    bool m_isProcessingDrop = false;
    GlassDropZone* m_glass = nullptr;
    QWidget* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QAbstractButton* m_button = nullptr;
};
