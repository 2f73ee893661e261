/*
 * The list for one scene of a ScriptDocumentStore. Rows are cached by line id in m_rows, and
 * m_order holds their display order. rebuild() runs when the store reports a change to keywords or
 * scene start numbers. It re-lays the layout only when the order or the divider count changes,
 * alternating divider and row and ending with a trailing divider. Drop targets are indices 0 to n:
 * index i means before row i, and n means the trailing divider. Drag state lives in m_draggingId
 * (set by startDrag), m_dropIndex (the marked divider) and m_hoverTarget (the target under the
 * cursor as seen by Qt's drag events). updateMarks() turns these into divider marks and a faded
 * dragged row.
 */
#include "views/scripteditor/BlockEditorView.h"

#include "CorvelColor.h"
#include "model/keywords/KeywordSuffix.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/SpeakerPalette.h"
#include "views/scripteditor/CustomSuffixPrompt.h"
#include "views/scripteditor/EditorFocus.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// ---- Divider -------------------------------------------------------------------------------------

DropDivider::DropDivider(QWidget* parent)
    : QWidget(parent)
{
    // Unmarked, the divider is 6 points of clear space.
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropDivider::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    // Marking shrinks the divider to 3 points to hold the 2.5-point bar. The height change re-lays
    // the list, so the rows below shift by 3 points while hovering.
    setFixedHeight(marked ? 3 : 6);
    update();
}

void DropDivider::paintEvent(QPaintEvent*)
{
    if (!m_marked)
        return;
    QPainter p(this);
    // The bar is inset 6 points on each side.
    p.fillRect(QRectF(6, 0, width() - 12, 2.5), corvel::Color::corvelAccent());
}

// ---- List ----------------------------------------------------------------------------------------

BlockEditorView::BlockEditorView(ScriptDocumentStore& store, EditorFocus& focus, const QString& scene, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_focus(focus)
    , m_scene(scene)
{
    // The whole view accepts drops. Which divider a position means is worked out by targetAt().
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_rowsArea = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsArea);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsArea);

    // Shown in place of the rows area when the scene has no lines. rebuild() toggles the two.
    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 40, 0, 40);
    auto* title = new QLabel(QStringLiteral("No lines in this scene"), m_empty);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(QStringLiteral("Use “Add Line” below to start one."), m_empty);
    description->setAlignment(Qt::AlignCenter);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(corvel::Color::corvelTextSecondary().name(QColor::HexArgb)));
    empty->addWidget(title);
    empty->addWidget(description);
    column->addWidget(m_empty);

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(10, 8, 10, 0);
    m_addLine = new QPushButton(QStringLiteral("⊕  Add Line"), this);
    m_addLine->setFlat(true);
    m_addLine->setAccessibleName(QStringLiteral("Add Line"));
    m_addLine->setCursor(Qt::PointingHandCursor);
    m_addLine->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 2px; }")
                                 .arg(corvel::Color::corvelAccent().name()));
    connect(m_addLine, &QPushButton::clicked, this, &BlockEditorView::addLine);
    addRow->addWidget(m_addLine);
    addRow->addStretch();
    column->addLayout(addRow);
    column->addStretch();

    // The callback returns the refusal text, or nullopt once the suffix is applied. The presented
    // flag lives in the store, so the prompt reads and writes it through these hooks.
    m_suffixPrompt = new CustomSuffixPrompt([this](const QString& suffix) { return applyCustomSuffix(suffix); }, this);
    m_suffixPrompt->isPresented = [this]() { return m_store.showCustomSuffixPrompt(); };
    m_suffixPrompt->setPresented = [this](bool on) { m_store.setShowCustomSuffixPrompt(on); };

    // Changes to any other store member are ignored here.
    connect(&store, &ScriptDocumentStore::changed, this, [this](ScriptDocumentStore::Member member) {
        using M = ScriptDocumentStore::Member;
        if (member == M::keywords || member == M::sceneStartNumbers)
            rebuild();
        else if (member == M::showCustomSuffixPrompt)
            m_suffixPrompt->sync();
    });
    rebuild();
    // When the prompt flag is already set at construction, the sync runs on the next event-loop
    // turn rather than inside the constructor.
    if (m_store.showCustomSuffixPrompt())
        QTimer::singleShot(0, m_suffixPrompt, &CustomSuffixPrompt::sync);
}

