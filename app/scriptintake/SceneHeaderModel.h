#pragma once
// The rules of a scene header of the classic script list, apart from its widgets: the speakers
// the add-line popover offers, the shown starting number, applying a typed start, and where and
// how a line added to the scene goes in.
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppState;

namespace SceneHeaderModel {

// The distinct speakers of the lines whose scene equals the key, sorted by code point.
QStringList existingCharacters(const QList<DialogueKeyword>& lines, const QString& scene);
// "%03d" of the start (1000 in full).
QString startText(qint64 start);
// "(N lines)", no singular form.
QString countText(qsizetype count);

inline const QString notWholeNumberMessage = QStringLiteral("Enter a whole number.");
inline const QString belowOneMessage = QStringLiteral("The starting number has to be 1 or higher.");
inline const QString tooLargeMessage = QStringLiteral("The starting number is too large.");

// Applies a typed start to the scene: the message to show when refused, none when applied.
std::optional<QString> applyRenumber(AppState& appState, const QString& scene, const QString& text);

struct AddLinePlan {
    qsizetype index = 0;  // one past the scene's last line in list order, else the end
    DialogueKeyword line; // hand-added, active, authored, provisional number
};
AddLinePlan planAddLine(const QList<DialogueKeyword>& lines, const QString& scene, const QString& character,
                        const QString& dialogue);
// One undo step, the line inserted at its place, all lines renumbered. Returns the new line's id.
QUuid addLine(AppState& appState, const QString& scene, const QString& character, const QString& dialogue);

}
