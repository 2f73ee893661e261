#pragma once
// The text and proximity rules of the matching evaluation: word sets, the title-to-line test,
// the best script line for a title, transcript text near a position and the nearest-item
// searches. Positions are signed 64-bit frame counts on one timeline; windows are inclusive and
// ties go to the element met first.
#include "evaluation/HumanTitle.h"
#include "model/Caption.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class EvaluationText {
public:
    // Lower-cased, split at spaces only, words of 4 or more characters.
    static QSet<QString> spaceWords(const QString& text);
    // Lower-cased, split at every character that is not a letter, words of minLetters or more.
    static QSet<QString> letterWords(const QString& text, int minLetters = 4);
    static int sharedCount(const QSet<QString>& a, const QSet<QString>& b);

    // Lower-cased maximal runs of letters and digits joined by one space ("Don't GO—now!" ->
    // "don t go now").
    static QString normKey(const QString& text);

    // Title text first: false when either is empty; true when one contains the other, else when
    // the space words share at least min(2, the title's space-word count).
    static bool titleMatchesKeyword(const QString& title, const QString& line);
    // The same test for a title record against a text that is already lower-cased, without the
    // empty-text check.
    static bool titleTextMatches(const HumanTitle& title, const QString& lowerText);
    // Both texts lower-cased; either contains the other, else the space words share at least
    // min(2, the reference's space-word count).
    static bool looseTextMatch(const QString& reference, const QString& other);

    // The title's comparison text: a leading "012 ANNA " dropped, lower-cased and trimmed; only
    // lower-cased when there is no such prefix.
    static QString normalizedTitleText(const QString& text);
    // The text after a leading "012 ANNA " prefix, trimmed (the text itself trimmed otherwise).
    static QString stripTitlePrefix(const QString& text);

    // The line of lines that fits the title best (most shared space words among the passing
    // lines, the earlier on ties); none when no line passes.
    static std::optional<QUuid> bestKeywordId(const QString& titleText, const QList<DialogueKeyword>& lines);
    // The caption within the window sharing most letter words (at least one) with the text.
    static std::optional<QString> bestCaptionNear(int64_t position, const QString& text, int64_t window,
                                                  const QList<Caption>& captions);
    // Whether a caption within the window shares min(2, the text's letter-word count) words.
    static bool asrHasKeywordNear(int64_t position, const QString& text, int64_t window,
                                  const QList<Caption>& captions);

    // Tabs and line feeds become spaces.
    static QString cleanTab(const QString& text);
    // The first characters of a text (no ellipsis).
    static QString prefix(const QString& text, int count) { return text.left(count); }

    // Proximity searches; ties go to the earlier element.
    static std::optional<HumanTitle> firstTitleNear(const QList<HumanTitle>& titles, int64_t position,
                                                    int64_t tolerance);
    static std::optional<HumanTitle> nearestTitle(const QList<HumanTitle>& titles, int64_t position);
    static std::optional<Caption> nearestCaption(const QList<Caption>& captions, int64_t position);
    static std::optional<int64_t> nearestPosition(const QList<int64_t>& positions, int64_t position);
    static bool matchNearAnyTitle(const MatchResult& result, const QList<HumanTitle>& titles, int64_t tolerance);
};
