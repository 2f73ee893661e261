#pragma once
// Small builders the script harnesses share: an authored fixture line and a block-editor store
// that shows every scene of its lines as a tab.
#include "model/keywords/DialogueKeyword.h"
#include "scripteditor/ScriptDocumentStore.h"

#include <QList>
#include <memory>
#include <optional>

namespace ScriptFixtures {

// A selected, authored, unsuffixed line without override.
DialogueKeyword line(qint64 number, const QString& speaker, const std::optional<QString>& scene, const QString& dialogue);

// A store holding the lines, every scene selected as a tab, the first one open.
std::unique_ptr<ScriptDocumentStore> store(const QList<DialogueKeyword>& lines);

// The first line with the dialogue.
std::optional<DialogueKeyword> withDialogue(const QList<DialogueKeyword>& lines, const QString& dialogue);
// The first line of the scene key.
std::optional<DialogueKeyword> firstOfScene(const QString& scene, const QList<DialogueKeyword>& lines);
// The lines of the scene key, in order.
QList<DialogueKeyword> ofScene(const QString& scene, const QList<DialogueKeyword>& lines);

QStringList dialogues(const QList<DialogueKeyword>& lines);
QList<QUuid> ids(const QList<DialogueKeyword>& lines);
QList<qint64> numbers(const QList<DialogueKeyword>& lines);
// The scene key of every line, "nil" for a line without one.
QStringList sceneTexts(const QList<DialogueKeyword>& lines);

}
