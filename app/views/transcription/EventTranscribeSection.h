#pragma once
// The control block that transcribes the clips of the loaded event: the main button
// "Transcribe Clips" (with a spinner and the live status while a run is active), "Cancel"
// during a run, and the link "Re-Transcribe from Source" with its confirmation once an event
// transcript exists. Shown only while an event export is loaded. The run itself is
// EventDirectRun.
#include "transcription/EventDirectRun.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppState;
class EventErrorText;
class QLabel;
class QMessageBox;
class QAbstractButton;
class QTimer;
namespace corvel {
class CorvelStyledButton;
}

class EventTranscribeSection : public QWidget {
    Q_OBJECT
public:
    // The silent-clip sentence (shared with the self-checks).
    static QString silentClipNote(const QStringList& skippedGroups) { return EventDirectRun::silentClipNote(skippedGroups); }

    // The live label of a running run: the engine load, else the transcription, else the run's
    // own status. A progress that is not a finite number shows no percentage.
    static QString liveStatusText(bool isLoading, double modelLoadProgress, bool isTranscribing, double progress,
                                  const QString& eventDirectStatus);
    // progress × 100 truncated ("42"); empty when not finite.
    static QString percentage(double progress);

    EventTranscribeSection(AppState& appState, EventErrorText& errorMessage,
                           EventDirectRun::Steps steps = EventDirectRun::Steps::live(), QWidget* parent = nullptr);

    EventDirectRun& run() const { return *m_run; }
    bool hasTranscript() const;

    corvel::CorvelStyledButton* mainButton() const { return m_main; }
    corvel::CorvelStyledButton* cancelButton() const { return m_cancel; }
    corvel::CorvelStyledButton* retranscribeLink() const { return m_retranscribe; }
    QMessageBox* retranscribeConfirmation() const;
    // The text the main button shows now.
    QString mainButtonText() const;

    void startEventDirectWorkflow(bool forceRefresh) { m_run->startEventDirectWorkflow(forceRefresh); }
    void cancelEventDirectWorkflow() { m_run->cancelEventDirectWorkflow(); }
    void showRetranscribeConfirmation();

private:
    void refresh();

    QPointer<AppState> m_state;
    EventDirectRun* m_run = nullptr;
    corvel::CorvelStyledButton* m_main = nullptr;
    corvel::CorvelStyledButton* m_cancel = nullptr;
    corvel::CorvelStyledButton* m_retranscribe = nullptr;
    QPointer<QMessageBox> m_confirm;
    QTimer* m_spinner = nullptr;
    int m_spinnerStep = 0;
};
