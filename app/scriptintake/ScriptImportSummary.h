#pragma once
// The texts of the import sheet: where the document came from, what importing each scene does,
// the notes under the list and the summary of the choice.
#include "sessions/ScriptTransfer.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <optional>

namespace ScriptImportSummary {

// "From "Day 1" — 12 lines, exported <date and time>."
QString originLine(const ScriptTransferDocument& document, const QLocale& locale = QLocale());
// "Add 3 lines — this session has no scene 20 yet." or "Replace this session's 2 lines with 3
// imported ones. 3 matches and 5 timeline placements for those lines are dropped."
QString describe(const ScriptTransfer::SceneOutcome& outcome);
// "Untouched in this session: 12, 14" (absent when none).
std::optional<QString> untouchedNote(const ScriptTransfer::ImportPlan& plan);
// "2 lines in the export have no scene and can't be transferred — …" (absent when none).
std::optional<QString> untransferableNote(const ScriptTransfer::ImportPlan& plan);
// "Nothing selected." or "7 lines from 2 scenes. Undo with Ctrl+Z."
QString summary(const std::optional<ScriptTransfer::ImportPlan>& plan, const QSet<QString>& selected);
// The scenes ticked when the sheet opens.
QSet<QString> defaultSelection(const ScriptTransfer::ImportPlan& plan);

}
