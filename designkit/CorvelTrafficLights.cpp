/*
 * Draws three round buttons that close, minimise or toggle maximising of the window hosting the
 * row. Each Light is a child button that reads the row's hover flag while painting, and the row's
 * event() sets that flag and repaints the lights. The hosting window is looked up after
 * construction, reparenting and show, and is held in a QPointer that every click handler checks
 * first.
 */
#include "CorvelTrafficLights.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace corvel {

namespace {

// One light; it keeps a plain pointer to its row, which is also its parent, so the row outlives
// it.
class Light : public QAbstractButton {
public:
    Light(const QColor& color, const QString& symbol, const QString& label, CorvelTrafficLights* row)
        : QAbstractButton(row), m_color(color), m_symbol(symbol), m_row(row)
    {
        setAccessibleName(label);
        setFocusPolicy(Qt::NoFocus);
        const int edge = int(std::ceil(CorvelTrafficLights::lightDiameter));
        // ceil(13.8) gives a 14 by 14 widget.
        setFixedSize(edge, edge);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double d = CorvelTrafficLights::lightDiameter;
        const QRectF circle(0, 0, d, d);
        painter.setPen(Qt::NoPen);
        // Hover belongs to the whole row, so all three lights change colour together.
        painter.setBrush(m_row->isHovering() ? m_color : CorvelTrafficLights::idleColor());
        painter.drawEllipse(circle);
        if (m_row->isHovering()) {
            const double glyph = 7.5;
            const QImage image = CorvelIcon::render(CorvelIcon::SourceKind::sfSymbol, m_symbol, glyph,
                                                    Color::rgb(0, 0, 0, 0.55), devicePixelRatioF());
            if (!image.isNull())
                painter.drawImage(QRectF(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), image);
        }
    }

private:
    QColor m_color;
    QString m_symbol;
    CorvelTrafficLights* m_row;
};

} // namespace

QColor CorvelTrafficLights::idleColor() { return Color::rgb(1, 1, 1, 0.22); }
QColor CorvelTrafficLights::closeColor() { return Color::rgb(1.0, 0.373, 0.341); }
QColor CorvelTrafficLights::minimizeColor() { return Color::rgb(0.996, 0.737, 0.18); }
QColor CorvelTrafficLights::zoomColor() { return Color::rgb(0.157, 0.784, 0.251); }

CorvelTrafficLights::CorvelTrafficLights(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    m_lights[0] = new Light(closeColor(), QStringLiteral("xmark"), QStringLiteral("Close Window"), this);
    m_lights[1] = new Light(minimizeColor(), QStringLiteral("minus"), QStringLiteral("Minimize Window"), this);
    m_lights[2] = new Light(zoomColor(), QStringLiteral("arrow.up.left.and.arrow.down.right"),
                            QStringLiteral("Zoom Window"), this);
    for (int i = 0; i < 3; ++i)
        m_lights[i]->move(int(std::lround(i * (lightDiameter + spacing))), 0);
    connect(m_lights[0], &QAbstractButton::clicked, this, [this] {
        if (m_window)
            m_window->close();
    });
    connect(m_lights[1], &QAbstractButton::clicked, this, [this] {
        if (m_window)
            m_window->showMinimized();
    });
    connect(m_lights[2], &QAbstractButton::clicked, this, [this] {
        if (!m_window)
            return;
        // Zoom toggles between maximised and normal.
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
    });
    // Fixed at ceil(57.4) = 58 by 14, so layouts cannot stretch the row.
    setFixedSize(sizeHint());
    scheduleDiscovery();
}

QSize CorvelTrafficLights::sizeHint() const
{
    return QSize(int(std::ceil(footprintWidth)), int(std::ceil(lightDiameter)));
}

void CorvelTrafficLights::scheduleDiscovery()
{
    // The widget may not be in its window yet: look after the current event has been handled.
    QTimer::singleShot(0, this, [this] {
        QWidget* current = window();
        if (m_window != current)
            m_window = current;
    });
}

bool CorvelTrafficLights::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::Enter:
        if (!m_isHovering) {
            m_isHovering = true;
            update();
            // Each light paints from the row's flag, so each needs its own repaint.
            for (QAbstractButton* light : m_lights)
                light->update();
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        if (m_isHovering) {
            m_isHovering = false;
            for (QAbstractButton* light : m_lights)
                light->update();
        }
        break;
    case QEvent::ParentChange:
    // Reparenting or showing may place the row in a different window.
    case QEvent::Show:
        scheduleDiscovery();
        break;
    default:
        break;
    }
    // Every event is passed on, so the default hover and show handling still runs.
    return QWidget::event(event);
}

} // namespace corvel
