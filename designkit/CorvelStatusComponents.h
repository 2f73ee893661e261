#pragma once
// Small status and labelling views: a status dot that can pulse, an indeterminate spinner, a pill
// badge, a count text, a section header and the kit's plain divider.
#include <QColor>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace corvel {

// The system's Reduce Motion setting; Linux desktops have none to read, so it is off unless a
// caller sets it.
namespace CorvelMotion {
bool reduceMotion();
void setReduceMotion(bool on);
} // namespace CorvelMotion

enum class CorvelStatusDotState { idle, working, attention, problem };

class CorvelStatusDot : public QWidget {
    Q_OBJECT
public:
    // A dot made from a colour: always filled, never pulsing.
    CorvelStatusDot(const QColor& color, double size, bool glow, QWidget* parent = nullptr);
    // A dot for a state, never glowing: idle white 0.15 (a ring), working white 0.28, attention
    // the tint, problem corvelProblem.
    CorvelStatusDot(CorvelStatusDotState state, double size, const QColor& tint, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    std::optional<CorvelStatusDotState> state() const { return m_state; }
    bool glow() const { return m_glow; }
    bool isRing() const { return m_state == CorvelStatusDotState::idle; }
    // The opacity drawn now (0.35…1 while pulsing).
    double currentOpacity() const;
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }
    void setState(CorvelStatusDotState state, const QColor& tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QColor m_color;
    double m_size;
    bool m_glow;
    std::optional<CorvelStatusDotState> m_state;
    bool m_shownOnce = false;
    double m_dim = 0; // 0 … 1: how far towards the dimmed half of the pulse
    QVariantAnimation m_pulse;
};

class CorvelProgressSpinner : public QWidget {
    Q_OBJECT
public:
    CorvelProgressSpinner(double size, double lineWidth, const QColor& tint, QWidget* parent = nullptr);
    bool isRotating() const { return m_rotation.state() == QAbstractAnimation::Running; }
    double angle() const { return m_angle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double m_size;
    double m_lineWidth;
    QColor m_tint;
    bool m_shownOnce = false;
    double m_angle = 0;
    QVariantAnimation m_rotation;
};

enum class CorvelPillBadgeStyle { soft, solid };

class CorvelPillBadge : public QWidget {
    Q_OBJECT
public:
    CorvelPillBadge(const QString& text, const QColor& tint, CorvelPillBadgeStyle style, QWidget* parent = nullptr);
    QString shownText() const { return m_text.toUpper(); }
    QColor fillColor() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    QString m_text;
    QColor m_tint;
    CorvelPillBadgeStyle m_style;
};

// A number as plain digits ("%lld", no grouping) in the tint, without a background.
class CorvelCountBadge : public QLabel {
    Q_OBJECT
public:
    CorvelCountBadge(qint64 count, const QColor& tint, QWidget* parent = nullptr);
    void setCount(qint64 count);
    void setTint(const QColor& tint);
    static QString format(qint64 count);
};

// View.corvelSectionHeader(): 13-point medium in the secondary text colour.
void applySectionHeaderStyle(QWidget* widget);

class CorvelSectionHeader : public QLabel {
    Q_OBJECT
public:
    explicit CorvelSectionHeader(const QString& title, QWidget* parent = nullptr);
};

// The kit's divider: a 1-point hairline inset 12 points on both sides.
class CorvelDivider : public QWidget {
    Q_OBJECT
public:
    explicit CorvelDivider(QWidget* parent = nullptr);
    // The drawn line within the widget.
    QRectF lineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvel
