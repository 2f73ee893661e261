/*
 * Keeps the pane's popups and sheets in step with state: refresh() compares the pane's and the
 * editor's flags with the popups it holds, creates missing ones under the top-level window and
 * drops stale ones, then refreshSheets() does the same for the two dialogs. Placement is separate:
 * placeAll() re-centres the floating popups on desiredCenter() inside the bounds
 * WindowBoundsReader reports, and it runs on scroll, zoom and bounds changes without rebuilding
 * anything. Popups are held by QPointer, so one deleted elsewhere reads as null. The entry points
 * set the anchor and state first, then call refresh.
 */
#include "views/palette/MiniTimelinePopupHost.h"

#include "editor/EditorState.h"
#include "editor/editing/KeywordChange.h"
#include "model/AppState.h"
#include "views/palette/AddKeywordSheet.h"
#include "views/palette/MiniTimelineKeywordChangeOverlay.h"
#include "views/palette/MiniTimelineKeywordPopup.h"
#include "views/palette/MiniTimelineKeywordReplacePicker.h"
#include "views/palette/MiniTimelineTitleQuickAddOverlay.h"
#include "views/palette/WindowBoundsReader.h"
#include "views/palette/ZtConvertToKeywordSheet.h"
#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/TimelineScrollArea.h"

MiniTimelinePopupHost::MiniTimelinePopupHost(MiniTimelineEditor& pane)
    : QObject(&pane)
    , m_pane(pane)
{
    m_reader = new WindowBoundsReader(
        [this](const QRect& bounds) {
            // The pane keeps the latest bounds, then every open popup is re-placed inside them.
            m_pane.windowContentBounds = bounds;
            placeAll();
        },
        this);
    // The popups float over the window: they go when the pane leaves the screen.
    pane.installEventFilter(this);
    EditorState& editor = pane.editor();
    // Fields that change which popups should exist go to refresh; scroll and zoom only move the
    // anchor on screen, so they just re-place.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        using F = EditorState::Field;
        switch (field) {
        case F::showKeywordPopover:
        case F::selectedKeywordIds:
        case F::keywords:
        case F::showKeywordReplacePicker:
        case F::keywordReplaceTargetBlockId:
        case F::showTitleQuickAdd:
        case F::showZtConvertSheet:
        case F::ztConvertTargetId:
        case F::currentClipIndex:
            refresh();
            break;
        case F::scrollTick:
        case F::zoomScale:
        case F::fitPixelsPerSecond:
            placeAll();
            break;
        default:
            break;
        }
    });
    if (AppState* state = editor.appState()) {
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            // Only the add-keyword sheet flag is followed on the app state, and only the sheets
            // are refreshed for it.
            if (field == AppState::Field::showAddKeywordSheet)
                refreshSheets();
        });
    }
}

MiniTimelinePopupHost::~MiniTimelinePopupHost()
{
    // The popups are children of the window or the pane, not of this host, so they are deleted
    // here; data() is null for any already gone, and deleting null does nothing.
    delete m_keywordPopup.data();
    delete m_changeOverlay.data();
    delete m_replacePicker.data();
    delete m_titleQuickAdd.data();
    delete m_addKeywordSheet.data();
    delete m_convertSheet.data();
}

MiniTimelineKeywordPopup* MiniTimelinePopupHost::keywordPopup() const { return m_keywordPopup.data(); }
MiniTimelineKeywordChangeOverlay* MiniTimelinePopupHost::changeOverlay() const { return m_changeOverlay.data(); }
MiniTimelineKeywordReplacePicker* MiniTimelinePopupHost::replacePicker() const { return m_replacePicker.data(); }
MiniTimelineTitleQuickAddOverlay* MiniTimelinePopupHost::titleQuickAdd() const { return m_titleQuickAdd.data(); }
AddKeywordSheet* MiniTimelinePopupHost::addKeywordSheet() const { return m_addKeywordSheet.data(); }
ZtConvertToKeywordSheet* MiniTimelinePopupHost::convertSheet() const { return m_convertSheet.data(); }

bool MiniTimelinePopupHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_pane && (event->type() == QEvent::Hide || event->type() == QEvent::Show))
        refresh();
    // The base returns false, so the pane still gets its Hide and Show events.
    return QObject::eventFilter(watched, event);
}

