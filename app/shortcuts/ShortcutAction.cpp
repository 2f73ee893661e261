/*
 * Holds one table of every action with its stored name, English label, settings category and
 * default binding, and derives the per-action lookups from it. Per-action lookups index the table
 * by the action's integer value, while allCases, fromRawValue and defaultBindings each build a
 * container from the table once, on first call, and keep it. The category functions stand apart
 * from the table: a fixed list of four categories and their titles, which categoryFromTitle maps
 * back by comparing titles.
 */
#include "shortcuts/ShortcutAction.h"

#include <QHash>

namespace {

// One row per action. The row order is the order allCases reports, and because info indexes by
// position it must match the enum's values.
struct ActionInfo {
    ShortcutAction action;
    // The name used by rawValue, fromRawValue and rebind identities; it is decoded as Latin-1.
    const char* rawValue;
    // Decoded as UTF-8 by label, which lets labels hold the em dashes seen in the ripple trim
    // rows.
    const char* label;
    ShortcutCategory category;
    // A modifier value of 5 is Command with Option, 6 is Shift with Option and 3 is Command with
    // Shift, by the bits in Shortcut::ModifierSet.
    Shortcut defaultBinding;
};

// Modifier values: 1 Command, 2 Shift, 4 Option.
const QList<ActionInfo>& table()
{
    // Function-local static, built on the first call and shared by every later one. Some keys
    // carry more than one default through modifiers: "return" opens the keyword popup bare and
    // confirms the clip with Command, and "delete" serves three actions with 0, 4 and 6. zoomIn
    // and zoomOut default to "plus" and "minus", the names zoomAliasKey checks, so the zoom alias
    // keeps working until they are rebound elsewhere.
    static const QList<ActionInfo> rows {
        { ShortcutAction::playPause, "playPause", "Play / Pause", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("space"), 0) },
        { ShortcutAction::stepBackFrame, "stepBackFrame", "Step back 1 frame", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowLeft"), 0) },
        { ShortcutAction::stepForwardFrame, "stepForwardFrame", "Step forward 1 frame", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowRight"), 0) },
        { ShortcutAction::stepBackSecond, "stepBackSecond", "Step back 1 second", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowLeft"), 2) },
        { ShortcutAction::stepForwardSecond, "stepForwardSecond", "Step forward 1 second", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowRight"), 2) },
        { ShortcutAction::previousClip, "previousClip", "Previous clip", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowLeft"), 4) },
        { ShortcutAction::nextClip, "nextClip", "Next clip", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowRight"), 4) },
        { ShortcutAction::previousEditPoint, "previousEditPoint", "Jump to previous edit point", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowUp"), 0) },
        { ShortcutAction::nextEditPoint, "nextEditPoint", "Jump to next edit point", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowDown"), 0) },
        { ShortcutAction::previousKeywordEdge, "previousKeywordEdge", "Jump to previous keyword-to-keyword edge", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowUp"), 4) },
        { ShortcutAction::nextKeywordEdge, "nextKeywordEdge", "Jump to next keyword-to-keyword edge", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("arrowDown"), 4) },
        { ShortcutAction::nextCaption, "nextCaption", "Jump to next caption", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("tab"), 0) },
        { ShortcutAction::previousCaption, "previousCaption", "Jump to previous caption", ShortcutCategory::playbackTransport, Shortcut(QStringLiteral("tab"), 2) },
        { ShortcutAction::setInPoint, "setInPoint", "Set in-point", ShortcutCategory::marking, Shortcut(QStringLiteral("i"), 0) },
        { ShortcutAction::setOutPoint, "setOutPoint", "Set out-point", ShortcutCategory::marking, Shortcut(QStringLiteral("o"), 0) },
        { ShortcutAction::openKeywordPopup, "openKeywordPopup", "Open keyword popup", ShortcutCategory::marking, Shortcut(QStringLiteral("return"), 0) },
        { ShortcutAction::confirmClip, "confirmClip", "Confirm clip", ShortcutCategory::marking, Shortcut(QStringLiteral("return"), 1) },
        { ShortcutAction::removeSelectedKeyword, "removeSelectedKeyword", "Remove selected keyword", ShortcutCategory::marking, Shortcut(QStringLiteral("delete"), 0) },
        { ShortcutAction::deselectAll, "deselectAll", "Deselect all", ShortcutCategory::marking, Shortcut(QStringLiteral("escape"), 0) },
        { ShortcutAction::openTitleQuickAdd, "openTitleQuickAdd", "Insert existing Additional Title at playhead", ShortcutCategory::marking, Shortcut(QStringLiteral("t"), 0) },
        { ShortcutAction::deleteTitleAtPlayheadExtendingPrevious, "deleteTitleAtPlayheadExtendingPrevious", "Delete Additional Title at playhead (previous title fills the gap)", ShortcutCategory::marking, Shortcut(QStringLiteral("delete"), 6) },
        { ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious, "deleteKeywordAtPlayheadExtendingPrevious", "Delete keyword at playhead (previous keyword fills the gap)", ShortcutCategory::marking, Shortcut(QStringLiteral("delete"), 4) },
        { ShortcutAction::openKeywordReplacePicker, "openKeywordReplacePicker", "Replace keyword at playhead (opens the picker)", ShortcutCategory::marking, Shortcut(QStringLiteral("r"), 0) },
        { ShortcutAction::selectBlockAtPlayhead, "selectBlockAtPlayhead", "Select/deselect the block under the playhead", ShortcutCategory::marking, Shortcut(QStringLiteral("a"), 5) },
        { ShortcutAction::zoomIn, "zoomIn", "Zoom in", ShortcutCategory::zoomView, Shortcut(QStringLiteral("plus"), 0) },
        { ShortcutAction::zoomOut, "zoomOut", "Zoom out", ShortcutCategory::zoomView, Shortcut(QStringLiteral("minus"), 0) },
        { ShortcutAction::zoomToFit, "zoomToFit", "Zoom to fit", ShortcutCategory::zoomView, Shortcut(QStringLiteral("z"), 2) },
        { ShortcutAction::toggleSnapping, "toggleSnapping", "Toggle magnetic snapping", ShortcutCategory::zoomView, Shortcut(QStringLiteral("n"), 0) },
        { ShortcutAction::toggleDiscardAtPlayhead, "toggleDiscardAtPlayhead", "Toggle Discard at the playhead (or select/deselect a title there)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("c"), 0) },
        { ShortcutAction::toggleSkimming, "toggleSkimming", "Toggle skimming", ShortcutCategory::editingSession, Shortcut(QStringLiteral("s"), 0) },
        { ShortcutAction::copyKeywords, "copyKeywords", "Copy keywords", ShortcutCategory::editingSession, Shortcut(QStringLiteral("c"), 1) },
        { ShortcutAction::pasteKeywords, "pasteKeywords", "Paste keywords", ShortcutCategory::editingSession, Shortcut(QStringLiteral("v"), 1) },
        { ShortcutAction::selectAllKeywords, "selectAllKeywords", "Select all keywords", ShortcutCategory::editingSession, Shortcut(QStringLiteral("a"), 1) },
        { ShortcutAction::saveSession, "saveSession", "Save session", ShortcutCategory::editingSession, Shortcut(QStringLiteral("s"), 1) },
        { ShortcutAction::nextTitleEdge, "nextTitleEdge", "Jump to next keyword/title edge", ShortcutCategory::editingSession, Shortcut(QStringLiteral("."), 1) },
        { ShortcutAction::previousTitleEdge, "previousTitleEdge", "Jump to previous keyword/title edge", ShortcutCategory::editingSession, Shortcut(QStringLiteral(","), 3) },
        { ShortcutAction::trimNearestEdgeToPlayhead, "trimNearestEdgeToPlayhead", "Trim nearest edge to playhead", ShortcutCategory::editingSession, Shortcut(QStringLiteral("x"), 2) },
        { ShortcutAction::trimStart, "trimStart", "Trim Start (to playhead)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("["), 4) },
        { ShortcutAction::trimEnd, "trimEnd", "Trim End (to playhead)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("]"), 4) },
        { ShortcutAction::rippleTrimStart, "rippleTrimStart", "Ripple Trim Start (to playhead — everything in front moves with it)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("i"), 6) },
        { ShortcutAction::rippleTrimEnd, "rippleTrimEnd", "Ripple Trim End (to playhead — everything behind moves with it)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("o"), 6) },
        { ShortcutAction::insertMissingKeywordAtPlayhead, "insertMissingKeywordAtPlayhead", "Insert missing keyword at playhead", ShortcutCategory::editingSession, Shortcut(QStringLiteral("g"), 1) },
        { ShortcutAction::quickAddKeywordAtPlayhead, "quickAddKeywordAtPlayhead", "Add new keyword at playhead (next number)", ShortcutCategory::editingSession, Shortcut(QStringLiteral("g"), 3) },
        { ShortcutAction::replaceKeywordWithNext, "replaceKeywordWithNext", "Replace with next existing keyword", ShortcutCategory::editingSession, Shortcut(QStringLiteral("r"), 1) },
        { ShortcutAction::replaceKeywordWithPrevious, "replaceKeywordWithPrevious", "Replace with previous existing keyword", ShortcutCategory::editingSession, Shortcut(QStringLiteral("r"), 5) },
        { ShortcutAction::toggleCurrentGroupDone, "toggleCurrentGroupDone", "Mark current clip group as Done", ShortcutCategory::editingSession, Shortcut(QStringLiteral("d"), 1) },
        { ShortcutAction::splitBlockAtPlayhead, "splitBlockAtPlayhead", "Split block at playhead", ShortcutCategory::editingSession, Shortcut(QStringLiteral("b"), 1) },
    };
    return rows;
}

// Every per-action accessor below goes through here.
const ActionInfo& info(ShortcutAction action)
{
    // Requires the action's value to be a valid row index, and the row found there is the right
    // one only while the table keeps enum order.
    return table().at(static_cast<qsizetype>(action));
}

}

namespace ShortcutActions {

const QList<ShortcutAction>& allCases()
{
    // Built once from the table in row order, so a row added to the table appears here with no
    // other change.
    static const QList<ShortcutAction> cases = [] {
        QList<ShortcutAction> list;
        for (const ActionInfo& row : table())
            list.append(row.action);
        return list;
    }();
    return cases;
}

// Returns the stored name, e.g. "playPause" for ShortcutAction::playPause.
QString rawValue(ShortcutAction action)
{
    return QString::fromLatin1(info(action).rawValue);
}

// Inverse of rawValue: fromRawValue(rawValue(a)) gives a for each action while the names are
// distinct.
std::optional<ShortcutAction> fromRawValue(const QString& raw)
{
    // Name-to-action map built once; should two rows share a name, insert keeps the later row.
    static const QHash<QString, ShortcutAction> byName = [] {
        QHash<QString, ShortcutAction> map;
        for (const ActionInfo& row : table())
            map.insert(QString::fromLatin1(row.rawValue), row.action);
        return map;
    }();
    // Matching is exact and case-sensitive, so "PlayPause" gives nothing.
    const auto it = byName.constFind(raw);
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}

QString label(ShortcutAction action)
{
    return QString::fromUtf8(info(action).label);
}

ShortcutCategory category(ShortcutAction action)
{
    return info(action).category;
}

const QMap<ShortcutAction, Shortcut>& defaultBindings()
{
    // Built once; as a QMap it iterates in the enum's value order, and a row added to the table
    // gains its default here.
    static const QMap<ShortcutAction, Shortcut> bindings = [] {
        QMap<ShortcutAction, Shortcut> map;
        for (const ActionInfo& row : table())
            map.insert(row.action, row.defaultBinding);
        return map;
    }();
    return bindings;
}

const QList<ShortcutCategory>& allCategories()
{
    // Fixed order of the four categories; categoryFromTitle searches only this list, so a category
    // left out here could never be found by title.
    static const QList<ShortcutCategory> categories { ShortcutCategory::playbackTransport, ShortcutCategory::marking,
                                                      ShortcutCategory::zoomView, ShortcutCategory::editingSession };
    return categories;
}

// The titles are shown text and also the values categoryFromTitle reads back, so renaming a title
// changes what that function accepts.
QString categoryTitle(ShortcutCategory category)
{
    switch (category) {
    case ShortcutCategory::playbackTransport:
        return QStringLiteral("Playback & Transport");
    case ShortcutCategory::marking:
        return QStringLiteral("Marking");
    case ShortcutCategory::zoomView:
        return QStringLiteral("Zoom & View");
    case ShortcutCategory::editingSession:
        return QStringLiteral("Editing & Session");
    }
    // Reached only for a value outside the four enumerators, and gives an empty title.
    return {};
}

std::optional<ShortcutCategory> categoryFromTitle(const QString& title)
{
    // Compares against each rendered title, so "Marking" gives the marking category while
    // "marking" or an unknown title gives nothing.
    for (ShortcutCategory category : allCategories()) {
        if (categoryTitle(category) == title)
            return category;
    }
    return std::nullopt;
}

}
