#pragma once
// What the re-parse harness's sections share; ScriptReparseTests::runAll calls them in order.
#include "model/keywords/DialogueKeyword.h"
#include "selfchecks/HarnessReport.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace ScriptReparseSections {

// The (invented) first name of the user who reported the re-parse problem.
inline const QString reporter = QStringLiteral("Wiebke");
inline const QString speakerA = QStringLiteral("ANNA");
inline const QString speakerB = QStringLiteral("BERND");
inline const QString speakerC = QStringLiteral("CLARA");

// {"20,22", "25"}: the merged scene plus the scene the user adds.
const QSet<QString>& afterAddingScene25();
// The lines with no provenance (a document saved before provenance existed).
QList<DialogueKeyword> stripProvenance(QList<DialogueKeyword> lines);
// A line the user wrote: number 0, added by hand, authored.
DialogueKeyword authoredLine(const QString& character, const QString& dialogue, const std::optional<QString>& scene);
bool hasDialogue(const QList<DialogueKeyword>& lines, const QString& dialogue);
// -1 when no line has the id.
qsizetype indexOfId(const QList<DialogueKeyword>& lines, const QUuid& id);

// Sections 9 to 11: the block editor open with staged edits during a re-parse.
void stagedSection(HarnessReport& r);
void structuralSection(HarnessReport& r);
void rebaseSection(HarnessReport& r);

}