QWidget* BlockEditorView::emptyState() const
{
    return m_empty;
}

QList<TwoFieldRowView*> BlockEditorView::rows() const
{
    QList<TwoFieldRowView*> out;
    // m_order and m_rows are kept in step by rebuild(), so every id here has a row.
    for (const QUuid& id : m_order)
        out.append(m_rows.value(id));
    return out;
}

DropDivider* BlockEditorView::divider(int position) const
{
    // Valid positions run from 0 to the line count. Any other value gives null.
    return position >= 0 && position < m_dividers.size() ? m_dividers[position] : nullptr;
}

void BlockEditorView::rebuild()
{
    const QList<DialogueKeyword> lines = m_store.linesForScene(m_scene);
    QList<QUuid> order;
    order.reserve(lines.size());
    for (const DialogueKeyword& line : lines)
        order.append(line.id);

    // Rows of lines that left the scene go; the rest are kept and updated in place.
    const QSet<QUuid> present(order.cbegin(), order.cend());
    // Rows of departed lines are hidden at once and deleted later. rebuild() can run while that
    // row's own handler, such as its context-menu action, is still on the stack.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // The second test matters on the first run. With an empty scene, the order equals the empty
    // m_order, but no divider exists yet, so the layout still runs and adds the single trailing
    // divider.
    if (order != m_order || m_dividers.size() != order.size() + 1) {
        // takeAt removes the layout items without deleting the widgets. Surviving rows and
        // dividers are re-added below.
        while (m_rowsLayout->count() > 0)
            m_rowsLayout->takeAt(0);
        // The list always holds one divider per line plus one trailing divider.
        while (m_dividers.size() < order.size() + 1)
            m_dividers.append(new DropDivider(m_rowsArea));
        while (m_dividers.size() > order.size() + 1)
            delete m_dividers.takeLast();
        for (int i = 0; i < order.size(); ++i) {
            TwoFieldRowView* row = m_rows.value(order[i]);
            if (!row) {
                row = new TwoFieldRowView(m_store, order[i], m_focus, m_rowsArea);
                row->onDragStart = [this](const QUuid& id) { startDrag(id); };
                // menu.exec blocks until the menu closes. The menu lives on the stack, so it is
                // destroyed when the lambda returns.
                row->onContextMenu = [this](const QUuid& id, const QPoint& at) {
                    QMenu menu(this);
                    populateRowMenu(menu, id);
                    menu.exec(at);
                };
                m_rows.insert(order[i], row);
            }
            m_rowsLayout->addWidget(m_dividers[i]);
            m_rowsLayout->addWidget(row);
            // Children added to an already visible parent stay hidden until shown.
            row->show();
        }
        m_rowsLayout->addWidget(m_dividers.last());
        m_order = order;
    }
    // One pass over the document gives every speaker's colour; each row then takes its line.
    const SpeakerPalette::Table palette = SpeakerPalette::table(m_store.keywords());
    // Every line of the scene has a row by now, either kept or just created, so value() is never
    // null here.
    for (const DialogueKeyword& line : lines)
        m_rows.value(line.id)->refresh(line, palette.color(line.character));
    m_rowsArea->setVisible(!order.isEmpty());
    m_empty->setVisible(order.isEmpty());
    // Reapplies the drag marks, so rows created mid-drag get the same fading.
    updateMarks();
}

