/*
 * Sorts transcribed captions into crew talk or dialogue by a text test alone. After lower-casing,
 * trimming and removing full stops and commas, a caption counts as noise when it is empty, when it
 * has at most five words and contains a set-call phrase, or when its one or two words are all crew
 * words or short fragments. filter applies this test to each caption and appends it to one of the
 * two lists.
 */
#include "matching/NonDialogueFilter.h"
#include "core/TextTrimming.h"

#include "matching/MatcherTunables.h"

#include "matching/TextSimilarity.h"

const QSet<QString>& NonDialogueFilter::suspiciousShortWords()
{
    static const QSet<QString> words = {
        QStringLiteral("self"), QStringLiteral("set"), QStringLiteral("sed"), QStringLiteral("sit"),
        QStringLiteral("action"), QStringLiteral("cut"), QStringLiteral("ready"),
    };
    return words;
}

const QStringList& NonDialogueFilter::setCallPhrases()
{
    static const QStringList phrases = {
        QStringLiteral("rolling"), QStringLiteral("speed"), QStringLiteral("ton ab"), QStringLiteral("ton läuft"),
        QStringLiteral("klappe"), QStringLiteral("marker"), QStringLiteral("slate"), QStringLiteral("und bitte"),
        QStringLiteral("ab anfang"), QStringLiteral("nochmal von vorne"), QStringLiteral("nochmal bitte"),
        QStringLiteral("von vorne"), QStringLiteral("nächste einstellung"), QStringLiteral("neue einstellung"),
        QStringLiteral("verzögert"), QStringLiteral("verzögern"), QStringLiteral("sekunden warten"),
        QStringLiteral("danke aus"), QStringLiteral("stopp"), QStringLiteral("abbruch"), QStringLiteral("back on"),
        QStringLiteral("that's it"), QStringLiteral("one more"), QStringLiteral("going again"),
        QStringLiteral("standby"), QStringLiteral("quiet please"),
    };
    return phrases;
}

bool NonDialogueFilter::isLikelyNonDialogue(const Caption& caption)
{
    const QString lowered = caption.text.toLower().trimmed();
    if (lowered.isEmpty())
        return true;
    QString stripped = lowered;
    stripped.remove(QLatin1Char('.'));
    stripped.remove(QLatin1Char(','));
    stripped = TextTrimming::trimSpacesAndTabs(stripped);
    const QStringList words = stripped.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Longer captions count as dialogue even when they contain a set-call phrase.
    if (words.size() > 5)
        return false;
    for (const QString& phrase : setCallPhrases()) {
        // A substring test, so "speed" also matches inside "speedy".
        if (stripped.contains(phrase))
            return true;
    }
    if (words.size() >= 3)
        return false;

    // Read on each call; when set, any word outside the crew list keeps the caption as dialogue,
    // however short it is.
    const bool keepFragments = MatcherTunables::keepFragments();
    for (const QString& word : words) {
        // Crew words never make a caption dialogue, so "cut ready" stays noise.
        if (suspiciousShortWords().contains(word))
            continue;
        if (keepFragments)
            return false;
        // Any other word of three or more characters makes the caption dialogue: "ok cut" is
        // noise, but "hallo cut" is not.
        if (TextSimilarity::characterCount(word) > 2)
            return false;
    }
    return true;
}

NonDialogueFilter::Split NonDialogueFilter::filter(const QList<Caption>& captions)
{
    Split split;
    for (const Caption& caption : captions) {
        if (isLikelyNonDialogue(caption))
            split.nonDialogue.append(caption);
        else
            split.dialogue.append(caption);
    }
    return split;
}
