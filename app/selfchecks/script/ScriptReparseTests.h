#pragma once
// "--run-reparse-test": a re-parse of the screenplay keeps the user's work — merges, corrected
// texts, deactivated lines, variant suffixes, hand-written lines, combines and splits, timeline
// placements — through the parse anchors, also while the block editor holds unapplied edits.
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QSet>

class ScriptReparseTests {
public:
    static bool runAll();

    // The fixture screenplay: scenes 20 (A, B, A), 22 (B, A) and 25 (C, A).
    static QString screenplay();
    // A fresh parse of the screenplay (new ids every call).
    static QList<DialogueKeyword> parse();
    // The document before the re-parse: scenes 20 and 22 merged into "20,22", the first line's
    // dialogue corrected by hand.
    static QList<DialogueKeyword> testersDocument();
    // The script page's re-parse: restrict a fresh parse to the selection (merges from the
    // document), then reconcile it with the document.
    static QList<DialogueKeyword> reparse(const QList<DialogueKeyword>& document, const QSet<QString>& selecting);
    // The corrected wording of the first line.
    static QString correctedWording();
};
