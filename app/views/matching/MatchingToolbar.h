#pragma once
// The control bar of the matching screen before the first results: "Match" for the whole
// session and, in developer mode, the similarity threshold, the statistics button, matching
// across scenes and (outside event-direct mode) the matching mode, caption combining and the
// run's progress. Outside developer mode a short description and the number of captions stand
// in for the settings. The toolbar holds no state: it reads and writes the application state
// and the window's matching orchestration.
#include "matching/CaptionMatcher.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class WindowMatching;

namespace corvel {
class CorvelChip;
class CorvelIconImage;
class CorvelStyledButton;
}

class MatchingToolbar : public QWidget {
    Q_OBJECT
public:
    MatchingToolbar(AppState& appState, WindowMatching& matching, std::function<void()> onMatch,
                    std::function<void()> onShowStats, QWidget* parent = nullptr);

    // The slider's steps: 0.30 + 0.05 k for k = 0…14, stored as (30 + 5 k) / 100.
    static int thresholdStep(double threshold);
    static double thresholdForStep(int step);
    // The threshold as a whole percentage and "%" (a value on a step reads as that step).
    static QString thresholdText(double threshold);
    // value × 100 truncated toward zero, then "%" (0.999 reads 99%).
    static QString progressText(double progress);
    static QString modeDescription(MatchingMode mode);
    static QString modeIcon(MatchingMode mode);
    static QColor modeColor(MatchingMode mode);
    // The filled accent button look; padding as CSS ("4px 12px").
    static QString prominentButtonSheet(const QString& padding);

    void refresh();

    QWidget* developerRow() const { return m_developerRow; }
    QWidget* summaryRow() const { return m_summaryRow; }
    QWidget* optionsRow() const { return m_optionsRow; }
    QSlider* thresholdSlider() const { return m_slider; }
    QLabel* thresholdValue() const { return m_thresholdValue; }
    QLabel* captionCountLabel() const { return m_captionCount; }
    corvel::CorvelStyledButton* statisticsButton() const { return m_statsButton; }
    corvel::CorvelChip* sceneChip() const { return m_sceneChip; }
    corvel::CorvelChip* combineChip() const { return m_combineChip; }
    QComboBox* modePicker() const { return m_modePicker; }
    corvel::CorvelIconImage* modeSymbol() const { return m_modeSymbol; }
    QWidget* progressGroup() const { return m_progressGroup; }
    QLabel* progressLabel() const { return m_progressText; }
    // The "Match" button of the row shown.
    QPushButton* matchButton() const;
    bool matchButtonShowsSpinner() const;

private:
    QPushButton* makeMatchButton(QWidget* parent, QWidget** spinner);

    QPointer<AppState> m_state;
    WindowMatching& m_matching;
    std::function<void()> m_onMatch;
    std::function<void()> m_onShowStats;
    QWidget* m_developerRow = nullptr;
    QWidget* m_summaryRow = nullptr;
    QWidget* m_optionsRow = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_thresholdValue = nullptr;
    QLabel* m_captionCount = nullptr;
    corvel::CorvelStyledButton* m_statsButton = nullptr;
    corvel::CorvelChip* m_sceneChip = nullptr;
    corvel::CorvelChip* m_combineChip = nullptr;
    QComboBox* m_modePicker = nullptr;
    corvel::CorvelIconImage* m_modeSymbol = nullptr;
    QWidget* m_progressGroup = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_devMatch = nullptr;
    QPushButton* m_summaryMatch = nullptr;
    QWidget* m_devSpinner = nullptr;
    QWidget* m_summarySpinner = nullptr;
    bool m_refreshing = false;
};
