#pragma once
// The first block of the manual transcription workflow (developer mode): the audio or video
// file to transcribe ("Transcription Source") and how to export a timeline's audio from the
// editing application ("Final Cut Pro Integration"), with the share destination's state.
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class AppState;
class QFileDialog;
class QLabel;
class TranscriptionViewState;
namespace corvel {
class CorvelStyledButton;
}

class TranscriptionAudioFileSection : public QWidget {
    Q_OBJECT
public:
    TranscriptionAudioFileSection(AppState& appState, TranscriptionViewState& viewState, QWidget* parent = nullptr);

    // The chooser's answer: the first file is taken; an error is shown in the transcription error.
    void handleChosenFiles(const QList<QUrl>& urls, const std::optional<QString>& error = std::nullopt);
    void showFileChooser();
    QFileDialog* fileChooser() const;
    static QStringList audioNameFilters();

    QWidget* loadedPanel() const { return m_loaded; }
    QWidget* emptyRow() const { return m_empty; }
    QLabel* fileNameLabel() const { return m_fileName; }
    QWidget* instructions() const { return m_instructions; }
    corvel::CorvelStyledButton* installButton() const { return m_install; }
    QLabel* installerMessage() const { return m_installerMessage; }

private:
    void refresh();

    QPointer<AppState> m_state;
    QPointer<TranscriptionViewState> m_view;
    QWidget* m_loaded = nullptr;
    QLabel* m_fileName = nullptr;
    QWidget* m_empty = nullptr;
    corvel::CorvelStyledButton* m_toggle = nullptr;
    QWidget* m_instructions = nullptr;
    QWidget* m_installedBadge = nullptr;
    corvel::CorvelStyledButton* m_install = nullptr;
    corvel::CorvelStyledButton* m_reinstall = nullptr;
    corvel::CorvelStyledButton* m_reset = nullptr;
    QLabel* m_installerMessage = nullptr;
    QPointer<QFileDialog> m_chooser;
};
