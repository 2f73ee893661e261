#pragma once
// Separates crew talk and noise (set calls, slate calls, stray one- or two-word fragments) from
// dialogue in transcribed captions. A pure text test on each caption; it knows no script.
#include "model/Caption.h"

#include <QList>
#include <QSet>
#include <QString>

class NonDialogueFilter {
public:
    struct Split {
        QList<Caption> dialogue;
        QList<Caption> nonDialogue;
    };

    // Every caption lands in exactly one list; both keep the input order.
    static Split filter(const QList<Caption>& captions);
    // True when the caption is taken for crew talk or noise.
    static bool isLikelyNonDialogue(const Caption& caption);

    // Crew words that a short fragment may consist of: "self", "set", "sed", "sit", "action",
    // "cut", "ready".
    static const QSet<QString>& suspiciousShortWords();
    // The set-call phrases, lower-case with their umlauts, in the order they are tested.
    static const QStringList& setCallPhrases();

    NonDialogueFilter() = delete;
};
