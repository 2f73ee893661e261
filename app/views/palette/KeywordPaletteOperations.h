#pragma once
// What the keyword palette shows and does, without widgets: its rows (section headers, scene
// headers and lines), the arrow-key focus, and the row operations on the application state's
// lines. Every operation that changes the lines is one undo step "Edit Keywords".
#include "model/AppState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace KeywordPaletteOperations {

inline const QString customCharacterOption = QStringLiteral("Custom...");

// One entry of the palette's list, top to bottom.
struct PaletteItem {
    enum class Kind { sectionHeader, sceneHeader, line };
    Kind kind = Kind::line;
    QString text; // the header's title; empty for a line
    DialogueKeyword keyword; // the line (Kind::line)
    bool operator==(const PaletteItem&) const = default;
};

// The application state's lines whose isSelected is true, in order; and the two categories.
QList<DialogueKeyword> selectedLines(const AppState& state);
QList<DialogueKeyword> scriptKeywords(const AppState& state);
QList<DialogueKeyword> manuallyAddedKeywords(const AppState& state);

// "Unassigned" stays; any other scene key reads "Scene <key>".
QString sceneHeaderLabel(const QString& key);
// "SCRIPT" (only when both sections exist), "MANUALLY ADDED", scene headers where a section has
// two or more runs, and one entry per line.
QList<PaletteItem> paletteItems(const QList<DialogueKeyword>& script, const QList<DialogueKeyword>& manual);

// The focus after an arrow step over the rows in order (script lines, then hand-added lines):
// from nothing (or a line no longer listed) the first row; clamped at both ends. None when the
// list is empty.
std::optional<QUuid> movedFocus(const QList<DialogueKeyword>& navigation, const std::optional<QUuid>& focused,
                                int step);

// The header's add button: a hand-added "CHARACTER" / "..." line at the end; its id.
QUuid addKeyword(AppState& state);
// A script line of the anchor's scene before beforeId or after afterId; its id, none when the
// anchor is missing.
std::optional<QUuid> insertRow(AppState& state, const std::optional<QUuid>& beforeId,
                               const std::optional<QUuid>& afterId);
bool canMove(const AppState& state, const DialogueKeyword& line, int offset);
void moveWithinCategory(AppState& state, const DialogueKeyword& line, int offset);
// The reason a suffix would give the line the number and suffix of another line of its scene;
// none when it is free.
std::optional<QString> suffixCollision(const AppState& state, const QUuid& id, const QString& suffix);
// Adds the suffix unless it collides (then nothing changes and the status line shows the reason);
// true when it was added.
bool addSuffix(AppState& state, const QUuid& id, const QString& suffix);
void removeSuffix(AppState& state, const QUuid& id);
// The line, its match results and its blocks on every clip go in one undo step.
void deleteLine(AppState& state, const QUuid& id);

// The edit row's character choices: every line's character once, sorted, empty names included.
QStringList existingCharacters(const AppState& state);
// The character an edit saves: the custom name upper-cased while the custom option is chosen.
QString editedCharacter(const QString& selectedCharacter, const QString& customCharacter, bool useCustomCharacter);
// Writes character and dialogue as one undo step without renumbering; false when the line is gone.
bool saveEdit(AppState& state, const QUuid& id, const QString& character, const QString& dialogue);

}
