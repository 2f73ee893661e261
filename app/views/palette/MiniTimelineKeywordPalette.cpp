/*
 * Lists the app's keyword lines under section and scene headers in a scroll area, with a line
 * count and an add button above. rebuild clears and recreates every row from
 * KeywordPaletteOperations whenever the keyword store or order changes, or the edited or focused
 * id changes; the edited line gets a KeywordEditRow and every other line a PaletteRow, which
 * paints itself and hands clicks and context menus back to the palette. The palette shares a hover
 * marker and an arrow-key handler with EditorState, and guards each against the other object being
 * destroyed first.
 */
#include "views/palette/MiniTimelineKeywordPalette.h"

#include "CorvelTooltip.h"
#include "editor/EditorState.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/SelectionClipboard.h"
#include "model/AppState.h"
#include "model/keywords/KeywordSuffix.h"
#include "views/palette/KeywordEditRow.h"
#include "views/palette/KeywordPaletteOperations.h"
#include "views/palette/PopupParts.h"
#include "views/timeline/TimelineStyle.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace TimelineStyle;
namespace KPO = KeywordPaletteOperations;

namespace {

// A line's display row: number, character (80 points), dialogue (two lines at most), and the
// promote button of a hand-added line; the focus ring when focused.
class PaletteRow : public QWidget {
public:
    // The fixed height starts from a 300-pixel width guess and is corrected in resizeEvent once
    // the real width is known.
    PaletteRow(MiniTimelineKeywordPalette* palette, const DialogueKeyword& line, const QColor& color, bool focused,
               QWidget* parent)
        : QWidget(parent), m_palette(palette), m_line(line), m_color(color), m_focused(focused)
    {
        setAccessibleName(line.displayNumber() + QLatin1Char(' ') + line.character + QLatin1Char(' ') + line.dialogue);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Only hand-added lines get the promote button; heightFor and paintEvent both reserve its
        // width.
        if (line.isManuallyAdded) {
            m_promote = new QToolButton(this);
            m_promote->setText(QStringLiteral("☰"));
            m_promote->setAutoRaise(true);
            m_promote->setAccessibleName(QStringLiteral("Add to Numbered List"));
            m_promote->setStyleSheet(QStringLiteral("QToolButton { color: rgba(52,199,89,204); border: none; }"));
            corvel::CorvelTooltip::install(m_promote, QStringLiteral("Add to Numbered List"), std::nullopt,
                                           corvel::CorvelEdge::bottom);
            const QUuid id = line.id;
            // m_promoteAction starts as a no-op, so a click before the palette assigns it does
            // nothing.
            connect(m_promote, &QToolButton::clicked, this, [this, id]() { m_promoteAction(id); });
        }
        setFixedHeight(heightFor(300));
    }
    // Set by the palette after construction; called with the line's id when the promote button is
    // clicked.
    std::function<void(const QUuid&)> m_promoteAction = [](const QUuid&) {};
    QToolButton* promoteButton() const { return m_promote; }

