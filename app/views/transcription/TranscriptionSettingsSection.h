#pragma once
// The settings panel of the transcription screen: which engine transcribes and whether it is
// ready, the transcription language, and in developer mode the engine choice, its status and
// the audio options of the manual workflow. Only engines this system has are offered; the
// "Engine:" line names the engine that actually runs.
#include <QPointer>
#include <QWidget>

class AppState;
class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;
class TranscriptionViewState;
namespace corvel {
class CorvelChip;
}

class TranscriptionSettingsSection : public QWidget {
    Q_OBJECT
public:
    TranscriptionSettingsSection(AppState& appState, TranscriptionViewState& viewState, QWidget* parent = nullptr);

    // value × 100 truncated, then "%" ("0.7" → "70%"); "–" when not finite.
    static QString percentText(double value);
    // The slider's integer step for a level (0.2 … 0.8 → 2 … 8) and back.
    static int sliderStep(double level);
    static float levelForStep(int step);

    QLabel* engineLabel() const { return m_engineName; }
    QLabel* engineStateLabel() const { return m_engineState; }
    QComboBox* languagePicker() const { return m_language; }
    QComboBox* enginePicker() const { return m_engine; }
    QSlider* isolationSlider() const { return m_slider; }
    QLabel* isolationPercent() const { return m_sliderPercent; }
    corvel::CorvelChip* normalizeChip() const { return m_normalize; }
    corvel::CorvelChip* isolationChip() const { return m_isolation; }
    QWidget* isolationRow() const { return m_isolationRow; }
    QLabel* statusText() const { return m_statusText; }

private:
    void rebuild();
    void refresh();

    QPointer<AppState> m_state;
    QPointer<TranscriptionViewState> m_view;
    QVBoxLayout* m_stack = nullptr;
    bool m_builtForDevMode = false;
    QLabel* m_header = nullptr;
    QLabel* m_engineName = nullptr;
    QLabel* m_engineState = nullptr;
    QComboBox* m_engine = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_serviceMessage = nullptr;
    QComboBox* m_language = nullptr;
    corvel::CorvelChip* m_normalize = nullptr;
    corvel::CorvelChip* m_isolation = nullptr;
    QWidget* m_isolationRow = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_sliderPercent = nullptr;
};
