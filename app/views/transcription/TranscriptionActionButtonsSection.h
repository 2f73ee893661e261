#pragma once
// The action panel of the legacy manual workflow (developer mode): transcribes the one audio or
// video file chosen in the audio source section, shows its progress, status and errors, and
// offers Clear, the caption hand-off to the editing application, "Continue to Script", and the
// developer shortcuts "Skip to Match" and "Test Voice Isolation".
#include "model/keywords/DialogueKeyword.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <qcoro/qcorotask.h>

class AppState;
class QLabel;
class QProgressBar;
class TranscriptionViewState;
namespace corvel {
class CorvelStyledButton;
}

class TranscriptionActionButtonsSection : public QWidget {
    Q_OBJECT
public:
    TranscriptionActionButtonsSection(AppState& appState, TranscriptionViewState& viewState, QWidget* parent = nullptr);

    // The recognition hints of the script lines: dialogue words of three or more characters
    // (split at white space, punctuation kept) and every character name, each once.
    static QStringList contextualBiasStrings(const QList<DialogueKeyword>& lines);
    // The last path component with "/", "\" and ".." replaced by "_", trimmed; the fallback when empty.
    static QString sanitizedProjectName(const QString& name, const QString& fallback);
    // "<first project name of the assembled sequence>-captions only", else
    // "Transcription_Captions-captions only".
    static QString exportProjectName(const QString& autoSequenceXML);

    bool canTranscribe() const;
    QString transcriptionStatusText() const;

    QCoro::Task<> startTranscription();
    void clearTranscription();
    QCoro::Task<> exportCaptionsToFCP();
    void mergeCaptionsAndContinue();
    void skipToMatch();
    void runTranscriptionComparisonTest();

    corvel::CorvelStyledButton* transcribeButton() const { return m_transcribe; }
    corvel::CorvelStyledButton* clearButton() const { return m_clear; }
    corvel::CorvelStyledButton* exportButton() const { return m_export; }
    corvel::CorvelStyledButton* continueButton() const { return m_continue; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* messageLabel() const { return m_message; }
    QWidget* progressPanel() const { return m_progressPanel; }
    QLabel* progressPercent() const { return m_percent; }

private:
    void refresh();

    QPointer<AppState> m_state;
    QPointer<TranscriptionViewState> m_view;
    QWidget* m_progressPanel = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_status = nullptr;
    corvel::CorvelStyledButton* m_transcribe = nullptr;
    corvel::CorvelStyledButton* m_skip = nullptr;
    corvel::CorvelStyledButton* m_test = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_mergeHint = nullptr;
    corvel::CorvelStyledButton* m_clear = nullptr;
    corvel::CorvelStyledButton* m_export = nullptr;
    corvel::CorvelStyledButton* m_continue = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