    // The dialogue column is the width minus 16 for side insets, 36 for the minimum number column,
    // 80 for the character, 12 for two 6-pixel gaps and 24 for a promote button, never below 40;
    // for width 300 without promote that is 156. The height is the larger of the wrapped dialogue
    // and the bold number font, plus 10 for the top and bottom insets.
    int heightFor(int width) const
    {
        const QFontMetricsF metrics(systemFont(11));
        const double dialogueWidth = std::max(40.0, width - 16.0 - 36 - 80 - 12 - (m_promote ? 24 : 0));
        const QRectF bound = metrics.boundingRect(QRectF(0, 0, dialogueWidth, 1000), Qt::TextWordWrap, m_line.dialogue);
        // Dialogue wrapping to three or more lines still counts as 2, since the painter shows at
        // most two; an empty dialogue counts as 1.
        const double lines = std::clamp(std::ceil(bound.height() / metrics.lineSpacing()), 1.0, 2.0);
        return int(std::ceil(std::max(lines * metrics.lineSpacing(), QFontMetricsF(systemFont(12, QFont::Bold)).height())
                             + 10));
    }

protected:
    // The promote button sits 8 pixels from the right edge, vertically centred, 20 by 20.
    void resizeEvent(QResizeEvent*) override
    {
        if (m_promote)
            m_promote->setGeometry(width() - 8 - 20, (height() - 20) / 2, 20, 20);
        const int wanted = heightFor(width());
        // Setting the height only on a change lets the resize this causes end the cycle, since the
        // next call finds the height already matching.
        if (wanted != height())
            setFixedHeight(wanted);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The 0.75 inset is half the 1.5-pixel focus pen, keeping the stroke inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        painter.fillPath(shape, withAlpha(m_color, 0.08));
        if (m_focused)
            painter.strokePath(shape, QPen(accent(), 1.5));
        const QRectF content = QRectF(rect()).adjusted(8, 5, -8, -5);
        const QFont numberFont = systemFont(12, QFont::Bold);
        const QString number = m_line.displayNumber();
        painter.setFont(numberFont);
        painter.setPen(yellow(0.8));
        // The number column is at least 36 wide and grows for wider numbers; the character column
        // is a fixed 80 with its text elided.
        const double numberWidth = std::max(QFontMetricsF(numberFont).horizontalAdvance(number), 36.0);
        double x = content.left();
        painter.drawText(QRectF(x, content.top(), numberWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter, number);
        x += numberWidth + 6;
        const QFont bold = systemFont(11, QFont::Bold);
        painter.setFont(bold);
        painter.setPen(m_color);
        painter.drawText(QRectF(x, content.top(), 80, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(bold).elidedText(m_line.character, Qt::ElideRight, 80));
        x += 80 + 6;
        const QFont regular = systemFont(11);
        painter.setFont(regular);
        painter.setPen(white(0.85));
        // Room is left for the promote button, and the dialogue width never drops below 0 on
        // narrow rows.
        const double right = content.right() - (m_promote ? 26 : 0);
        painter.drawText(QRectF(x, content.top(), std::max(0.0, right - x), content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_line.dialogue);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_palette->clickRow(m_line.id);
        // Every press is accepted, not only left clicks, so none propagates to the parent widgets.
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The palette fills the menu; exec runs it modally, so the menu on the stack lives until
        // the chosen action has run.
        QMenu menu(this);
        m_palette->populateContextMenu(menu, m_line);
        menu.exec(event->globalPos());
    }

private:
    MiniTimelineKeywordPalette* m_palette;
    DialogueKeyword m_line;
    QColor m_color;
    bool m_focused;
    QToolButton* m_promote = nullptr;
};

QWidget* sectionHeader(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    QFont font = systemFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,89); padding: 4px 2px 0px 2px;"));
    return label;
}

// A scene title followed by a 1-pixel rule that takes the remaining width.
QWidget* sceneHeader(const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 6, 2, 2);
    layout->setSpacing(6);
    auto* label = new QLabel(title, row);
    QFont font = systemFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153);"));
    layout->addWidget(label);
    auto* rule = new QWidget(row);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,31);"));
    layout->addWidget(rule, 1);
    return row;
}

}

MiniTimelineKeywordPalette::MiniTimelineKeywordPalette(AppState& appState, EditorState& editor, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_editor(editor)
    , m_editorAlive(&editor)
{
    setAccessibleName(QStringLiteral("Keyword Palette"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout();
    m_count = new QLabel(this);
    m_count->setFont(systemFont(12, QFont::Bold));
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
    header->addWidget(m_count);
    header->addStretch(1);
    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("⊕"));
    m_add->setAutoRaise(true);
    m_add->setAccessibleName(QStringLiteral("Add new keyword"));
    m_add->setStyleSheet(QStringLiteral("QToolButton { color: rgba(52,199,89,204); border: none; font-size: 14px; }"));
    corvel::CorvelTooltip::install(m_add, QStringLiteral("Add new keyword"), std::nullopt, corvel::CorvelEdge::bottom);
    connect(m_add, &QToolButton::clicked, this, &MiniTimelineKeywordPalette::addKeyword);
    header->addWidget(m_add);
    column->addLayout(header);
    m_scroll = PopupParts::listScroll(this, &m_rowsHost, &m_rowsLayout, 2);
    m_rowsLayout->setContentsMargins(6, 0, 6, 0);
    // Always showing the bar keeps the viewport width fixed, so row heights, which depend on
    // width, stay put when the list starts to overflow.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(m_scroll, 1);

    // The handler is stored on the editor, which may outlive this widget; the QPointer turns a
    // call after destruction into a no-op.
    QPointer<MiniTimelineKeywordPalette> self(this);
    editor.keywordPaletteArrowHandler = [self](int step) {
        if (self)
            self->moveFocus(step);
    };
    // Only store and order changes rebuild; editor changes alone leave the list as it is.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::keywordStore || field == AppState::Field::keywordOrder)
            rebuild();
    });
    rebuild();
}

