/*
 * Builds and lays out the suggestion panel. setNames deletes the old chips and makes one chip per
 * name inside a flow widget that sits in a scroll area. relayout places the chips with
 * ChipFlowLayout, then sizes the scroll area and the panel around them. updateFade shows a
 * gradient over the bottom of the scroll area until the scroll bar reaches the end. Chips pass
 * clicks and hovers up through the panel's onPick and onHover, using the name and index captured
 * when each chip was built. The highlight index is kept across rebuilds, so new chips start out
 * highlighted to match it.
 */
#include "views/scripteditor/CharacterSuggestionPanel.h"

#include "CorvelColor.h"
#include "views/scripteditor/ChipLayouts.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 8;
// Used three ways: between chips in a row, between rows, and between the header and the scroll
// area.
constexpr int kSpacing = 6;
constexpr int kWrapWidth = 340;
constexpr int kMaxHeight = 150;
constexpr int kFadeHeight = 22;

QFont chipFont()
{
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont headerFont()
{
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return f;
}

// The fade over the lowest part of the chip area; transparent to the mouse.
class BottomFade : public QWidget {
public:
    // Without this the fade would swallow clicks and hovers meant for the chips underneath it.
    explicit BottomFade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs from the panel's fill colour at zero opacity to the full fill colour,
        // so chips dissolve into the panel background that paintEvent draws.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, corvel::withOpacity(corvel::Color::corvelSurfaceFloating(), 0));
        g.setColorAt(1, corvel::Color::corvelSurfaceFloating());
        p.fillRect(rect(), g);
    }
};

}

// ---- Chip ----------------------------------------------------------------------------------------

SuggestionChip::SuggestionChip(const QString& name, int index, bool isCurrent, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_index(index)
    , m_current(isCurrent)
{
    // Chips must never take the focus: the character field keeps it and reads the keys through its
    // event filter.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAccessibleName(isCurrent ? name + QStringLiteral(", current character") : name);
    // Gives the chip a size before relayout sets its real geometry.
    resize(sizeHint());
}

QSize SuggestionChip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    // The check mark takes 8 points plus a 4-point gap, the same 12 that paintEvent advances.
    // Example: a current name 40 wide gives 40 + 12 + 18 = 70 by fm.height() + 10.
    const int check = m_current ? 8 + 4 : 0;
    return {fm.horizontalAdvance(m_name) + check + 18, fm.height() + 10};
}

void SuggestionChip::setHighlighted(bool on)
{
    // setNames and setHighlightedIndex call this on every chip, so unchanged chips skip the
    // repaint.
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
}

void SuggestionChip::paintEvent(QPaintEvent*)
{
    using namespace corvel::Color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = corvelCardFillRaised();
    QColor stroke = corvelFloatingStroke();
    // The highlight wins over the current-value tint: accent fill and no outline.
    if (m_highlighted) {
        fill = corvelAccent();
        stroke = Qt::transparent;
    } else if (m_current) {
        fill = corvelAccentBackground();
        stroke = corvelAccentStroke();
    }
    // The half-point inset puts the 1-point stroke on pixel centres inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 8, 8);
    p.fillPath(path, fill);
    // A transparent stroke (the highlighted case) draws no outline at all.
    if (stroke.alpha() > 0) {
        p.setPen(QPen(stroke, 1));
        p.drawPath(path);
    }
    const QColor ink = m_highlighted ? QColor(Qt::white) : corvel::withOpacity(Qt::white, 0.92);
    p.setPen(ink);
    int x = 9;
    if (m_current) {
        QPen pen(ink, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const double cy = height() / 2.0;
        p.drawPolyline(QList<QPointF>{{x + 0.5, cy}, {x + 3.0, cy + 2.5}, {x + 7.5, cy - 3.0}});
        x += 12;
        p.setPen(ink);
    }
    p.setFont(chipFont());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
}

void SuggestionChip::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts only if the release lands inside the chip, so dragging off the chip cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

void SuggestionChip::enterEvent(QEnterEvent*)
{
    if (onHover)
        onHover(true);
}

void SuggestionChip::leaveEvent(QEvent*)
{
    if (onHover)
        onHover(false);
}

// ---- Panel ---------------------------------------------------------------------------------------

CharacterSuggestionPanel::CharacterSuggestionPanel(QWidget* host)
    : QWidget(host)
{
    setFocusPolicy(Qt::NoFocus);
    // Showing the panel does not activate its window, which keeps the keyboard with the field.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName(QStringLiteral("Known characters"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QLabel(QStringLiteral("KNOWN CHARACTERS"), this);
    header->setFont(headerFont());
    header->setFocusPolicy(Qt::NoFocus);
    header->setStyleSheet(QStringLiteral("color: %1;").arg(corvel::Color::corvelTextTertiary().name(QColor::HexArgb)));
    column->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable, so the flow widget keeps the size relayout gives it and the area scrolls once
    // that size is taller than the area.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_flow = new QWidget;
    m_flow->setFocusPolicy(Qt::NoFocus);
    m_flow->setAutoFillBackground(false);
    m_scroll->setWidget(m_flow);
    m_flow->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    // The fade is a child of the scroll area itself and is placed over its bottom edge by
    // updateFade.
    m_fade = new BottomFade(m_scroll);
    // Each scroll re-checks whether the end is reached, which decides whether the fade shows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { updateFade(); });
    hide();
}

bool CharacterSuggestionPanel::isCurrentValue(const QString& currentName, const QString& name)
{
    // An empty current name never matches, so a blank speaker marks no chip as current.
    return !currentName.isEmpty() && currentName.compare(name, Qt::CaseInsensitive) == 0;
}

void CharacterSuggestionPanel::setNames(const QStringList& names, const QString& currentName)
{
    m_names = names;
    m_currentName = currentName;
    // Deleting the chips also drops their callbacks, so a stale chip can never report a pick.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (int i = 0; i < names.size(); ++i) {
        auto* chip = new SuggestionChip(names[i], i, isCurrentValue(currentName, names[i]), m_flow);
        // An index carried over from before may now be out of range, and then no chip is
        // highlighted.
        chip->setHighlighted(m_highlighted == i);
        chip->onClick = [this, name = names[i]]() {
            if (onPick)
                onPick(name);
        };
        chip->onHover = [this, i](bool entered) {
            if (onHover)
                onHover(i, entered);
        };
        // Chips added under an already visible flow widget stay hidden unless shown explicitly.
        chip->show();
        m_chips.append(chip);
    }
    m_scrolledToEnd = false;
    relayout();
}

