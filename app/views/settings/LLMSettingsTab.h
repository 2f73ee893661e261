#pragma once
// The "LLM" tab: the language-model stages of matching, the model the local server is to run
// with advice by installed memory, the server's status, and the individual uses of the model.
// Nothing here is saved: the values live in the application state and the client.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <QList>
#include <QStringList>

class AppState;
class OllamaClient;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class LLMSettingsTab : public QWidget {
    Q_OBJECT
public:
    // The installed memory in bytes (the machine's by default).
    using MemorySource = std::function<uint64_t()>;

    LLMSettingsTab(AppState& state, OllamaClient& client, MemorySource memory = {}, QWidget* parent = nullptr);

    QCheckBox* enableToggle() const { return m_enable; }
    QComboBox* modelPicker() const { return m_picker; }
    QLabel* memoryLabel() const { return m_memory; }
    QLabel* recommendedLabel() const { return m_recommended; }
    // The size, "F1: …" and note of the chosen model; empty when it is not in the catalogue.
    QStringList detailTexts() const;
    bool detailsShown() const;
    QLabel* warningLabel() const { return m_warning; }
    QCheckBox* verifyToggle() const { return m_verify; }
    QCheckBox* gapFillToggle() const { return m_gapFill; }
    QCheckBox* explanationsToggle() const { return m_explanations; }
    QWidget* statusSection() const { return m_statusSection; }
    QLabel* statusLabel() const { return m_status; }
    QWidget* statusDot() const { return m_dot; }
    QPushButton* checkButton() const { return m_check; }
    QLabel* startHintLabel() const { return m_startHint; }
    QLabel* installHintLabel() const { return m_installHint; }
    bool statusDotIsGreen() const;

    // Starts a status check of the client.
    void check();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppState& m_state;
    OllamaClient& m_client;
    MemorySource m_memorySource;
    QCheckBox* m_enable;
    QWidget* m_enabledPart;
    QLabel* m_memory;
    QLabel* m_recommended;
    QComboBox* m_picker;
    QWidget* m_detailsBlock;
    QList<QLabel*> m_details;
    QLabel* m_warning;
    QCheckBox* m_verify;
    QCheckBox* m_gapFill;
    QCheckBox* m_explanations;
    QWidget* m_statusSection;
    QWidget* m_dot;
    QLabel* m_status;
    QPushButton* m_check;
    QWidget* m_hints;
    QLabel* m_startHint;
    QLabel* m_installHint;
};