QWidget* MiniTimelinePopupHost::popupParent() const
{
    // Parenting to the top-level window lets popups reach past the pane's edges; the pane itself
    // is used when it is the window or has none.
    QWidget* top = m_pane.window();
    return top && top != &m_pane ? top : &m_pane;
}

QRect MiniTimelinePopupHost::windowBounds() const { return m_reader->bounds(); }

QPointF MiniTimelinePopupHost::desiredCenter() const
{
    QWidget* host = popupParent();
    const QPoint areaOrigin = m_pane.timelineArea()->mapTo(host, QPoint(0, 0));
    const QPoint scrollOrigin = m_pane.scrollArea()->mapTo(host, QPoint(0, 0));
    // popupPosition.x is in timeline content pixels, so the scroll offset is taken off; e.g. a
    // scroll area at x 100, an anchor at 600 and an offset of 250 give 450.
    return QPointF(scrollOrigin.x() + m_pane.popupPosition.x() - m_pane.scrollArea()->scrollOffset(),
                   areaOrigin.y() + m_pane.popupPosition.y());
}

void MiniTimelinePopupHost::place(TimelinePopupPanel* popup) const
{
    // Null-safe, so placeAll can pass popups that are not open.
    if (popup)
        popup->place(desiredCenter(), QRectF(m_reader->bounds()));
}

void MiniTimelinePopupHost::placeAll() const
{
    // The sheets are dialogs and are not placed here.
    place(m_keywordPopup);
    place(m_changeOverlay);
    place(m_replacePicker);
    place(m_titleQuickAdd);
}

template <typename T>
void MiniTimelinePopupHost::drop(QPointer<T>& popup)
{
    if (!popup)
        return;
    // Hidden at once, deleted on a later event-loop turn, since refresh can be reached from a
    // handler running inside the popup being dropped.
    popup->hide();
    popup->deleteLater();
    // Cleared now so the rest of refresh sees the popup as gone.
    popup = nullptr;
}

void MiniTimelinePopupHost::refresh()
{
    QWidget* parent = popupParent();
    // The reader follows the current top-level window; nothing is attached while the pane is its
    // own window.
    if (m_reader->window() != parent && parent != &m_pane)
        m_reader->attach(parent);
    EditorState& editor = m_pane.editor();
    auto show = [&](TimelinePopupPanel* popup) {
        // Placed before showing so the first frame is already in position, then raised above its
        // siblings.
        place(popup);
        popup->show();
        popup->raise();
    };

    // Every floating popup below is dropped while the pane is hidden.
    const bool onScreen = m_pane.isVisible();

    // The keyword popup: a caption, or a time.
    if (onScreen && (m_pane.captionPopupId || m_pane.showAddKeywordPopup)) {
        if (!m_keywordPopup) {
            m_keywordPopup = new MiniTimelineKeywordPopup(m_pane, parent);
            show(m_keywordPopup);
        } else {
            // An open keyword popup is rebuilt in place, not recreated.
            m_keywordPopup->rebuild();
        }
    } else {
        drop(m_keywordPopup);
    }

    // The change overlay: the popover with exactly one selected block that exists.
    std::optional<EditorKeyword> selected;
    if (onScreen && editor.showKeywordPopover()) {
        if (const std::optional<QUuid> id = editor.selectedKeywordId()) {
            // The selected id must still name an existing block; a deleted block leaves selected
            // empty.
            for (const EditorKeyword& block : editor.keywords()) {
                if (block.id == *id)
                    selected = block;
            }
        }
    }
    // A selection that is gone or now names another block drops the overlay; the next step
    // recreates it for the new block.
    if (m_changeOverlay && (!selected || m_changeOverlay->block().id != selected->id))
        drop(m_changeOverlay);
    if (selected && !m_changeOverlay) {
        // Anchored above the block.
        m_pane.popupPosition =
            QPointF((selected->startSeconds + selected->endSeconds) / 2 * m_pane.pixelsPerSecond(), -20);
        m_changeOverlay = new MiniTimelineKeywordChangeOverlay(m_pane, *selected, parent);
        show(m_changeOverlay);
    }

    // The replace picker for its target block.
    std::optional<QUuid> target;
    if (onScreen && editor.showKeywordReplacePicker() && editor.keywordReplaceTargetBlockId()) {
        for (const EditorKeyword& block : editor.keywords()) {
            if (block.id == *editor.keywordReplaceTargetBlockId())
                target = block.id;
        }
    }
    // Same pattern as the overlay: a different or vanished target drops the picker before a new
    // one is made.
    if (m_replacePicker && (!target || m_replacePicker->blockId() != *target))
        drop(m_replacePicker);
    if (target && !m_replacePicker) {
        m_replacePicker = new MiniTimelineKeywordReplacePicker(editor, *target, parent);
        show(m_replacePicker);
    }

    // Once open, the quick-add is neither rebuilt nor recreated here.
    if (onScreen && editor.showTitleQuickAdd()) {
        if (!m_titleQuickAdd) {
            m_titleQuickAdd = new MiniTimelineTitleQuickAddOverlay(editor, parent);
            show(m_titleQuickAdd);
        }
    } else {
        drop(m_titleQuickAdd);
    }
    refreshSheets();
}

