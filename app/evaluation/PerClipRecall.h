#pragma once
// Per-take recall: inside each clip the editor titled, how many titles the application matched
// with an instance of the same script line within 120 frames (each instance serves one title).
#include "evaluation/HumanTitle.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QStringList>

class PerClipRecall {
public:
    struct Outcome {
        int clips = 0;
        int hits = 0;
        int entries = 0;
        int fullClips = 0;
        int goodClips = 0;
        int poorClips = 0;
        double micro = 0;    // percent
        double macro = 0;    // percent
        double median = 0;   // percent
    };

    static Outcome evaluate(const QList<HumanTitle>& titles, const QList<DialogueKeyword>& lines,
                            const QList<MatchResult>& successful);
    static QStringList reportLines(const Outcome& outcome);
    static QString detailsLine(const Outcome& outcome);
};
