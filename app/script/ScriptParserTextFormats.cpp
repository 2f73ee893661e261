// Pasted script text: numbered lists ("12 ANNA Where were you?"), speaker-colon lists
// ("Anna: Where were you?") and, failing both, the screenplay grammar.
#include "script/ScriptParser.h"

#include "script/ScriptParserSupport.h"
#include "matching/TextSimilarity.h"

#include "core/Log.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <limits>

using namespace ScriptParserSupport;

namespace {

// A number of ASCII decimal digits as a 64-bit integer; none on overflow or other digits.
std::optional<qint64> readInteger(const QString& digits)
{
    // An empty capture yields no number, so the caller falls back to its own count.
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        // Only 0-9 pass; a sign or any other character is rejected before conversion, so
        // toLongLong never sees it.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // ok is false when the digits exceed qint64, such as a twenty-digit run, which also yields no
    // number.
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 successor(qint64 number)
{
    // The largest number has no successor; the count then stays at it.
    return number == std::numeric_limits<qint64>::max() ? number : number + 1;
}

DialogueKeyword authoredLine(qint64 number, const QString& speaker, const QString& dialogue)
{
    // Every parsed line starts without scene, selected, not manually added and with authored
    // provenance; fields not set here keep DialogueKeyword's defaults.
    DialogueKeyword line;
    line.number = number;
    line.character = speaker;
    line.dialogue = dialogue;
    line.sceneNumber.reset();
    line.isSelected = true;
    line.isManuallyAdded = false;
    line.provenance = ScriptProvenance::authored();
    return line;
}

}   // namespace

QList<DialogueKeyword> ScriptParser::parseScriptText(const QString& text) const
{
    printStdout(QStringLiteral("[ScriptParser] parseScriptText: Processing %1 characters").arg(characterCount(text)));
    // A list format decides for the whole text only when list lines are its main content (at
    // least half of the non-empty lines). A screenplay's title page ("Author: ...", "Draft date:
    // ...") or a numbered slug line ("12 INT. KITCHEN - DAY") must not turn a screenplay into a
    // list of a few stray lines.
    int nonEmptyLines = 0;
    // Detection tests each trimmed line on its own. The whole text is parsed again below only when
    // list lines win.
    int listLines = 0;
    for (const QString& raw : splitLines(text)) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty())
            continue;
        ++nonEmptyLines;
        if (!parseNumberedFormat(line).isEmpty() || !parseColonFormat(line).isEmpty())
            ++listLines;
    }
    // With 3 list lines among 6 non-empty ones, 6 >= 6 and the text is a list; with 2 of 6, 4 < 6
    // and it is read as a screenplay. An empty text has no list lines and goes to the screenplay
    // parser.
    const bool listText = listLines > 0 && 2 * listLines >= nonEmptyLines;
    if (listLines > 0)
        printStdout(QStringLiteral("[ScriptParser] %1 of %2 non-empty lines fit a numbered or colon list%3")
                        .arg(listLines)
                        .arg(nonEmptyLines)
                        .arg(listText ? QString() : QStringLiteral(": too few for a list, reading the text as a screenplay")));
    if (listText) {
        // The numbered form is tried first and wins whenever it yields at least one line, even
        // when most list lines were colon lines.
        const QList<DialogueKeyword> numbered = parseNumberedFormat(text);
        if (!numbered.isEmpty()) {
            printStdout(QStringLiteral("[ScriptParser] Detected Numbered Format with %1 keywords").arg(numbered.size()));
            return numbered;
        }
        const QList<DialogueKeyword> colon = parseColonFormat(text);
        if (!colon.isEmpty()) {
            printStdout(QStringLiteral("[ScriptParser] Detected Colon Format with %1 keywords").arg(colon.size()));
            return colon;
        }
    }
    // Reached both for non-list text and when neither whole-text parse returned a line.
    printStdout(QStringLiteral("[ScriptParser] Falling back to parseScreenplay for consistency with PDF parsing"));
    return parseScreenplay(text);
}

QList<DialogueKeyword> ScriptParser::parseNumberedFormat(const QString& text) const
{
    // thread_local compiles the pattern once per thread, so no compiled expression is shared
    // between threads.
    thread_local const QRegularExpression pattern =
        regex(QStringLiteral("^(\\d+)\\s+([A-ZÄÖÜ][A-ZÄÖÜ\\.\\s-]+?)\\s+(.+)$"));
    QList<DialogueKeyword> result;
    for (const QString& raw : splitLines(text)) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        const QString speaker = trimBlanks(match.captured(2));
        const QString dialogue = trimBlanks(match.captured(3));
        // A number too large for qint64 falls back to the line's 1-based position among the
        // matches so far.
        const qint64 number = readInteger(match.captured(1)).value_or(static_cast<qint64>(result.size()) + 1);
        result.append(authoredLine(number, speaker, dialogue));
    }
    return result;
}

