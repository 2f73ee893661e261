#pragma once
// Chips: small rounded push buttons for filters, toggles and segmented choices, and their look
// on its own (the chip chrome) for rows that should read as chips.
#include <QAbstractButton>
#include <QColor>
#include <QMarginsF>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <optional>

class QLabel;

namespace corvel {

class CorvelIconImage;

class CorvelChipStyle {
public:
    enum class Kind { colored, standard, plain, tabBare };

    static CorvelChipStyle colored(const QColor& color) { return CorvelChipStyle(Kind::colored, color); }
    static CorvelChipStyle standard() { return CorvelChipStyle(Kind::standard); }
    static CorvelChipStyle plain() { return CorvelChipStyle(Kind::plain); }
    static CorvelChipStyle tabBare() { return CorvelChipStyle(Kind::tabBare); }

    Kind kind() const { return m_kind; }
    // The colour of a colored style (invalid otherwise).
    QColor color() const { return m_color; }
    bool operator==(const CorvelChipStyle& other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::colored || m_color == other.m_color);
    }

private:
    explicit CorvelChipStyle(Kind kind, const QColor& color = QColor()) : m_kind(kind), m_color(color) {}
    Kind m_kind;
    QColor m_color;
};

enum class CorvelChipSize { compact, comfortable };

struct CorvelChipColors {
    QColor fill;
    QColor border;
    QColor text;
};

namespace CorvelChipChrome {
// Fill, border and text colour by style and state; a disabled chip takes the tertiary text colour.
CorvelChipColors colors(const CorvelChipStyle& style, bool isSelected, const QColor& tint, bool isDisabled = false);
// 10/6 points (comfortable) or 8/4 (compact) left-right/top-bottom.
QMarginsF insets(CorvelChipSize size);
inline constexpr double cornerRadius = 8;
// The rounded fill and its inside edge line.
void paint(QPainter& painter, const QRectF& rect, const CorvelChipColors& colors);
} // namespace CorvelChipChrome

// View.corvelChipChrome: a container that wears the chip look around its layout's content.
class CorvelChipChromeFrame : public QWidget {
    Q_OBJECT
public:
    CorvelChipChromeFrame(bool isSelected, const QColor& tint, const CorvelChipStyle& style, CorvelChipSize size,
                          QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    CorvelChipColors colors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected;
    QColor m_tint;
    CorvelChipStyle m_style;
    CorvelChipSize m_size;
};

class CorvelChip : public QAbstractButton {
    Q_OBJECT
public:
    // The trailing widget, if any, is taken over as a child drawn after the label.
    CorvelChip(const QString& label, const std::optional<QString>& icon, bool isSelected, const QColor& tint,
               const CorvelChipStyle& style, CorvelChipSize size, bool isDisabled = false, QWidget* trailing = nullptr,
               QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool isSelected);
    void setDisabled(bool isDisabled);
    bool isDisabled() const { return m_isDisabled; }
    CorvelChipColors colors() const;
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();

    QString m_label;
    bool m_isSelected;
    QColor m_tint;
    CorvelChipStyle m_style;
    CorvelChipSize m_size;
    bool m_isDisabled;
    CorvelIconImage* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPointer<QWidget> m_trailing;
};

} // namespace corvel
