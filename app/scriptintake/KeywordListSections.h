#pragma once
// What the classic script list shows, apart from its widgets: one section per scene group with
// its numbered lines (hand-added lines are listed apart and do not count in their scene), the
// section of hand-added lines, and the floating merge buttons' counts. Computed once per build
// of the list and shared by all rows.
#include "model/keywords/DialogueKeyword.h"
#include "scriptintake/ScriptParsingScreen.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace KeywordListSections {

struct SceneSection {
    QString scene;
    qsizetype count = 0;        // numbered lines of the group
    bool isFirstScene = false;  // the key equals the first group's key
    bool showsPlaceholder = false; // the group has no line at all
    QList<QUuid> rowIds;        // the numbered lines, in list order
    bool operator==(const SceneSection&) const = default;
};

struct Sections {
    QList<SceneSection> scenes;
    QList<QUuid> manualIds; // the hand-added lines of the whole list, in list order
    bool operator==(const Sections&) const = default;
};

Sections build(const QList<ScriptParsingScreen::SceneGroup>& groups, const QList<DialogueKeyword>& lines);

// "(1 line)", "(4 lines)".
QString manualCountText(qsizetype count);
// The floating buttons are shown from two selected ids on (ids of deleted lines count).
bool showsFloatingMergeButtons(const QSet<QUuid>& selection);
// The distinct scene keys of the existing selected lines (lines without a scene skipped).
qsizetype selectedSceneCount(const QList<DialogueKeyword>& lines, const QSet<QUuid>& selection);
// "Merge 3 lines", "Merge 2 Scenes".
QString mergeLinesText(qsizetype count);
QString mergeScenesText(qsizetype count);
// The numbered or the hand-added lines' position of the line in its category (0 when absent).
qsizetype categoryIndex(const QList<DialogueKeyword>& category, const QUuid& id);

}
