#pragma once
// The menu of a line's number badge: add a line above or below, merge with another line of the
// scene, add, change or remove the variant suffix, and override the number. It changes only the
// working document; for typed input it raises the document's prompt flags.
#include <QString>
#include <QUuid>
#include <functional>

class QMenu;
class ScriptDocumentStore;
struct DialogueKeyword;

namespace LineNumberContextMenu {

// Fills the menu for the line, built from the document as it is now. focusNewLine is called
// 0.1 seconds after an insertion with the new line's id.
void populate(QMenu& menu, ScriptDocumentStore& store, const QUuid& id,
              const std::function<void(const QUuid&)>& focusNewLine);

// A merge candidate's title: number, character and dialogue (trimmed, cut at 42 characters with
// "…"), the empty ones left out, joined by two spaces.
QString label(const ScriptDocumentStore& store, const DialogueKeyword& candidate);

}
