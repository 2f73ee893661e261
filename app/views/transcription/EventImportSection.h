#pragma once
// The upper section of the transcription screen: the drop zone, the intake's error box below
// it, and the file chooser for an event export (.fcpxml file or .fcpxmld bundle).
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class EventErrorText;
class EventIntake;
class EventXMLDropZone;
class QLabel;
class QFileDialog;

class EventImportSection : public QWidget {
    Q_OBJECT
public:
    EventImportSection(AppState& appState, EventErrorText& errorMessage, QWidget* parent = nullptr);

    EventIntake& intake() const { return *m_intake; }
    EventXMLDropZone* dropZone() const { return m_dropZone; }
    QLabel* errorLabel() const { return m_errorText; }
    bool isErrorShown() const;
    // The open chooser, while shown.
    QFileDialog* fileChooser() const;
    void showFileChooser();
    // The chooser's name filters.
    static QStringList fcpxmlNameFilters();

private:
    void refresh();

    QPointer<AppState> m_state;
    QPointer<EventErrorText> m_error;
    EventIntake* m_intake = nullptr;
    EventXMLDropZone* m_dropZone = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorText = nullptr;
    QPointer<QFileDialog> m_chooser;
};
