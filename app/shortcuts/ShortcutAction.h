#pragma once
// The closed vocabulary of the timeline editor's rebindable keyboard commands: 47 actions with a
// stable identifier (the case name, stored in the bindings and export files), an English label,
// a category for the shortcut editor and one default binding. Cases iterate in table order.
#include "shortcuts/Shortcut.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

enum class ShortcutAction {
    playPause,
    stepBackFrame,
    stepForwardFrame,
    stepBackSecond,
    stepForwardSecond,
    previousClip,
    nextClip,
    previousEditPoint,
    nextEditPoint,
    previousKeywordEdge,
    nextKeywordEdge,
    nextCaption,
    previousCaption,
    setInPoint,
    setOutPoint,
    openKeywordPopup,
    confirmClip,
    removeSelectedKeyword,
    deselectAll,
    openTitleQuickAdd,
    deleteTitleAtPlayheadExtendingPrevious,
    deleteKeywordAtPlayheadExtendingPrevious,
    openKeywordReplacePicker,
    selectBlockAtPlayhead,
    zoomIn,
    zoomOut,
    zoomToFit,
    toggleSnapping,
    toggleDiscardAtPlayhead,
    toggleSkimming,
    copyKeywords,
    pasteKeywords,
    selectAllKeywords,
    saveSession,
    nextTitleEdge,
    previousTitleEdge,
    trimNearestEdgeToPlayhead,
    trimStart,
    trimEnd,
    rippleTrimStart,
    rippleTrimEnd,
    insertMissingKeywordAtPlayhead,
    quickAddKeywordAtPlayhead,
    replaceKeywordWithNext,
    replaceKeywordWithPrevious,
    toggleCurrentGroupDone,
    splitBlockAtPlayhead,
};

enum class ShortcutCategory { playbackTransport, marking, zoomView, editingSession };

namespace ShortcutActions {
// Every action in table order.
const QList<ShortcutAction>& allCases();
QString rawValue(ShortcutAction action);
// Nothing for an identifier this version does not know.
std::optional<ShortcutAction> fromRawValue(const QString& raw);
QString label(ShortcutAction action);
ShortcutCategory category(ShortcutAction action);
// One default per action, pairwise distinct.
const QMap<ShortcutAction, Shortcut>& defaultBindings();

const QList<ShortcutCategory>& allCategories();
// "Playback & Transport", "Marking", "Zoom & View", "Editing & Session".
QString categoryTitle(ShortcutCategory category);
std::optional<ShortcutCategory> categoryFromTitle(const QString& title);
}
