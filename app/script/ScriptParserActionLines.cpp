// Telling stage directions from speech inside a dialogue block, and cleaning the joined text.
#include "script/ScriptParser.h"

#include "script/ScriptParserSupport.h"

#include "core/Log.h"
#include "core/UserDefaults.h"

using namespace ScriptParserSupport;

namespace {

// Decoded as UTF-8 because the tables hold umlauts such as "läuft".
QSet<QString> wordSet(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

QStringList wordList(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

// Word lists for the action tests. The verbs are mostly third-person forms, and the openings carry
// their trailing space so that "Die " does not match "Dieser".
struct WordTables {
    QSet<QString> actionVerbs = wordSet({
        "geht", "kommt", "steht", "sitzt", "liegt", "läuft", "rennt", "nimmt", "gibt", "legt", "stellt",
        "hält", "hebt", "senkt", "sieht", "schaut", "blickt", "starrt", "guckt", "öffnet", "schließt",
        "dreht", "wendet", "zuckt", "zögert", "nickt", "schüttelt", "lächelt", "grinst", "greift",
        "fasst", "packt", "zieht", "schiebt", "drückt", "springt", "hüpft", "stolpert", "fällt",
        "rutscht", "deutet", "zeigt", "winkt", "bedeutet", "küsst", "umarmt", "berührt", "streichelt",
        "ruft", "schreit", "flüstert", "murmelt", "seufzt", "atmet", "hustet", "schluckt", "trinkt",
        "isst", "kaut", "schlürft", "betritt", "verlässt", "folgt", "begleitet", "wuchtet", "wuchten",
        "richtet", "wirkt", "scheint", "erscheint", "reagiert",
    });
    // Modal verbs count after a name in an action line ("ANNA will gehen") but not as trailing
    // actions.
    QSet<QString> intentVerbsForActionLine = wordSet({ "will", "kann", "muss", "soll", "darf", "möchte" });
    // Only in trailing sentences: "und" lets "ANNA und BEN gehen." be cut from the end of
    // dialogue.
    QSet<QString> trailingOnlyActionVerbs = wordSet({ "sehen", "und" });
    // Words ending in t that are not verbs, looked up in lower case by
    // isThirdPersonActionVerbForm.
    QSet<QString> nonActionTokensEndingInT = wordSet({
        "hast", "bist", "wart", "seid", "nicht", "jetzt", "erst", "fast", "sonst", "halt", "sofort",
        "meist", "zuerst", "vielleicht", "überhaupt", "bestimmt", "direkt", "echt", "zumindest",
        "zuletzt", "damit", "somit", "womit", "seit", "statt", "anstatt", "samt", "insgesamt", "laut",
        "leicht", "recht", "schlecht", "kalt", "nett", "hart", "weit", "spät", "bereit", "kaputt",
        "satt", "bunt", "zart", "gesamt",
    });
    // QSet's + forms the union of both sets.
    QSet<QString> actionLineVerbs = actionVerbs + intentVerbsForActionLine;
    QSet<QString> trailingActionVerbs = actionVerbs + trailingOnlyActionVerbs;

    QStringList articleOpenings = wordList({ "Der ", "Die ", "Ein ", "Eine ", "Einem ", "Einer ", "Eines " });
    QStringList articleLineVerbs = wordList({
        "sehen", "schaut", "blickt", "geht", "kommt", "steht", "nimmt", "legt", "hebt", "steckt", "wirft",
        "eilen", "streiten", "stürmt", "steigt", "öffnet", "baut", "schlendert", "starrt", "sitzt",
    });
    QStringList actionOpeners = wordList({
        "Ihr ", "Sein ", "Ihre ", "Seine ", "Vor ", "Neben ", "Hinter ", "Über ", "Unter ", "Bevor ",
        "Plötzlich ", "Langsam ", "Schnell ", "Beide ", "Niemand ", "Vom ", "Zum ", "Zur ",
        "Betretenes ", "Stille.", "Kurze ", "Lange ", "Zusammen ", "Draußen ", "Drinnen ", "Während ",
        "Währenddessen ", "Schnitt ", "Überblende ", "Ende ",
    });
    QStringList actionOpeningPhrases = wordList({
        "Das Publikum", "Das Zimmer", "Das Licht", "Das Telefon", "Das Handy", "Doch dann",
        "Doch plötzlich", "Doch bevor", "Dann geht", "Dann kommt", "Dann steht", "Dann sieht",
        "Dann hört", "Da kommt", "Da steht", "Da sieht", "Da hört", "Da geht",
    });
    // After "Sie ", these words mark speech in formal address ("Sie sind zu spät"); any other word
    // makes the line an action line.
    QSet<QString> speechWordsAfterSie = wordSet({
        "sind", "haben", "wollen", "können", "müssen", "sollen", "werden", "möchten", "dürfen", "kennen",
        "wissen", "brauchen", "hat", "ist", "war", "waren", "hatte", "will", "kann", "muss", "soll",
        "darf", "mag", "meinen", "glauben", "denken", "sagen", "finden", "verstehen",
    });
    // Compared against the lower-cased line, so they match speech that starts a sentence with a
    // capital.
    QStringList speechOpenings = wordList({
        "ich ", "du ", "wir ", "ihr ", "man ", "was ", "wie ", "wer ", "wo ", "wann ", "warum ", "das ",
        "mein ", "dein ",
    });
    QStringList movementPhrases = wordList({ "sehen sich an", "wendet sich", "steht auf", "setzt sich", "schüttelt den Kopf" });
    // Separable verb particles closing a sentence, such as the "an." in "sieht ihn an.".
    QStringList verbParticleEndings = wordList({
        "an.", "auf.", "ab.", "um.", "ein.", "aus.", "hin.", "her.", "zu.", "nach.", "vor.", "zurück.",
        "zusammen.", "auseinander.", "entgegen.",
    });
    // A state phrase followed by one of the stateWords marks a description, such as "sie wirken
    // völlig erschöpft".
    QStringList statePhrases = wordList({ "sie wirken", "er wirkt", "es wirkt", "sie scheinen", "er scheint", "es scheint" });
    QStringList stateWords = wordList({
        "leicht", "etwas", "sehr", "total", "komplett", "völlig", "angetrunken", "erschrocken", "überrascht",
        "verwirrt", "nervös", "unsicher", "skeptisch", "konsterniert",
    });
    QStringList framingWords = wordList({ "Schlepptau", "Hintergrund", "Vordergrund", "Zeitlupe", "Rückblende", "Flashback", "Traumsequenz" });
    QStringList sentenceSeparators = wordList({ ". ", "! ", "? " });
    QStringList exclamationMarks = wordList({ "! ", "? ", "!", "?" });
};

const WordTables& tables()
{
    // Built once on first use; every caller gets the same const tables.
    static const WordTables instance;
    return instance;
}

// Whether text begins with a verb of the set followed by one of the allowed characters, or is
// exactly such a verb.
bool beginsWithVerb(const QString& text, const QSet<QString>& verbs)
{
    // The verb must be followed by a space, period or comma, or end the text: "nickt, dann"
    // matches "nickt", "nickten" does not.
    for (const QString& verb : verbs) {
        if (!text.startsWith(verb))
            continue;
        if (text.size() == verb.size())
            return true;
        const QChar next = text[verb.size()];
        if (next == u' ' || next == u'.' || next == u',')
            return true;
    }
    return false;
}

bool beginsWithAny(const QString& text, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

bool endsWithAny(const QString& text, const QStringList& suffixes)
{
    for (const QString& suffix : suffixes) {
        if (text.endsWith(suffix))
            return true;
    }
    return false;
}

bool containsAny(const QString& text, const QStringList& parts, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const QString& part : parts) {
        if (text.contains(part, cs))
            return true;
    }
    return false;
}

}   // namespace

const QSet<QString>& ScriptParser::actionLineVerbs()
{
    // actionVerbs plus the modals, for the test after a leading name.
    return tables().actionLineVerbs;
}

const QSet<QString>& ScriptParser::trailingActionVerbs()
{
    return tables().trailingActionVerbs;
}

bool ScriptParser::isThirdPersonActionVerbForm(const QString& token)
{
    // Accepts tokens such as "flüchtet": lower-case start, at least four characters, final t,
    // letters and marks only. "Geht" (capital), "tut" (too short) and "nicht" (excluded) are
    // rejected.
    if (!isLowercaseLetter(firstScalar(token)))
        return false;
    if (characterCount(token) < 4 || !token.endsWith(QLatin1Char('t')))
        return false;
    if (!allScalars(token, [](char32_t c) { return isLetterOrMark(c); }))
        return false;
    return !tables().nonActionTokensEndingInT.contains(token.toLower());
}

bool ScriptParser::isAllCapsCharacterName(const QString& text)
{
    // Counts capitals and fails on any lower-case letter; other characters are ignored, so "3
    // MÄNNER" passes and "A." fails with one capital.
    int upper = 0;
    const bool noLower = allScalars(text, [&upper](char32_t c) {
        if (isLowercaseLetter(c))
            return false;
        if (isUppercaseLetter(c))
            ++upper;
        return true;
    });
    return noLower && upper >= 2;
}

QString ScriptParser::leadingToken(const QString& text)
{
    // Cuts at the first white space or . , ! ? ; : so "nickt, dann" gives "nickt", and text
    // starting with a space gives the empty string.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace() || c == u'.' || c == u',' || c == u'!' || c == u'?' || c == u';' || c == u':')
            return text.left(i);
    }
    return text;
}

bool ScriptParser::isActionLine(const QString& line, const QSet<QString>& knownCharacters)
{
    const WordTables& t = tables();
    const QString lower = line.toLower();

    // 1. A known name leads, followed by an action verb.
    for (const QString& name : knownCharacters) {
        // Each name is tried whole and word by word, each followed by a space or a genitive "s ":
        // for "DR WEBER", lines starting "Weber nimmt" or "Webers Blick" are checked.
        QStringList forms { name.toLower() };
        for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            forms.append(word.toLower());
        for (const QString& form : forms) {
            for (const QString& prefix : { form + QLatin1Char(' '), form + QStringLiteral("s ") }) {
                if (!lower.startsWith(prefix))
                    continue;
                const int prefixLength = characterCount(prefix);
                // The text after the prefix keeps its original case for the token test below.
                const QString after = dropCharacters(line, prefixLength);
                if (beginsWithVerb(after.toLower(), t.actionLineVerbs))
                    return true;
                // A capitalised name with an unlisted verb: "ANNA flüchtet." passes because its
                // first four characters are all caps and "flüchtet" is a t-form; "Anna flüchtet."
                // does not.
                if (isAllCapsCharacterName(firstCharacters(line, characterCount(form)))
                    && isThirdPersonActionVerbForm(leadingToken(after)))
                    return true;
            }
        }
    }
    // 2. An article opening decides on its own.
    if (beginsWithAny(line, t.articleOpenings))
        return characterCount(line) >= 50 && containsAny(lower, t.articleLineVerbs);
    // 3., 4. Openers and opening phrases.
    if (beginsWithAny(line, t.actionOpeners) || beginsWithAny(line, t.actionOpeningPhrases))
        return true;
    // 5. "Sie " followed by a word that does not mark speech.
    if (line.startsWith(QStringLiteral("Sie "))) {
        // The first word after "Sie ", cut at a space, period or comma: "Sie nimmt das Glas."
        // gives "nimmt", an action; "Sie sind spät." gives "sind", speech.
        QString word = line.mid(4);
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] == u' ' || word[i] == u'.' || word[i] == u',') {
                word.truncate(i);
                break;
            }
        }
        if (!t.speechWordsAfterSie.contains(word.toLower()))
            return true;
    }
    // 6. "Auch " followed by a known name.
    if (line.startsWith(QStringLiteral("Auch "))) {
        const QString rest = line.mid(5);
        for (const QString& name : knownCharacters) {
            if (name.isEmpty())
                continue;
            // Names are compared in title case, so for "ANNA" the line must start "Auch Anna ".
            const QString capitalised = firstCharacters(name, 1).toUpper() + dropCharacters(name, 1).toLower();
            if (rest.startsWith(capitalised + QLatin1Char(' ')))
                return true;
        }
    }
    // 7. A long narrative sentence with a movement phrase.
    if (line.endsWith(QLatin1Char('.')) && characterCount(line) >= 61) {
        // Only long narrative sentences get here; a speech-like opening rules out action,
        // otherwise a movement phrase decides.
        if (beginsWithAny(lower, t.speechOpenings))
            return false;
        return containsAny(lower, t.movementPhrases, Qt::CaseInsensitive);
    }
    return false;
}

