#pragma once
// The bottom bar of the main window, three zones chosen by the current phase: leading (the way
// back, the phase's secondary action, spinner and status text), centre (line and caption
// counts) and trailing (the way forward). It moves the workflow by setting the phase directly or
// by bumping a request counter that the phase's screen answers.
#include "views/window/ElidedLabel.h"

#include <QPointer>
#include <QWidget>

class AppState;
class MatchStatisticsBar;
class QLabel;
class QPushButton;

namespace corvel {
class CorvelCountBadge;
class CorvelProgressSpinner;
class CorvelStyledButton;
}

// An icon and a count on a chip-filled capsule.
class StatusCountBadge : public QWidget {
    Q_OBJECT
public:
    StatusCountBadge(const QString& icon, qint64 count, QWidget* parent = nullptr);
    void setCount(qint64 count);
    qint64 count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_count;
    corvel::CorvelCountBadge* m_badge = nullptr;
};

class StatusBarView : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarView(AppState& appState, QWidget* parent = nullptr);

    corvel::CorvelStyledButton* backButton() const { return m_back; }
    corvel::CorvelStyledButton* clearScriptButton() const { return m_clearScript; }
    MatchStatisticsBar* statisticsBar() const { return m_statistics; }
    QWidget* spinner() const;
    QLabel* statusLabel() const { return m_status; }
    StatusCountBadge* keywordsBadge() const { return m_keywordsBadge; }
    StatusCountBadge* captionsBadge() const { return m_captionsBadge; }
    QPushButton* forwardButton() const { return m_forward; }
    // Re-reads the state; the window calls it when the editor attaches (which notifies nobody).
    void refresh();

private:
    void goForward();

    QPointer<AppState> m_state;
    corvel::CorvelStyledButton* m_back = nullptr;
    corvel::CorvelStyledButton* m_clearScript = nullptr;
    MatchStatisticsBar* m_statistics = nullptr;
    QWidget* m_spinnerFrame = nullptr;
    ElidedLabel* m_status = nullptr;
    StatusCountBadge* m_keywordsBadge = nullptr;
    StatusCountBadge* m_captionsBadge = nullptr;
    QPushButton* m_forward = nullptr;
};
