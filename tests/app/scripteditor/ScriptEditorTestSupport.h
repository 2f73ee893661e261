#pragma once
// Small builders for the block editor's tests: lines of given scenes and texts, and readings of
// a store as comparable texts.
#include "scripteditor/ScriptDocumentStore.h"

#include <QStringList>

namespace scriptEditorTest {

inline DialogueKeyword line(const QString& character, const QString& dialogue,
                            std::optional<QString> scene = QStringLiteral("1"), const QString& suffix = {})
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = std::move(scene);
    k.suffix = suffix;
    return k;
}

// "label dialogue" per line of the document, in order.
inline QStringList labelled(const ScriptDocumentStore& store)
{
    QStringList out;
    for (const DialogueKeyword& k : store.keywords())
        out << store.displayNumber(k.id) + QLatin1Char(' ') + k.dialogue;
    return out;
}

inline QStringList dialogues(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out << k.dialogue;
    return out;
}

}
