/*
 * Builds the authored fixture lines and the block-editor stores the script harnesses start from,
 * and supplies small lookups and projections that tests compare against expected lists. The
 * lookups scan lines in order and return the first match, or nullopt when none matches.
 */
#include "selfchecks/script/ScriptFixtures.h"

#include "selfchecks/HarnessText.h"

namespace ScriptFixtures {

// Only these five fields are set, so every other field of the line keeps the default
// DialogueKeyword gives it. A nullopt scene makes a line without a scene key.
DialogueKeyword line(qint64 number, const QString& speaker, const std::optional<QString>& scene, const QString& dialogue)
{
    DialogueKeyword k;
    k.number = number;
    k.character = speaker;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    k.provenance = ScriptProvenance::authored();
    return k;
}

std::unique_ptr<ScriptDocumentStore> store(const QList<DialogueKeyword>& lines)
{
    auto s = std::make_unique<ScriptDocumentStore>();
    s->setKeywords(lines);
    // Uses the store's own scene list after setKeywords, so the tabs and the open scene follow
    // whatever order scenes() reports.
    const QStringList scenes = s->scenes();
    s->setSelectedScenes(scenes);
    // With no lines there are no scenes, so no scene is opened rather than reading first() of an
    // empty list.
    s->setActiveScene(scenes.isEmpty() ? std::nullopt : std::optional<QString>(scenes.first()));
    return s;
}

std::optional<DialogueKeyword> withDialogue(const QList<DialogueKeyword>& lines, const QString& dialogue)
{
    for (const DialogueKeyword& k : lines) {
        if (k.dialogue == dialogue)
            return k;
    }
    return std::nullopt;
}

std::optional<DialogueKeyword> firstOfScene(const QString& scene, const QList<DialogueKeyword>& lines)
{
    for (const DialogueKeyword& k : lines) {
        // An optional scene compared with a QString is false when the optional is empty, so lines
        // without a scene never match any key.
        if (k.sceneNumber == scene)
            return k;
    }
    return std::nullopt;
}

QList<DialogueKeyword> ofScene(const QString& scene, const QList<DialogueKeyword>& lines)
{
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& k : lines) {
        if (k.sceneNumber == scene)
            out.append(k);
    }
    return out;
}

QStringList dialogues(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out.append(k.dialogue);
    return out;
}

QList<QUuid> ids(const QList<DialogueKeyword>& lines)
{
    QList<QUuid> out;
    for (const DialogueKeyword& k : lines)
        out.append(k.id);
    return out;
}

QList<qint64> numbers(const QList<DialogueKeyword>& lines)
{
    QList<qint64> out;
    for (const DialogueKeyword& k : lines)
        out.append(k.number);
    return out;
}

QStringList sceneTexts(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out.append(HarnessText::orNil(k.sceneNumber));
    return out;
}

}