void CharacterSuggestionPanel::setHighlightedIndex(std::optional<int> index)
{
    m_highlighted = index;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setHighlighted(index == i);
    // The bounds check guards against a stale index. The 4-point vertical margin keeps a
    // scrolled-to chip from touching the edge.
    if (index && *index >= 0 && *index < m_chips.size())
        m_scroll->ensureWidgetVisible(m_chips[*index], 0, 4);
}

void CharacterSuggestionPanel::relayout()
{
    QList<QSize> sizes;
    for (SuggestionChip* chip : std::as_const(m_chips))
        sizes.append(chip->sizeHint());
    // proposedWidth is left at its default, so rows wrap at kWrapWidth alone.
    const ChipFlowLayout::Result flow = ChipFlowLayout::layout(sizes, kSpacing, kSpacing, kWrapWidth);
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setGeometry(flow.frames[i]);
    m_flow->resize(flow.size);
    // The horizontal bar is always off, so width for the vertical bar is reserved only when the
    // content exceeds the cap. Example: flow 300×180 gives a scroll area 300 + bar wide and 150
    // high.
    const int scrollBar = flow.size.height() > kMaxHeight ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    m_scroll->setFixedSize(flow.size.width() + scrollBar, CappedScrollLayout::height(flow.size.height(), kMaxHeight));
    const QFontMetrics header(headerFont());
    // These sizes mirror the layout's margins and spacing. Example: a header h high and a 150-high
    // area give h + 6 + 150 + 16.
    resize(m_scroll->width() + 2 * kPadding, header.height() + kSpacing + m_scroll->height() + 2 * kPadding);
    updateFade();
}

int CharacterSuggestionPanel::fadeHeight() const
{
    return m_fade->isVisible() ? m_fade->height() : 0;
}

void CharacterSuggestionPanel::updateFade()
{
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    const int visible = m_scroll->viewport()->height();
    // Allows a one-point tolerance. Example: flow 180, viewport 150, value 29 gives 179 ≥ 179, so
    // the end counts as reached.
    m_scrolledToEnd = bar->value() + visible >= m_flow->height() - 1;
    const int fade = CappedScrollLayout::fadeHeight(m_flow->height(), m_scroll->height(), kFadeHeight);
    const int h = m_scrolledToEnd ? 0 : fade;
    // The fade is anchored to the bottom and spans only the viewport's width, leaving the scroll
    // bar uncovered.
    m_fade->setGeometry(0, m_scroll->height() - h, m_scroll->viewport()->width(), h);
    m_fade->setVisible(h > 0);
    // Raised so the viewport, drawn later, does not hide the fade.
    m_fade->raise();
}

void CharacterSuggestionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateFade();
}

void CharacterSuggestionPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, corvel::Color::corvelSurfaceFloating());
    p.setPen(QPen(corvel::Color::corvelFloatingStroke(), 1));
    p.drawPath(path);
}
