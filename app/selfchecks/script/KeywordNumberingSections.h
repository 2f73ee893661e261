#pragma once
// The sections of the keyword-numbering harness and what they share; KeywordNumberingTests::runAll
// calls them in order.
#include "model/AppState.h"
#include "model/keywords/DialogueKeyword.h"
#include "selfchecks/HarnessReport.h"

#include "editor/EditorState.h"
#include "selfchecks/editor/CountingUndoManager.h"

#include <QString>
#include <memory>
#include <optional>

namespace KeywordNumberingSections {

inline const QString speakerA = QStringLiteral("MARTA");
inline const QString speakerB = QStringLiteral("OSKAR");
inline const QString speakerC = QStringLiteral("IRMA");
inline const QString speakerD = QStringLiteral("PAUL");
inline const QString speakerE = QStringLiteral("GRETA");

// The first line of the state with the dialogue.
std::optional<DialogueKeyword> line(const QString& dialogue, const AppState& state);
// The classic-list number of a line, "?" when the list has none.
QString classicNumber(const AppState& state, const QUuid& id);
// The stored display number of the state's line with the dialogue, "?" when missing.
QString storedNumber(const QString& dialogue, const AppState& state);
// The stored number of the state's line with the dialogue, absent when missing.
std::optional<qint64> numberOf(const QString& dialogue, const AppState& state);

// A timeline editor bound to its own state (the editor is dropped first). The undo manager, when
// there is one, is a child of the state.
struct EditorFixture {
    std::unique_ptr<AppState> state;
    std::unique_ptr<EditorState> editor;
    CountingUndoManager* undo = nullptr;
};
// A new state holding goldenScript(), with a counting undo manager when asked, and an editor on
// it whose debounced session save does nothing; the editor holds the clips but loads none.
EditorFixture goldenEditor(const QList<SyncClipData>& clips, bool withUndo);
// goldenEditor on the one clip "10-1-1 Cam A" of scene "10", with undo; in the start regime scene
// "10" starts at 26. The state's active editor is the editor and the clip is loaded.
EditorFixture gapEditor(bool offset);
// A block of the line, high confidence, not user-corrected, no gap fill.
EditorKeyword block(const DialogueKeyword& line, double start, double end);
// The editor's blocks sorted by start (ties keep their order).
QList<EditorKeyword> byStart(const QList<EditorKeyword>& blocks);

void sectionA(HarnessReport& r);
void sectionB(HarnessReport& r);
void sectionC(HarnessReport& r);
void sectionD(HarnessReport& r);
void sectionE(HarnessReport& r);
void sectionF(HarnessReport& r);
void sectionG(HarnessReport& r);
void sectionI(HarnessReport& r);
void sectionIb(HarnessReport& r);
void sectionJ(HarnessReport& r);
// Section K runs its fifth and sixth checks around check K22, which the entry performs itself.
void sectionKFirstFive(HarnessReport& r);
void checkK22(HarnessReport& r);
void sectionKRest(HarnessReport& r);
void sectionH(HarnessReport& r);

}
