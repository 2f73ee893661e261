#pragma once
// The short notice at the top of the timeline that an edit was refused because the clip group is
// marked Done. It shows for 2.5 seconds after the last refusal; a refusal made while it shows
// restarts the wait. Coming back on screen does not show it again for refusals counted earlier.
// It takes no mouse input.
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class LockedEditNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int visibleMs = 2500;
    static constexpr int fadeMs = 150;
    static QString text() { return QStringLiteral("Clip group is marked Done — uncheck it to make changes"); }

    explicit LockedEditNotice(QWidget* parent = nullptr);

    // The editor's refusal count, given on every change. The first count after setBaseline()
    // counts as seen; a higher count shows the notice.
    void setRejectionCount(int count);
    // Takes the count as already seen (the pane calls it when it comes on screen).
    void setBaseline(int count);
    bool isNoticeVisible() const { return m_visible; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setNoticeVisible(bool visible);

    int m_seenCount = 0;
    bool m_visible = false;
    QTimer m_hideTimer;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};