bool ScriptParser::isOrphanedActionFragment(const QString& line)
{
    // A short lower-case sentence ending in a particle, such as "dreht sich um.", left over from a
    // wrapped action line.
    if (characterCount(line) > 30 || !isLowercaseLetter(firstScalar(line)) || !line.endsWith(QLatin1Char('.')))
        return false;
    return endsWithAny(line.toLower(), tables().verbParticleEndings);
}

bool ScriptParser::isEmbeddedActionDescription(const QString& line, const QSet<QString>&)
{
    const WordTables& t = tables();
    const QString lower = line.toLower();
    for (const QString& phrase : t.statePhrases) {
        // The phrase must open the line or a sentence after ". "; the state word is then read
        // after the first occurrence of the phrase.
        if (!lower.startsWith(phrase) && !lower.contains(QStringLiteral(". ") + phrase))
            continue;
        const qsizetype at = lower.indexOf(phrase);
        const QString after = trimWhiteSpace(lower.mid(at + phrase.size()));
        if (beginsWithAny(after, t.stateWords))
            return true;
    }
    // Framing words are matched case-sensitively on the original line, so "im Hintergrund" counts.
    return containsAny(line, t.framingWords);
}

QString ScriptParser::removeTrailingActionDescriptions(const QString& text, const QSet<QString>& knownCharacters)
{
    const WordTables& t = tables();

    // 1. An action sentence after a sentence end.
    for (const QString& separator : t.sentenceSeparators) {
        // Separators are tried in order and each one's occurrences left to right; the first
        // sentence that opens with a known name and an action cuts the dialogue there.
        int examined = 0;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(separator, from);
            if (at < 0)
                break;
            // At most 1000 occurrences are examined per separator.
            if (examined >= 1000) {
                klogWarning(QStringLiteral("ScriptParser"), QStringLiteral("Search loop limit reached"));
                break;
            }
            ++examined;
            from = at + 1;
            const QString after = trimWhiteSpace(text.mid(at + separator.size()));
            const QString afterLower = after.toLower();
            for (const QString& name : knownCharacters) {
                const QString nameLower = name.toLower();
                if (!afterLower.startsWith(nameLower + QLatin1Char(' ')) && !afterLower.startsWith(nameLower + QStringLiteral("s ")))
                    continue;
                const int nameLength = characterCount(name);
                // Dropping the name plus one character removes either the following space or the
                // genitive s, so both "ANNA geht" and "Annas Blick" leave the words after the
                // name.
                const QString rest = trimWhiteSpace(dropCharacters(after, nameLength + 1));
                bool action = false;
                const QString restLower = rest.toLower();
                for (const QString& verb : t.trailingActionVerbs) {
                    // Plain prefix test, without the word-boundary check of beginsWithVerb.
                    if (restLower.startsWith(verb)) {
                        action = true;
                        break;
                    }
                }
                if (!action)
                    action = isAllCapsCharacterName(firstCharacters(after, nameLength))
                        && isThirdPersonActionVerbForm(leadingToken(rest));
                // Worked: "Komm her! ANNA geht zur Tür." with ANNA known: after "! " the text
                // starts "anna " and then "geht", so "Komm her!" is returned.
                if (action)
                    return trimWhiteSpace(text.left(at + separator.size()));
            }
        }
    }
    // 2. A verb-particle fragment after an exclamation or a question.
    for (const QString& mark : t.exclamationMarks) {
        // Only the last occurrence of each mark is checked; "! " is tried before "?", and the
        // first mark that qualifies wins.
        const qsizetype at = text.lastIndexOf(mark);
        if (at < 0)
            continue;
        const QString after = trimWhiteSpace(text.mid(at + mark.size()));
        if (!isLowercaseLetter(firstScalar(after)))
            continue;
        // For instance "Raus! dreht sich um." gives "Raus!": the fragment after the last "! "
        // starts lower-case, ends in a particle and is under 31 characters.
        if (endsWithAny(after.toLower(), t.verbParticleEndings) && characterCount(after) < 31) {
            const QString kept = text.left(at + mark.size());
            // A two-character mark leaves its space at the end of kept, which the trim removes.
            return mark.size() == 2 ? trimWhiteSpace(kept) : kept;
        }
    }
    // 3. A page number caught at the end.
    thread_local const QRegularExpression pageNumber = regex(QStringLiteral("\\s+\\d+\\.?$"));
    // Reached only when nothing was cut above: "Bis morgen. 42." becomes "Bis morgen.".
    const QRegularExpressionMatch match = pageNumber.match(text);
    if (match.hasMatch())
        return trimWhiteSpace(text.left(match.capturedStart()));
    return text;
}

