/*
 * Builds the block editor's row for one script line and the number badge inside it. The
 * constructor lays out the delete button, badge, character field and dialogue cell in separate
 * columns whose top margins put their first text baselines on one shared line. Every edit goes to
 * the store by the line's id, and refresh() reads the line back from the store to show it. Hover
 * shows the delete button, a left press followed by a move of the drag distance hands the row to
 * onDragStart, and the row's context menu goes to onContextMenu. The badge opens its own
 * line-number menu.
 */
#include "views/scripteditor/TwoFieldRowView.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/SpeakerPalette.h"
#include "views/scripteditor/CharacterField.h"
#include "views/scripteditor/CursorAwareTextView.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/LineNumberContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {
// The badge's height in pixels. The row's baseline computation uses the same constant, so changing
// it moves the capsule and the shared baseline together.
constexpr int kBadgeHeight = 24;
}

// ---- Badge ---------------------------------------------------------------------------------------

NumberBadge::NumberBadge(ScriptDocumentStore& store, const QUuid& id, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_id(id)
{
    setAccessibleName(QStringLiteral("Line number"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The font is built on the first call and kept in a function-local static, so every badge shares
// one 11-pixel bold face.
const QFont& NumberBadge::badgeFont()
{
    static const QFont font = []() {
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        return f;
    }();
    return font;
}

double NumberBadge::badgeCapHeight()
{
    // Measured once from the shared font, which never changes after it is built.
    static const double cap = QFontMetricsF(badgeFont()).capHeight();
    return cap;
}

void NumberBadge::setText(const QString& text)
{
    // refresh() calls this on every refresh, so an unchanged number skips the relayout and
    // repaint.
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleDescription(text);
    // sizeHint() depends on the text width, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize NumberBadge::sizeHint() const
{
    // The text's advance is rounded up, plus 7 px of padding on each side, with 34 px as the
    // minimum. An advance of 20.3 gives 21 + 14 = 35; an advance of 10 gives 24, which is raised
    // to 34.
    const int w = int(std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(m_text))) + 14;
    return {std::max(34, w), kBadgeHeight};
}

void NumberBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height turns both ends into full semicircles.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, corvel::withOpacity(corvel::Color::corvelAccent(), 0.22));
    p.setFont(badgeFont());
    p.setPen(Qt::white);
    // The digits stand on the baseline the row aligns the badge by: their cap height centred in
    // the capsule (centring the font's whole line box would put them higher).
    const QFontMetricsF metrics(badgeFont());
    // With a height of 24 and a cap height of 8, the baseline is 16, so the caps span y 8 to 16,
    // centred in the capsule.
    const double baseline = (height() + metrics.capHeight()) / 2.0;
    // Centred horizontally by the text's advance, the same measure sizeHint() uses.
    p.drawText(QPointF((width() - metrics.horizontalAdvance(m_text)) / 2.0, baseline), m_text);
}

void NumberBadge::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Passes the store, this line's id and the badge's focusNewLine callback to the shared menu
    // builder.
    LineNumberContextMenu::populate(menu, m_store, m_id, focusNewLine);
    menu.exec(event->globalPos());
    // Accepting the event keeps it from reaching the row, whose handler would forward it to
    // onContextMenu instead.
    event->accept();
}

// ---- Row -----------------------------------------------------------------------------------------

TwoFieldRowView::TwoFieldRowView(ScriptDocumentStore& store, const QUuid& id, EditorFocus& focus, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_id(id)
    , m_focus(focus)
{
    // Without this attribute, event() would receive no hover events.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);

    m_delete = new QToolButton(this);
    m_delete->setAutoRaise(true);
    m_delete->setFocusPolicy(Qt::NoFocus);
    m_delete->setAccessibleName(QStringLiteral("Delete line"));
    m_delete->setToolTip(QStringLiteral("Delete line"));
    // Rendered at 13 in the secondary text colour. When the render gives a null image, a text
    // glyph is used instead.
    const QImage icon = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol,
                                                   QStringLiteral("xmark.circle.fill"), 13,
                                                   corvel::Color::corvelTextSecondary());
    if (!icon.isNull())
        m_delete->setIcon(QIcon(QPixmap::fromImage(icon)));
    else
        m_delete->setText(QStringLiteral("✕"));
    m_delete->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_delete->setFixedSize(16, 16);
    // The button keeps its space while hidden, so showing it on hover does not shift the badge and
    // fields.
    QSizePolicy keep = m_delete->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(keep);
    m_delete->hide();
    connect(m_delete, &QToolButton::clicked, this, [this]() { m_store.deleteLine(m_id); });

    m_badge = new NumberBadge(store, id, this);
    // The focus moves to the character field of the line the badge menu adds.
    m_badge->focusNewLine = [this](const QUuid& newId) { m_focus.set(FocusTarget::character(newId)); };

    m_character = new CharacterField(store, id, focus, this);
    m_character->setFixedWidth(130);
    m_character->setAcceptDrops(false);

    m_dialogue = new CursorAwareTextView(this);
    m_dialogue->setAcceptDrops(false);
    m_dialogue->viewport()->setAcceptDrops(false);
    // Registering the cell under this line's dialogue target lets focus changes elsewhere reach
    // it.
    focus.registerField(FocusTarget::dialogue(id), m_dialogue);
    // Every keystroke's text is written to the store at once.
    m_dialogue->onTextEdited = [this](const QString& text) { m_store.updateDialogue(m_id, text); };
    m_dialogue->onReturnAtCursor = [this](const QString& before, const QString& after) {
        // The store returns the id of the line holding the text after the cursor.
        const QUuid added = m_store.splitDialogue(m_id, before, after);
        // The delayed callback captures only a guarded focus pointer and the new id, never this.
        // It therefore does not depend on the row still existing after 100 ms, and it does nothing
        // if the focus object is gone.
        QPointer<EditorFocus> focusState(&m_focus);
        QTimer::singleShot(100, &m_focus, [focusState, added]() {
            if (focusState)
                focusState->set(FocusTarget::dialogue(added));
        });
    };

    // The first baselines of badge, name and dialogue stand on one line.
    const QFontMetricsF badgeMetrics(NumberBadge::badgeFont());
    // This is the same formula paintEvent uses, so the badge's computed baseline matches where it
    // draws. A cap height of 8 gives (24 + 8) / 2 = 16.
    const double badgeBaseline = (kBadgeHeight + badgeMetrics.capHeight()) / 2.0;
    const QFontMetricsF nameMetrics(m_character->font());
    // The name's baseline when its text box is centred in the field's hinted height. A height of
    // 22, ascent of 12 and descent of 3 give (22 + 12 - 3) / 2 = 15.5.
    const double nameBaseline = (m_character->sizeHint().height() + nameMetrics.ascent() - nameMetrics.descent()) / 2.0;
    const double dialogueBaseline = CursorAwareTextView::firstBaselineOffset();
    // The lowest of the baselines becomes the shared one, so every column only needs space added
    // above it.
    const double baseline = std::max({badgeBaseline, nameBaseline, dialogueBaseline});
    // Each item sits in a column whose top margin puts its own baseline on the shared one.
    const auto place = [&](QWidget* w, double ownBaseline, int stretch) {
        auto* column = new QVBoxLayout;
        // The top margin is the rounded difference between the baselines, never negative. With a
        // shared baseline of 16, the name's 15.5 gives lround(0.5) = 1 px, and the badge's 16
        // gives 0.
        column->setContentsMargins(0, std::max(0, int(std::lround(baseline - ownBaseline))), 0, 0);
        column->setSpacing(0);
        column->addWidget(w);
        // The stretch below holds each item at the top of its column when the row grows taller.
        column->addStretch();
        row->addLayout(column, stretch);
    };
    // Uses the fixed 16 px height set above, so setFixedSize must come before this line.
    place(m_delete, iconBaseline(m_delete->height()), 0);
    place(m_badge, badgeBaseline, 0);
    place(m_character, nameBaseline, 0);
    // Only the dialogue column stretches, so it takes all the spare width.
    place(m_dialogue, dialogueBaseline, 1);

    // Moving the focus between this line's character and dialogue keeps the id, so nothing
    // happens. Only leaving the line entirely offers it for removal when empty.
    connect(&focus, &EditorFocus::changed, this,
            [this](const std::optional<FocusTarget>& previous, const std::optional<FocusTarget>& current) {
                const auto mine = [this](const std::optional<FocusTarget>& t) { return t && t->id == m_id; };
                if (mine(previous) && !mine(current))
                    m_store.deleteLineIfEmpty(m_id);
            });
    refresh();
}

double TwoFieldRowView::iconBaseline(double iconHeight)
{
    // With an icon height of 16 and a cap height of 8, this gives 8 + 4 = 12.
    return iconHeight / 2.0 + NumberBadge::badgeCapHeight() / 2.0;
}

void TwoFieldRowView::refresh()
{
    // Returns nothing once the line has been removed from the store.
    const std::optional<DialogueKeyword> line = m_store.line(m_id);
    if (!line) {
        // The row is hidden, not deleted. Its owner decides when to drop it.
        hide();
        return;
    }
    // The speaker colour is derived from the line's character and the store's keyword list.
    refresh(*line, SpeakerPalette::color(line->character, m_store.keywords()));
}

void TwoFieldRowView::refresh(const DialogueKeyword& line, const std::optional<QColor>& speakerColor)
{
    // The number comes from the store's display numbering, not from the line value passed in.
    m_badge->setText(m_store.displayNumber(m_id));
    m_character->showCharacter(line.character);
    m_character->setSpeakerColor(speakerColor);
    m_dialogue->setTextFromOutside(line.dialogue);
}

void TwoFieldRowView::setHovering(bool on)
{
    // The flag mirrors the delete button's visibility.
    m_hovering = on;
    m_delete->setVisible(on);
}

bool TwoFieldRowView::event(QEvent* event)
{
    // The row keeps its hover attribute, so a pointer over it also arrives as hover events.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // HoverMove arrives on every pointer move, so the flag check avoids resetting the button
        // each time.
        if (!m_hovering)
            setHovering(true);
        break;
    case QEvent::HoverLeave:
        setHovering(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TwoFieldRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Enter and leave events drive the same state as the hover events. Setting it twice has no
    // further effect.
    setHovering(true);
}

void TwoFieldRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void TwoFieldRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only a left press arms a drag. The point is kept in row coordinates.
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void TwoFieldRowView::mouseMoveEvent(QMouseEvent* event)
{
    // Compares the Manhattan distance moved since the press. If the drag distance is 10, moving by
    // (6, 5) gives 11 and starts the drag.
    if (m_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // The flag is disarmed first, so one press starts at most one drag.
        m_pressed = false;
        if (onDragStart)
            onDragStart(m_id);
        // The move is consumed and not passed on to QWidget.
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TwoFieldRowView::contextMenuEvent(QContextMenuEvent* event)
{
    // When no handler is set, the event is still accepted, so no menu appears.
    if (onContextMenu)
        onContextMenu(m_id, event->globalPos());
    event->accept();
}