void BlockEditorView::updateMarks()
{
    // m_dropIndex is compared as an optional, so while it is empty no divider is marked.
    for (int i = 0; i < m_dividers.size(); ++i)
        m_dividers[i]->setMarked(m_dropIndex == i);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const bool dragged = m_draggingId == it.key();
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(it.value()->graphicsEffect());
        // The fading effect is added once, when a row becomes the dragged one. Passing null
        // removes and deletes the effect once the drag ends.
        if (dragged && !effect) {
            effect = new QGraphicsOpacityEffect(it.value());
            effect->setOpacity(0.35);
            it.value()->setGraphicsEffect(effect);
        } else if (!dragged && effect) {
            it.value()->setGraphicsEffect(nullptr);
        }
    }
}

void BlockEditorView::populateRowMenu(QMenu& menu, const QUuid& id)
{
    QAction* up = menu.addAction(QStringLiteral("Move Up"));
    connect(up, &QAction::triggered, this, [this, id]() { m_store.moveLineUp(id); });
    QAction* down = menu.addAction(QStringLiteral("Move Down"));
    connect(down, &QAction::triggered, this, [this, id]() { m_store.moveLineDown(id); });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Line"));
    remove->setProperty("destructive", true);
    connect(remove, &QAction::triggered, this, [this, id]() { m_store.deleteLine(id); });
}

void BlockEditorView::addLine()
{
    const QList<DialogueKeyword> lines = m_store.linesForScene(m_scene);
    // Passes nullopt when the scene has no lines yet.
    const std::optional<QUuid> last = lines.isEmpty() ? std::nullopt : std::optional<QUuid>(lines.last().id);
    const QUuid added = m_store.insertLineAfter(last, m_scene);
    QPointer<EditorFocus> focus(&m_focus);
    // After 100 ms, focus moves to the new line's character field. The QPointer and the context
    // object both stop the call if the focus object is gone by then.
    QTimer::singleShot(100, &m_focus, [focus, added]() {
        if (focus)
            focus->set(FocusTarget::character(added));
    });
}

std::optional<QString> BlockEditorView::applyCustomSuffix(const QString& suffix)
{
    const std::optional<QUuid> target = m_store.customSuffixTargetId();
    // A missing target or deleted line also returns nullopt, the same value as success.
    if (!target || !m_store.line(*target))
        return std::nullopt;
    // On a clash with an existing number, nothing is stored and the target is kept. The prompt
    // receives the reason text built from that number and suffix.
    if (const std::optional<qint64> n = m_store.collidingNumber(*target, suffix))
        return KeywordSuffix::duplicateReason(*n, suffix);
    m_store.setSuffix(*target, suffix);
    // The target is cleared only after the suffix is stored.
    m_store.setCustomSuffixTargetId(std::nullopt);
    return std::nullopt;
}

// ---- Drag and drop -------------------------------------------------------------------------------

void BlockEditorView::setDraggingId(const std::optional<QUuid>& id)
{
    m_draggingId = id;
    updateMarks();
}

void BlockEditorView::startDrag(const QUuid& id)
{
    // Set before exec so the row is already faded while the platform's drag loop runs.
    setDraggingId(id);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The text payload is only a marker. dropped() moves m_draggingId, so a text drag from
    // elsewhere can mark dividers but is refused.
    mime->setText(id.toString(QUuid::WithoutBraces));
    drag->setMimeData(mime);
    if (TwoFieldRowView* row = m_rows.value(id))
        drag->setPixmap(row->grab().scaledToWidth(std::min(row->width(), 480), Qt::SmoothTransformation));
    // exec runs a nested loop during which this view may be destroyed, so the pointer is checked
    // before any member is touched.
    QPointer<BlockEditorView> self(this);
    drag->exec(Qt::MoveAction);
    // A drag that ended anywhere but on a target of this list leaves nothing marked.
    if (self && m_draggingId == id) {
        m_dropIndex.reset();
        m_hoverTarget.reset();
        setDraggingId(std::nullopt);
    }
}

void BlockEditorView::dragEntered(int targetIndex)
{
    m_dropIndex = targetIndex;
    updateMarks();
}