QString ScriptParser::cleanDialogue(const QString& text, const QSet<QString>& knownCharacters, bool trimDialogue)
{
    // A revision mark is a colour name, "Rev.", a bracketed part and optional digits and dot; it
    // is removed with the white space around it, before white space is collapsed.
    thread_local const QRegularExpression revision = regex(QStringLiteral(
        "\\s*(Yellow|Blue|Pink|Green|White|Buff|Goldenrod|Cherry|Salmon|Tan)\\s+Rev\\.\\s*\\([^)]+\\)\\s*\\d*\\.?"));
    thread_local const QRegularExpression whiteSpace = regex(QStringLiteral("\\s+"));
    QString result = text;
    result.replace(revision, QString());
    result.replace(whiteSpace, QStringLiteral(" "));
    // Without trimming, a single leading or trailing space can remain after collapsing.
    if (trimDialogue)
        result = trimWhiteSpace(result);
    // With no known names the trailing-action pass, page-number cut included, is skipped.
    if (!knownCharacters.isEmpty())
        result = removeTrailingActionDescriptions(result, knownCharacters);
    return result;
}

QString ScriptParser::cleanDialogue(const QString& text, const QSet<QString>& knownCharacters) const
{
    // The setting is read on every call, so a changed value applies to the next parse.
    return cleanDialogue(text, knownCharacters, UserDefaults::shared().boolValue(QStringLiteral("trimDialogue"), true));
}