MiniTimelineKeywordPalette::~MiniTimelineKeywordPalette()
{
    // m_editorAlive becomes null if the EditorState is destroyed first; the hover is cleared only
    // when it still names this palette, so another panel's hover is kept.
    if (m_editorAlive && m_editor.hoveredPanel == EditorState::HoveredMiniTimelinePanel::keywordPalette)
        m_editor.hoveredPanel.reset();
}

void MiniTimelineKeywordPalette::setEditingId(const std::optional<QUuid>& id)
{
    // Skips the full rebuild when the edited line is unchanged.
    if (m_editingId == id)
        return;
    m_editingId = id;
    rebuild();
}

QString MiniTimelineKeywordPalette::countText() const { return m_count->text(); }

QStringList MiniTimelineKeywordPalette::shownItems() const { return m_shownItems; }

QWidget* MiniTimelineKeywordPalette::rowFor(const QUuid& id) const
{
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        QWidget* w = m_rowsLayout->itemAt(i)->widget();
        // The edit row carries the same keywordId property and is excluded; header widgets carry
        // none.
        if (w && w->property("keywordId").toUuid() == id && !qobject_cast<KeywordEditRow*>(w))
            return w;
    }
    return nullptr;
}

// Returns the first edit row; rebuild creates at most one, for m_editingId.
KeywordEditRow* MiniTimelineKeywordPalette::editRow() const
{
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* row = qobject_cast<KeywordEditRow*>(m_rowsLayout->itemAt(i)->widget()))
            return row;
    }
    return nullptr;
}

void MiniTimelineKeywordPalette::rebuild()
{
    // Count example: 12 script lines and 3 manual lines show "15"; headers are not counted.
    const QList<DialogueKeyword> script = KPO::scriptKeywords(m_appState);
    const QList<DialogueKeyword> manual = KPO::manuallyAddedKeywords(m_appState);
    m_count->setText(QString::number(script.size() + manual.size()));
    // Every row is recreated, so focus and edit state take effect only through a rebuild.
    PopupParts::clearLayout(m_rowsLayout);
    m_shownItems.clear();
    for (const KPO::PaletteItem& item : KPO::paletteItems(script, manual)) {
        switch (item.kind) {
        case KPO::PaletteItem::Kind::sectionHeader:
            m_rowsLayout->addWidget(sectionHeader(item.text, m_rowsHost));
            m_shownItems << item.text;
            break;
        case KPO::PaletteItem::Kind::sceneHeader:
            m_rowsLayout->addWidget(sceneHeader(item.text, m_rowsHost));
            m_shownItems << item.text;
            break;
        case KPO::PaletteItem::Kind::line: {
            const DialogueKeyword& line = item.keyword;
            const QColor color = m_editor.speakerColors.color(line.character);
            QWidget* row = nullptr;
            if (m_editingId == line.id) {
                // Finishing the edit clears the edited id, which rebuilds the line as a display
                // row.
                row = new KeywordEditRow(m_appState, line, color, [this]() { setEditingId(std::nullopt); }, m_rowsHost);
            } else {
                auto* display = new PaletteRow(this, line, color, m_focusedKeywordId == line.id, m_rowsHost);
                display->m_promoteAction = [this](const QUuid& id) { m_appState.promoteKeywordToNumberedList(id); };
                row = display;
            }
            // The property lets rowFor find the row by line id.
            row->setProperty("keywordId", line.id);
            m_rowsLayout->addWidget(row);
            // Lines are recorded by display number and headers by their text, in drawn order.
            m_shownItems << line.displayNumber();
            break;
        }
        }
    }
    // The stretch keeps rows packed at the top when the list is shorter than the view.
    m_rowsLayout->addStretch(1);
}

void MiniTimelineKeywordPalette::setFocusedKeywordId(const std::optional<QUuid>& id)
{
    m_focusedKeywordId = id;
    // The focus ring comes from a flag fixed when a row is built, so a rebuild is needed to move
    // it.
    rebuild();
    if (id)
        scrollToFocus();
}

