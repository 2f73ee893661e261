#pragma once
// A push button that wears a ButtonStyle: an optional kit icon and a text as its label. Hover
// and press are tracked per button and animated as the style asks.
#include "CorvelButtonStyles.h"
#include "CorvelIcon.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>
#include <memory>

namespace corvel {

class CorvelStyledButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CorvelStyledButton(std::shared_ptr<const ButtonStyle> style, const QString& text = QString(),
                                QWidget* parent = nullptr);

    const ButtonStyle& buttonStyle() const { return *m_style; }
    void setButtonStyle(std::shared_ptr<const ButtonStyle> style);

    // A platform symbol name drawn before the text (through the kit's icons).
    void setSymbol(const QString& symbolName, double pointSize);
    // A kit icon by its kit name instead.
    void setKitIcon(const QString& kitName, double pointSize);
    QString symbol() const { return m_symbol; }
    // The label colour used where the style leaves it to the surroundings.
    void setForeground(const QColor& color);
    QColor foreground() const { return m_foreground; }

    CorvelButtonState buttonState() const { return { m_pressAmount, m_hoverAmount }; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animate(QVariantAnimation& animation, double& value, double target, int milliseconds);
    QFont labelFont() const;

    std::shared_ptr<const ButtonStyle> m_style;
    QString m_symbol;
    double m_symbolSize = 0;
    bool m_symbolIsKitName = false;
    QColor m_foreground;
    bool m_hovered = false;
    double m_hoverAmount = 0;
    double m_pressAmount = 0;
    QVariantAnimation m_hoverAnimation;
    QVariantAnimation m_pressAnimation;
};

} // namespace corvel
