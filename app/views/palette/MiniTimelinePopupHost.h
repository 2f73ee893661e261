#pragma once
// Shows the timeline pane's popups and sheets while their state asks for them: the keyword
// popup (a caption, or a time), the change overlay (the popover with one selected block), the
// replace picker, the title quick-add, the add-keyword sheet and the title conversion sheet.
// The popups float over the window, centred on their anchor and kept inside the window's bounds
// (read after every resize of the window, a turn later, and only when they changed).
//
// The entry points at the bottom are what the timeline's context menu calls.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QUuid>

class AddKeywordSheet;
class MiniTimelineEditor;
class MiniTimelineKeywordChangeOverlay;
class MiniTimelineKeywordPopup;
class MiniTimelineKeywordReplacePicker;
class MiniTimelineTitleQuickAddOverlay;
class QWidget;
class TimelinePopupPanel;
class WindowBoundsReader;
class ZtConvertToKeywordSheet;

class MiniTimelinePopupHost : public QObject {
    Q_OBJECT
public:
    explicit MiniTimelinePopupHost(MiniTimelineEditor& pane);
    ~MiniTimelinePopupHost() override;

    // Brings every popup and sheet in line with the pane's and the editor's state.
    void refresh();

    MiniTimelineKeywordPopup* keywordPopup() const;
    MiniTimelineKeywordChangeOverlay* changeOverlay() const;
    MiniTimelineKeywordReplacePicker* replacePicker() const;
    MiniTimelineTitleQuickAddOverlay* titleQuickAdd() const;
    AddKeywordSheet* addKeywordSheet() const;
    ZtConvertToKeywordSheet* convertSheet() const;
    // The window bounds the popups are kept inside (empty before the first report).
    QRect windowBounds() const;
    // Where a popup is wanted, in the window's coordinates.
    QPointF desiredCenter() const;

    // ---- Entry points ------------------------------------------------------------------------
    // The keyword popup in time mode: places a line at the time; anchored above that time.
    void openKeywordPopupAt(double seconds);
    // The replace picker for a block (the block's context menu "Replace with Existing Keyword…").
    void openReplacePicker(const QUuid& blockId);
    // The conversion sheet for a title (the title's context menu "Convert to Keyword...").
    void openZtConvertSheet(const QUuid& titleId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* popupParent() const;
    void place(TimelinePopupPanel* popup) const;
    void placeAll() const;
    void refreshSheets();
    template <typename T>
    void drop(QPointer<T>& popup);

    MiniTimelineEditor& m_pane;
    WindowBoundsReader* m_reader = nullptr;
    QPointer<MiniTimelineKeywordPopup> m_keywordPopup;
    QPointer<MiniTimelineKeywordChangeOverlay> m_changeOverlay;
    QPointer<MiniTimelineKeywordReplacePicker> m_replacePicker;
    QPointer<MiniTimelineTitleQuickAddOverlay> m_titleQuickAdd;
    QPointer<AddKeywordSheet> m_addKeywordSheet;
    QPointer<ZtConvertToKeywordSheet> m_convertSheet;
};