void MiniTimelineKeywordPalette::scrollToFocus()
{
    if (!m_focusedKeywordId)
        return;
    QWidget* row = rowFor(*m_focusedKeywordId);
    if (!row)
        return;
    // adjustSize lays the host out now, so the freshly built row has its real y before the scroll
    // value is computed.
    m_rowsHost->adjustSize();
    // Centres the row: with y 400, height 40 and a 200-pixel viewport the value is 400 + 20 − 100
    // = 320. Rows near the top give negatives, clamped to 0, and the scroll bar clamps values past
    // its maximum.
    const int centre = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
    m_scroll->verticalScrollBar()->setValue(std::max(0, centre));
}

void MiniTimelineKeywordPalette::moveFocus(int step)
{
    // Focus moves through script lines, then manual lines, the same lines the count uses; none
    // means there is no move and focus stays.
    const std::optional<QUuid> next =
        KPO::movedFocus(KPO::scriptKeywords(m_appState) + KPO::manuallyAddedKeywords(m_appState), m_focusedKeywordId, step);
    if (!next)
        return;
    setFocusedKeywordId(next);
    // The newly focused line is also selected on the timeline.
    SelectionClipboard::selectKeywordOnTimeline(m_editor, *next);
}

void MiniTimelineKeywordPalette::clickRow(const QUuid& id)
{
    // With a caption selected, a click assigns the line to it and leaves focus unchanged;
    // otherwise it focuses the line and selects it on the timeline.
    if (const std::optional<QUuid> caption = m_editor.selectedCaptionId()) {
        KeywordPlacement::assignKeyword(m_editor, id, *caption);
        return;
    }
    setFocusedKeywordId(id);
    SelectionClipboard::selectKeywordOnTimeline(m_editor, id);
}

// The id the add operation returns becomes the edited one, so the new line appears as an edit row.
void MiniTimelineKeywordPalette::addKeyword() { setEditingId(KPO::addKeyword(m_appState)); }

void MiniTimelineKeywordPalette::populateContextMenu(QMenu& menu, const DialogueKeyword& line)
{
    const QUuid id = line.id;
    menu.addAction(QStringLiteral("Edit"), this, [this, id]() { setEditingId(id); });
    menu.addSeparator();
    if (line.isManuallyAdded) {
        menu.addAction(QStringLiteral("Add to Numbered List"), this,
                       [this, id]() { m_appState.promoteKeywordToNumberedList(id); });
        menu.addSeparator();
    }
    // Move actions are enabled from canMove at the moment the menu is built.
    QAction* up = menu.addAction(QStringLiteral("Move Up"), this, [this, line]() { KPO::moveWithinCategory(m_appState, line, -1); });
    up->setEnabled(KPO::canMove(m_appState, line, -1));
    QAction* down =
        menu.addAction(QStringLiteral("Move Down"), this, [this, line]() { KPO::moveWithinCategory(m_appState, line, 1); });
    down->setEnabled(KPO::canMove(m_appState, line, 1));
    menu.addSeparator();
    // The new row opens for editing only when insertRow returns an id.
    menu.addAction(QStringLiteral("Add Row Above"), this, [this, id]() {
        if (const std::optional<QUuid> added = KPO::insertRow(m_appState, id, std::nullopt))
            setEditingId(added);
    });
    menu.addAction(QStringLiteral("Add Row Below"), this, [this, id]() {
        if (const std::optional<QUuid> added = KPO::insertRow(m_appState, std::nullopt, id))
            setEditingId(added);
    });
    menu.addSeparator();
    // A line with a suffix offers only its removal; a line without one offers each quick-pick
    // suffix.
    if (!line.suffix.isEmpty()) {
        menu.addAction(QStringLiteral("Remove Suffix (%1)").arg(line.suffix), this,
                       [this, id]() { KPO::removeSuffix(m_appState, id); });
    } else {
        for (const QString& suffix : KeywordSuffix::quickPicks())
            menu.addAction(QStringLiteral("Add Suffix ") + suffix, this,
                           [this, id, suffix]() { KPO::addSuffix(m_appState, id, suffix); });
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"), this, [this, id]() { KPO::deleteLine(m_appState, id); });
    remove->setProperty("destructive", true);
}

void MiniTimelineKeywordPalette::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Entering always claims the hover for the palette.
    m_editor.hoveredPanel = EditorState::HoveredMiniTimelinePanel::keywordPalette;
}

void MiniTimelineKeywordPalette::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving clears the hover only if it still names the palette, since another panel may already
    // have claimed it on its own enter.
    if (m_editor.hoveredPanel == EditorState::HoveredMiniTimelinePanel::keywordPalette)
        m_editor.hoveredPanel.reset();
}