void MiniTimelinePopupHost::refreshSheets()
{
    EditorState& editor = m_pane.editor();
    AppState* state = editor.appState();
    QWidget* parent = popupParent();
    if (state && state->showAddKeywordSheet()) {
        if (!m_addKeywordSheet) {
            m_addKeywordSheet = new AddKeywordSheet(*state, editor, parent);
            // The dialog deletes itself when closed; the finished handler clears the pointer and
            // the flag so state and sheet agree.
            m_addKeywordSheet->setAttribute(Qt::WA_DeleteOnClose);
            connect(m_addKeywordSheet, &QDialog::finished, this, [this, state]() {
                m_addKeywordSheet = nullptr;
                state->setShowAddKeywordSheet(false);
            });
            // open() shows the dialog window-modal and returns at once.
            m_addKeywordSheet->open();
        }
    } else if (m_addKeywordSheet) {
        // The member is cleared before reject so any refresh reached from the finished handler
        // sees no sheet; the local pointer keeps access for the reject call.
        QPointer<AddKeywordSheet> sheet = m_addKeywordSheet;
        m_addKeywordSheet = nullptr;
        sheet->reject();
    }
    if (editor.showZtConvertSheet() && editor.ztConvertTargetId()) {
        if (!m_convertSheet) {
            m_convertSheet = new ZtConvertToKeywordSheet(editor, *editor.ztConvertTargetId(), parent);
            m_convertSheet->setAttribute(Qt::WA_DeleteOnClose);
            // Mirrors the add-keyword sheet, with the flag held on the editor.
            connect(m_convertSheet, &QDialog::finished, this, [this, &editor]() {
                m_convertSheet = nullptr;
                editor.setShowZtConvertSheet(false);
            });
            m_convertSheet->open();
        }
    } else if (m_convertSheet) {
        QPointer<ZtConvertToKeywordSheet> sheet = m_convertSheet;
        m_convertSheet = nullptr;
        sheet->reject();
    }
}

void MiniTimelinePopupHost::openKeywordPopupAt(double seconds)
{
    // Clearing the caption puts the popup in time mode.
    m_pane.captionPopupId.reset();
    m_pane.addKeywordAtSeconds = seconds;
    m_pane.showAddKeywordPopup = true;
    // Example: 12.5 s at 80 px/s anchors at x 1000, 20 points above.
    m_pane.popupPosition = QPointF(seconds * m_pane.pixelsPerSecond(), -20);
    // refresh only rebuilds an open popup, so it is dropped to make refresh create a new one for
    // this time.
    drop(m_keywordPopup);
    refresh();
}

void MiniTimelinePopupHost::openReplacePicker(const QUuid& blockId)
{
    // The anchor moves only if the block is found; otherwise the previous position stays.
    for (const EditorKeyword& block : m_pane.editor().keywords()) {
        if (block.id == blockId)
            m_pane.popupPosition = QPointF((block.startSeconds + block.endSeconds) / 2 * m_pane.pixelsPerSecond(), -20);
    }
    KeywordChange::openKeywordReplacePicker(m_pane.editor(), blockId);
    refresh();
}

void MiniTimelinePopupHost::openZtConvertSheet(const QUuid& titleId)
{
    // The target is set before the flag, and refreshSheets opens the sheet only when both are
    // present.
    m_pane.editor().setZtConvertTargetId(titleId);
    m_pane.editor().setShowZtConvertSheet(true);
    refresh();
}
