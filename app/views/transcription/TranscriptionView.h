#pragma once
// The screen of the phases autoSequence and transcribe ("1. Transcribe"): the "Import" card
// with the event intake, the "Transcribe" card with the completion banner, the event
// transcription section, the settings panel and (developer mode) the manual workflow's audio
// source; the "Transcription" card on the right with the event summary, the empty state or
// (developer mode with a manual result) the segment results; and, in developer mode, the manual
// action panel across the bottom. It owns the view state the sections share.
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class AppState;
class EventImportSection;
class EventTranscribeSection;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class TranscriptionActionButtonsSection;
class TranscriptionAudioFileSection;
class TranscriptionResultsSection;
class TranscriptionSettingsSection;
class TranscriptionViewState;

class TranscriptionView : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptionView(AppState& appState, QWidget* parent = nullptr);
    ~TranscriptionView() override;

    // The right card's content.
    enum class RightContent { results, summary, emptyState };
    static RightContent rightContent(const AppState& appState);
    // "57 captions from 2 clips".
    static QString summaryCountText(const AppState& appState);

    TranscriptionViewState& viewState() const { return *m_view; }
    EventImportSection* importSection() const { return m_import; }
    EventTranscribeSection* transcribeSection() const { return m_transcribe; }
    TranscriptionSettingsSection* settingsSection() const { return m_settings; }
    TranscriptionAudioFileSection* audioFileSection() const { return m_audioFile; }
    TranscriptionActionButtonsSection* actionSection() const { return m_actions; }
    TranscriptionResultsSection* resultsSection() const { return m_results; }
    QWidget* completionBanner() const { return m_banner; }
    QWidget* developerBlock() const { return m_developerBlock; }
    RightContent shownRightContent() const { return m_shownRight; }
    QLabel* summaryCountLabel() const { return m_summaryCount; }
    bool didInitialLoad() const { return m_didInitialLoad; }

    // What happens when the screen is shown and removed (also called by show and hide events).
    void screenDidAppear();
    void screenDidDisappear();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void audioFileChanged();
    void autoLoadModelIfNeeded();

    QPointer<AppState> m_state;
    TranscriptionViewState* m_view = nullptr;
    EventImportSection* m_import = nullptr;
    EventTranscribeSection* m_transcribe = nullptr;
    TranscriptionSettingsSection* m_settings = nullptr;
    TranscriptionAudioFileSection* m_audioFile = nullptr;
    TranscriptionActionButtonsSection* m_actions = nullptr;
    TranscriptionResultsSection* m_results = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerCount = nullptr;
    QWidget* m_developerBlock = nullptr;
    QStackedLayout* m_right = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryCount = nullptr;
    QWidget* m_empty = nullptr;
    RightContent m_shownRight = RightContent::emptyState;
    bool m_didInitialLoad = false;
    bool m_appeared = false;
    std::optional<QUrl> m_lastAudioURL;
};