void BlockEditorView::dragLeft(int targetIndex)
{
    // A leave clears the mark only if it still belongs to that target. A later enter of another
    // target has already replaced it.
    if (m_dropIndex == targetIndex) {
        m_dropIndex.reset();
        updateMarks();
    }
}

bool BlockEditorView::dropped(int targetIndex)
{
    // A drag not started by this view is refused and its mark is cleared.
    if (!m_draggingId) {
        m_dropIndex.reset();
        updateMarks();
        return false;
    }
    const QUuid id = *m_draggingId;
    const QList<DialogueKeyword> lines = m_store.linesForScene(m_scene);
    int destination = targetIndex;
    // The index counts positions before the line is taken out. For example, in A, B, C, dragging A
    // (index 0) to target 2 gives destination 1, which puts A between B and C. Dragging C to
    // target 0 stays 0. A line not in this scene leaves the target unchanged.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id) {
            if (i < targetIndex)
                destination -= 1;
            break;
        }
    }
    m_store.moveLine(id, destination, m_scene);
    m_draggingId.reset();
    m_dropIndex.reset();
    updateMarks();
    return true;
}

int BlockEditorView::targetIndexOf(const TwoFieldRowView* row) const
{
    // A null row means the trailing divider, n. A row whose id is not in m_order gives -1 from
    // indexOf.
    if (!row)
        return int(m_order.size());
    return int(m_order.indexOf(row->id()));
}

int BlockEditorView::targetAt(const QPoint& pos) const
{
    const QPoint local = m_rowsArea->mapFrom(this, pos);
    // With the rows area hidden (an empty scene), or above it, there is no target. An empty scene
    // therefore takes no drops.
    if (!m_rowsArea->isVisible() || local.y() < 0)
        return -1;
    // Target i covers everything from the previous row's bottom down through divider i and row i
    // itself. Hovering anywhere on a row therefore marks the divider above it.
    for (int i = 0; i < m_order.size(); ++i) {
        const TwoFieldRowView* row = m_rows.value(m_order[i]);
        if (row && local.y() < row->geometry().bottom() + 1)
            return i;
    }
    const DropDivider* trailing = m_dividers.isEmpty() ? nullptr : m_dividers.last();
    // Below the last row, only the trailing divider's strip counts as target n. Lower positions,
    // such as the Add Line button, give -1.
    if (trailing && local.y() <= trailing->geometry().bottom())
        return int(m_order.size());
    return -1;
}

void BlockEditorView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Any text drag is accepted on entry, even outside a target, so that move events keep
    // arriving. dragMoveEvent then ignores positions without a target.
    event->acceptProposedAction();
    const int target = targetAt(event->position().toPoint());
    if (target >= 0) {
        // The entered target is remembered so that a later move or leave can clear its mark.
        m_hoverTarget = target;
        dragEntered(target);
    }
}

void BlockEditorView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event)
        return;
    const int target = targetAt(event->position().toPoint());
    const std::optional<int> now = target >= 0 ? std::optional<int>(target) : std::nullopt;
    // Marks change only on a transition: the old target gets a leave, then the new one an enter.
    if (now != m_hoverTarget) {
        if (m_hoverTarget)
            dragLeft(*m_hoverTarget);
        m_hoverTarget = now;
        if (now)
            dragEntered(*now);
    }
    if (now)
        event->acceptProposedAction();
    else
        event->ignore();
}

void BlockEditorView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_hoverTarget)
        dragLeft(*m_hoverTarget);
    m_hoverTarget.reset();
}

void BlockEditorView::dropEvent(QDropEvent* event)
{
    const int target = targetAt(event->position().toPoint());
    // The hover target is cleared first, so a refused drop leaves no stale target for the next
    // drag.
    m_hoverTarget.reset();
    if (target < 0) {
        event->ignore();
        return;
    }
    if (dropped(target))
        event->acceptProposedAction();
    else
        event->ignore();
}
