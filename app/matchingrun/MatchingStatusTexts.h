#pragma once
// The status-bar texts of matching runs and single-line re-matches.
#include "matching/CaptionMatcher.h"
#include "model/keywords/DialogueKeyword.h"

#include <QString>
#include <optional>

struct MatchingStatusTexts {
    // What the language-model stages of a run came to, for the end text.
    enum class LanguageModelOutcome {
        none,               // no stage ran
        ran,                // at least one stage ran, none failed: " + LLM"
        verificationFailed,
        gapFillingFailed,
        bothFailed,
    };

    // "Lexical" for lexical mode, "Per Clip" otherwise.
    static QString modeWord(MatchingMode mode);
    // "Matching 6 keywords to captions on "A" using Per Clip mode... (4 keywords deactivated)".
    static QString start(qsizetype activeCount, qsizetype lineCount, const std::optional<QString>& clipName,
                         MatchingMode mode);
    // "Matched 3/5 keywords (7 total instances) using Per Clip + LLM mode", or with the failure
    // named after the mode ("... using Per Clip mode (LLM verification failed)").
    static QString endWholeSession(qsizetype matched, qsizetype resultCount, qsizetype instances, MatchingMode mode,
                                   LanguageModelOutcome outcome);
    // "Re-matched "A": 3 keywords (4 instances) — every other clip left untouched".
    static QString endClip(const QString& clipName, qsizetype matched, qsizetype instances);
    static QString noActiveKeywords();
    static QString clipNotInImport(const QString& clipName);
    static QString verifying();
    static QString gapFilling(qsizetype missing);

    // "012A is a manual variant — not auto-matched".
    static QString manualVariant(const DialogueKeyword& line);
    // "Re-matching line #7 NURSE…".
    static QString rematching(const DialogueKeyword& line);
    // "Re-matched line #7 NURSE." or "Re-matched line #7 NURSE — no match found.".
    static QString rematched(const DialogueKeyword& line, bool found);
};
