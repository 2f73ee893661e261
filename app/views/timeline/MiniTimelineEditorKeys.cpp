// The editor commands of the keyboard view, each connected to one operation of the editor.
#include "views/timeline/MiniTimelineEditor.h"

#include "editor/EditorState.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/DiscardEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeyboardTrims.h"
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/PlayheadNavigation.h"
#include "editor/editing/SelectionClipboard.h"
#include "editor/editing/TitleEditing.h"
#include "model/AppState.h"
#include "sessions/SessionManager.h"
#include "views/timeline/TimelineKeyboardView.h"

namespace {
// The two zoom factors are reciprocal (1.25 × 0.8 = 1), so one step in followed by one step out
// returns to the same scale.
constexpr double zoomInStep = 1.25;
constexpr double zoomOutStep = 0.8;
}

// Almost every handler captures the editor state by reference, and the save and popup handlers
// also capture this object, so the returned callbacks must not be called after this editor is
// gone.
TimelineKeyboardCallbacks MiniTimelineEditor::keyboardCallbacks()
{
    EditorState& ed = m_editor;
    TimelineKeyboardCallbacks c;
    // A digit asks KeywordChange for a dialogue keyword and assigns it to the selected caption.
    // With no caption selected, or no keyword for that digit, nothing happens.
    c.onNumberKey = [&ed](int n) {
        const std::optional<QUuid> caption = ed.selectedCaptionId();
        if (!caption)
            return;
        if (const std::optional<DialogueKeyword> line = KeywordChange::keywordForDigit(ed, n))
            KeywordPlacement::assignKeyword(ed, line->id, *caption);
    };
    c.onSpace = [&ed]() { ed.togglePlay(); };
    c.onTab = [&ed](bool previous) {
        if (previous)
            PlayheadNavigation::prevCaption(ed);
        else
            PlayheadNavigation::nextCaption(ed);
    };
    c.onJKL = [&ed](int direction) { ed.shuttle(direction); };
    c.onSlowMotion = [&ed](bool forward) { ed.slowMotionScrub(forward); };
    c.onSlowMotionEnd = [&ed]() { ed.stopSlowMotionScrub(); };
    // A count of ±1 steps single frames, with audio scrubbing when it is enabled. Any other count
    // is read as frames and turned into seconds: n = 10 at 25 fps seeks 0.4 s. A zero or negative
    // fps skips the seek.
    c.onArrow = [&ed](int n) {
        if (n == 1 || n == -1) {
            ed.stepFrames(n, ed.audioScrubbingEnabled());
            return;
        }
        const double fps = ed.fps();
        if (fps > 0)
            ed.seekRelative(n / fps);
    };
    c.onCmdEnter = [&ed]() { ClipNavigation::nextClip(ed); };
    // Each selection kind is checked on its own, so one Delete removes selected keywords, titles
    // and Discard ranges together.
    c.onDelete = [&ed]() {
        if (!ed.selectedKeywordIds().isEmpty())
            BlockEditing::removeSelectedKeywords(ed);
        if (!ed.selectedZusatztitelIds().isEmpty())
            TitleEditing::removeSelectedZusatztitel(ed);
        if (!ed.selectedCrewTalkRanges().isEmpty())
            DiscardEditing::removeSelectedCrewTalk(ed);
    };
    c.onZoom = [&ed](bool zoomIn) { ed.zoom(zoomIn ? zoomInStep : zoomOutStep, ed.playheadSeconds()); };
    c.onIO = [&ed](bool isIn) {
        if (isIn)
            DiscardEditing::setInPoint(ed);
        else
            DiscardEditing::setOutPoint(ed);
    };
    c.onCrewTalk = [&ed]() { DiscardEditing::toggleTitleOrDiscardAtPlayhead(ed); };
    c.onToggleSkimming = [&ed]() { ed.toggleSkimming(); };
    c.onCopy = [&ed]() { SelectionClipboard::copySelection(ed); };
    c.onPaste = [&ed]() { SelectionClipboard::pasteFromClipboard(ed); };
    c.onSelectAll = [&ed]() { SelectionClipboard::selectAllKeywords(ed); };
    // Escape clears every kind of selection and the selected edge, and closes the keyword popover,
    // the replace picker and the title quick-add.
    c.onEscape = [&ed]() {
        ed.setSelectedKeywordIds({});
        ed.setSelectedZusatztitelIds({});
        ed.setSelectedCrewTalkRanges({});
        ed.setSelectedCaptionId(std::nullopt);
        ed.setShowKeywordPopover(false);
        KeywordChange::closeKeywordReplacePicker(ed);
        ed.setShowTitleQuickAdd(false);
        ed.setSelectedEdge(std::nullopt);
    };
    // The popover opens only while the editor reports a selected keyword id; otherwise Enter does
    // nothing here.
    c.onEnter = [&ed]() {
        if (ed.selectedKeywordId())
            ed.setShowKeywordPopover(true);
    };
    // The save goes to the injected session manager when one is set, else to the shared one. The
    // status line reports either the success or the failure message.
    c.onSave = [this]() {
        SessionManager& sessions = m_sessions ? *m_sessions : SessionManager::shared();
        const bool saved = sessions.save(m_appState);
        m_appState.setStatusMessage(saved ? QStringLiteral("Session saved") : saveFailedMessage());
    };
    // With no panel hovered, the keys jump between edit points. Over the clip groups panel, or any
    // other hovered panel, they pass a step of +1 or −1 to that panel's arrow handler and do
    // nothing if the handler is unset.
    c.onEditPointJump = [&ed](bool next) {
        if (!ed.hoveredPanel) {
            if (next)
                PlayheadNavigation::jumpToNextEditPoint(ed);
            else
                PlayheadNavigation::jumpToPrevEditPoint(ed);
            return;
        }
        const int step = next ? 1 : -1;
        if (*ed.hoveredPanel == EditorState::HoveredMiniTimelinePanel::clipGroups) {
            if (ed.clipGroupsArrowHandler)
                ed.clipGroupsArrowHandler(step);
        } else if (ed.keywordPaletteArrowHandler) {
            ed.keywordPaletteArrowHandler(step);
        }
    };
    // The zoom scale is reset to 1 and the view scrolls back to 0.
    c.onZoomToFit = [&ed]() {
        ed.setZoomScale(1.0);
        ed.scrollTo(0);
    };
    c.onToggleSnapping = [&ed]() { ed.setSnappingEnabled(!ed.snappingEnabled()); };
    c.onTrimNearestEdge = [&ed]() { KeyboardTrims::trimNearestEdgeToPlayhead(ed); };
    c.onTrimStart = [&ed]() { KeyboardTrims::trimStartToPlayhead(ed); };
    c.onTrimEnd = [&ed]() { KeyboardTrims::trimEndToPlayhead(ed); };
    c.onRippleTrimStart = [&ed]() { KeyboardTrims::rippleTrimStartToPlayhead(ed); };
    c.onRippleTrimEnd = [&ed]() { KeyboardTrims::rippleTrimEndToPlayhead(ed); };
    c.onSelectBlockAtPlayhead = [&ed]() { SelectionClipboard::selectBlockAtPlayhead(ed); };
    c.onNextKeywordEdge = [&ed]() { PlayheadNavigation::jumpToNextKeywordEdge(ed); };
    c.onPreviousKeywordEdge = [&ed]() { PlayheadNavigation::jumpToPrevKeywordEdge(ed); };
    c.onInsertMissingKeyword = [&ed]() { KeywordPlacement::insertMissingKeywordAtPlayhead(ed); };
    c.onQuickAddKeyword = [&ed]() { KeywordPlacement::quickAddNextKeywordAtPlayhead(ed); };
    c.onReplaceKeywordWithNext = [&ed]() { KeywordChange::replaceSelectedKeywordWithNext(ed); };
    c.onReplaceKeywordWithPrevious = [&ed]() { KeywordChange::replaceSelectedKeywordWithPrevious(ed); };
    // The popup is placed at the playhead's x in pixels, 20 points above the lane, before it is
    // shown. For example, a playhead at 3 s with 50 px/s gives x = 150.
    c.onOpenTitleQuickAdd = [this, &ed]() {
        popupPosition = QPointF(ed.playheadSeconds() * pixelsPerSecond(), -20);
        ed.setShowTitleQuickAdd(true);
    };
    c.onDeleteTitleAtPlayhead = [&ed]() { TitleEditing::deleteTitleAtPlayheadExtendingPrevious(ed); };
    c.onDeleteKeywordAtPlayhead = [&ed]() { BlockEditing::deleteKeywordAtPlayheadExtendingPrevious(ed); };
    c.onTitleEdgeJump = [&ed](bool next) {
        if (next)
            PlayheadNavigation::jumpToNextTitleEdge(ed);
        else
            PlayheadNavigation::jumpToPrevTitleEdge(ed);
    };
    c.onClipJump = [&ed](bool next) {
        if (next)
            ClipNavigation::nextClip(ed);
        else
            ClipNavigation::prevClip(ed);
    };
    c.onToggleGroupDone = [&ed]() { EditGate::toggleCurrentGroupDone(ed); };
    c.onSplitBlockAtPlayhead = [&ed]() { BlockEditing::splitBlockAtPlayhead(ed); };
    // The position is set first, the same way as for the title quick-add, so the picker opens at
    // the playhead.
    c.onOpenKeywordReplacePicker = [this, &ed]() {
        popupPosition = QPointF(ed.playheadSeconds() * pixelsPerSecond(), -20);
        KeywordChange::openKeywordReplacePickerAtPlayhead(ed);
    };
    return c;
}