QList<DialogueKeyword> ScriptParser::parseColonFormat(const QString& text) const
{
    thread_local const QRegularExpression numberedDot =
        regex(QStringLiteral("^(\\d+)[\\.\\)]\\s*([A-ZÄÖÜ][A-ZÄÖÜa-zäöüß\\.\\s-]*?):\\s*(.+)$"));
    thread_local const QRegularExpression numberedSpace =
        regex(QStringLiteral("^(\\d+)\\s+([A-ZÄÖÜ][A-ZÄÖÜa-zäöüß\\.\\s-]*?):\\s*(.+)$"));
    thread_local const QRegularExpression plain =
        regex(QStringLiteral("^([A-ZÄÖÜ][A-ZÄÖÜa-zäöüß\\.\\s-]*?):\\s*(.+)$"));

    QList<DialogueKeyword> result;
    // The number given to a colon line without its own number; it continues from the last number
    // seen, numbered or counted.
    qint64 counter = 1;
    for (const QString& raw : splitLines(text)) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty())
            continue;
        bool produced = false;
        // The dot or parenthesis form ("3. Anna: Hi", "3) Anna: Hi") is tried before the space
        // form ("3 Anna: Hi"). A match with an empty part falls through to the next pattern.
        for (const QRegularExpression* pattern : { &numberedDot, &numberedSpace }) {
            if (!pattern->isValid())
                continue;
            const QRegularExpressionMatch match = pattern->match(line);
            if (!match.hasMatch())
                continue;
            const QString speaker = trimBlanks(match.captured(2)).toUpper();
            const QString dialogue = trimBlanks(match.captured(3));
            const qint64 number = readInteger(match.captured(1)).value_or(counter);
            if (speaker.isEmpty() || dialogue.isEmpty())
                continue;
            result.append(authoredLine(number, speaker, dialogue));
            // After "7. ANNA: Hi", a following plain "BEN: Yes" gets 8.
            counter = successor(number);
            produced = true;
            break;
        }
        // The unnumbered "Anna: Hi" form is tried only when neither numbered form produced a line.
        if (produced || !plain.isValid())
            continue;
        const QRegularExpressionMatch match = plain.match(line);
        if (!match.hasMatch())
            continue;
        // The speaker is upper-cased here, unlike the numbered format, which keeps the captured
        // text. The speaker class has no colon, so "Anna: Time: now" gives ANNA and "Time: now".
        const QString speaker = trimBlanks(match.captured(1)).toUpper();
        const QString dialogue = trimBlanks(match.captured(2));
        if (speaker.isEmpty() || dialogue.isEmpty())
            continue;
        result.append(authoredLine(counter, speaker, dialogue));
        counter = successor(counter);
    }
    return result;
}

bool ScriptParser::naturalLess(const QString& a, const QString& b)
{
    // Built once per thread; numeric mode sorts "2" before "10", and case is ignored.
    thread_local QCollator collator = [] {
        QCollator c { QLocale(QLocale::English, QLocale::UnitedStates) };
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    if (order != 0)
        return order < 0;
    // The collator calls "12a" and "12A" equal; comparing code units then orders them, which keeps
    // the ordering strict for std::sort.
    return a < b;
}

QStringList ScriptParser::extractSceneNumbersFromText(const QString& text) const
{
    thread_local const QRegularExpression bothMargins =
        regex(QStringLiteral("^[A-Z]{0,2}\\d[\\dA-Z]{0,3}\\s+[A-Z]{0,2}\\d[\\dA-Z]{0,3}$"), true);
    thread_local const QRegularExpression bareNumber = regex(QStringLiteral("^\\d{1,4}[A-Z]?$"), true);
    thread_local const QRegularExpression headings[] = {
        regex(QStringLiteral("^(\\d+[A-Z]?)\\.\\s*(INT|EXT|INNEN|AUSSEN)"), true),
        regex(QStringLiteral("^SCENE\\s+(\\d+[A-Z]?)"), true),
        regex(QStringLiteral("^SZENE\\s+(\\d+[A-Z]?)"), true),
        regex(QStringLiteral("^(\\d+[A-Z]?)\\s+(INT|EXT|INNEN|AUSSEN)"), true),
    };

    const QStringList lines = splitLines(text);
    QSet<QString> scenes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimBlanks(lines[i]);
        if (line.isEmpty())
            continue;
        // A scene number printed at both margins, such as "12A 12A"; the token left of the first
        // space is kept.
        if (bothMargins.match(line).hasMatch()) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            scenes.insert(TextSimilarity::normalizeSceneId(space < 0 ? line : line.left(space)));
        } else if (bareNumber.match(line).hasMatch() && precedesSceneHeading(i + 1, lines)) {
            scenes.insert(TextSimilarity::normalizeSceneId(line));
        }
        // Only the first heading pattern that matches adds an id. A line may add through both the
        // margin check and a heading; the set keeps one of each normalized id.
        for (const QRegularExpression& heading : headings) {
            const QRegularExpressionMatch match = heading.match(line);
            if (match.hasMatch()) {
                scenes.insert(TextSimilarity::normalizeSceneId(match.captured(1)));
                break;
            }
        }
    }
    // QSet has no order, so the ids are sorted naturally, for example 2 before 10.
    QStringList result(scenes.cbegin(), scenes.cend());
    std::sort(result.begin(), result.end(), naturalLess);
    return result;
}
