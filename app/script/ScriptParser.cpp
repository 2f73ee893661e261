/*
 * Turns plain screenplay text into numbered dialogue lines in two passes over the same split and
 * trimmed lines. The first pass gathers every line that passes the character-name test into
 * KnownNames. The second pass walks the lines and tracks a pending scene number and the current
 * scene. On each line whose extracted name matches a known name, ignoring case, it hands the
 * following lines to collectBlock, which gathers speech until a cue, a heading, an action line or
 * an unbridged double blank ends it. The gathered pieces are joined, cleaned against the known
 * names and numbered within the current scene, while the static line, heading, page-number and
 * name helpers hold no state and serve both passes.
 */
#include "script/ScriptParser.h"

#include "script/ScriptParserSupport.h"
#include "matching/TextSimilarity.h"

#include "core/Log.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

using namespace ScriptParserSupport;

// The per-line name-test messages are many; they go to a debug category that is off by default
// (QT_LOGGING_RULES="kestrune.scriptparser.debug=true" shows them).
Q_LOGGING_CATEGORY(scriptParserDebug, "kestrune.scriptparser.debug", QtWarningMsg)

namespace {

// Caps on the outer line loop, on one dialogue block's loop and on the parenthetical stripping in
// extractCharacterName; reaching one logs a warning and keeps the work done so far.
constexpr int outerLoopLimit = 10000;
constexpr int innerLoopLimit = 10000;
constexpr int parentheticalLoopLimit = 1000;

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    // LF, vertical tab, form feed and CR (0x0A to 0x0D), next line, line separator and paragraph
    // separator; each counts as a break of its own.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c)
{
    // Tab plus every Unicode space separator (category Zs, such as U+0020 and U+00A0); newline
    // characters are not in Zs, so they are never blank.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

}   // namespace

// ---------------------------------------------------------------------------------------------

ParserError::ParserError(Kind kind, QString reason)
    : std::runtime_error("Could not open PDF file"), m_kind(kind), m_reason(std::move(reason))
{
}

QString ParserError::errorDescription() const
{
    // Only invalidPDF exists, so the switch covers every enumerator; the empty string is reached
    // only for a value outside the enum.
    switch (m_kind) {
    case Kind::invalidPDF: return QStringLiteral("Could not open PDF file");
    }
    return QString();
}

const ScriptParser& ScriptParser::shared()
{
    // Built on first use; a function-local static is initialised once even when several threads
    // call at the same time.
    static const ScriptParser instance;
    return instance;
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

QStringList ScriptParser::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // A text ending in a newline yields a final empty line, and empty text yields one empty line
    // rather than none.
    lines.append(text.mid(start));
    return lines;
}

QString ScriptParser::trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    // Nothing to trim: the argument is returned as it is.
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

// ---------------------------------------------------------------------------------------------
// Headings, page numbers, names
// ---------------------------------------------------------------------------------------------

std::optional<QString> ScriptParser::matchSceneHeading(const QString& line)
{
    static const QStringList slugPrefixes = {
        QStringLiteral("INNEN"), QStringLiteral("AUSSEN"), QStringLiteral("INT."),
        QStringLiteral("EXT."),  QStringLiteral("INT/"),   QStringLiteral("I/E"),
    };
    thread_local const QRegularExpression bothMargins =
        regex(QStringLiteral("^[A-Z]{0,2}\\d[\\dA-Z]{0,3}\\s+[A-Z]{0,2}\\d[\\dA-Z]{0,3}$"), true);
    thread_local const QRegularExpression bareNumber = regex(QStringLiteral("^\\d{1,4}[A-Z]?$"), true);

    const QString trimmed = trimBlanks(line);
    for (const QString& prefix : slugPrefixes) {
        // A slug prefix decides at once, whatever follows: "INT. HAUS - TAG" and "INNEN BÜRO" both
        // give "SCENE".
        if (trimmed.startsWith(prefix))
            return QStringLiteral("SCENE");
    }
    QString cleaned = trimmed;
    cleaned.remove(QLatin1Char('*'));
    cleaned = trimBlanks(cleaned);
    if (cleaned.isEmpty())
        return std::nullopt;
    // Scene number printed in both margins, such as "12A 12A": the first space-separated piece of
    // the line is normalised.
    if (bothMargins.match(cleaned).hasMatch()) {
        const QStringList pieces = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return TextSimilarity::normalizeSceneId(pieces.isEmpty() ? trimmed : pieces.first());
    }
    // A lone scene number of up to four digits and one optional letter, such as "105B"; "12345" or
    // "12." do not match.
    if (bareNumber.match(cleaned).hasMatch())
        return TextSimilarity::normalizeSceneId(cleaned);
    return std::nullopt;
}

bool ScriptParser::isPageNumber(const QString& line)
{
    thread_local const QRegularExpression pattern = regex(QStringLiteral("^\\d+\\.?$"));
    const QString trimmed = trimBlanks(line);
    // Digits with an optional final dot, such as "23" or "23."; an empty or blank line is not a
    // page number.
    return !trimmed.isEmpty() && pattern.match(trimmed).hasMatch();
}

bool ScriptParser::precedesSceneHeading(qsizetype start, const QStringList& lines)
{
    // Looks at lines start to start+4, clamping a negative start to 0. Only the first non-empty
    // line decides, and only a slug counts, not a scene-number line.
    const qsizetype end = std::min<qsizetype>(lines.size(), start + 5);
    for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i) {
        const QString trimmed = trimBlanks(lines[i]);
        if (trimmed.isEmpty())
            continue;
        const std::optional<QString> heading = matchSceneHeading(trimmed);
        return heading && *heading == QStringLiteral("SCENE");
    }
    return false;
}

QString ScriptParser::extractCharacterName(const QString& line)
{
    thread_local const QRegularExpression trailingGroup = regex(QStringLiteral("\\s*[\\(\\[].*?[\\)\\]]\\s*$"));
    QString name = trimBlanks(line);
    int cuts = 0;
    while (true) {
        // Strips bracketed groups at the end until none is left: "ANNA (V.O.)" becomes "ANNA",
        // "BEN [OFF]" becomes "BEN".
        const QRegularExpressionMatch match = trailingGroup.match(name);
        if (!match.hasMatch())
            break;
        if (cuts >= parentheticalLoopLimit) {
            klogWarning(QStringLiteral("ScriptParser"), QStringLiteral("Parenthetical loop limit reached"));
            break;
        }
        name = name.left(match.capturedStart());
        ++cuts;
    }
    // An opening " (" left without its closing bracket is cut when an extension follows, so "ANNA
    // (CONT'D" becomes "ANNA"; other unclosed text stays.
    const qsizetype open = name.indexOf(QStringLiteral(" ("));
    if (open >= 0) {
        const QString after = name.mid(open + 2).toUpper();
        if (after.startsWith(QStringLiteral("V.O")) || after.startsWith(QStringLiteral("O.S"))
            || after.startsWith(QStringLiteral("CONT")) || after.startsWith(QStringLiteral("MORE")))
            name = name.left(open);
    }
    return trimBlanks(name);
}

bool ScriptParser::isPotentialCharacterName(const QString& line)
{
    static const QStringList excluded = {
        QStringLiteral("INT"), QStringLiteral("EXT"), QStringLiteral("INNEN"), QStringLiteral("AUSSEN"),
        QStringLiteral("NACHT"), QStringLiteral("TAG"), QStringLiteral("FADE"), QStringLiteral("CUT"),
        QStringLiteral("DISSOLVE"), QStringLiteral("CONTINUED"), QStringLiteral("MORE"),
        QStringLiteral("THE END"), QStringLiteral("ENDE"), QStringLiteral("WEITER"),
        QStringLiteral("ERZÄHLER"), QStringLiteral("ERZAEHLER"), QStringLiteral("NARRATOR"),
        QStringLiteral("OMITTED"),
    };
    const QString trimmed = trimBlanks(line);
    // Slug and scene-number lines are never names, which also keeps a line like "12A" out.
    if (matchSceneHeading(trimmed))
        return false;
    const QString name = extractCharacterName(trimmed);
    if (name.isEmpty())
        return false;
    // Upper-case letters, spaces, the umlaut capitals, digits and . - / , are allowed, so "DR.
    // MÜLLER-WEISS" passes and "Anna" fails.
    const bool allCaps = allScalars(name, [](char32_t c) {
        return isUppercaseLetter(c) || QChar::isSpace(c) || c == U'Ä' || c == U'Ö' || c == U'Ü' || c == U'.'
            || c == U'-' || c == U'/' || c == U',' || QChar::category(c) == QChar::Number_DecimalDigit;
    });
    const int length = characterCount(name);
    if (!allCaps) {
        // Only short failures are logged, which keeps most dialogue lines out of the debug output.
        if (length < 21)
            qCDebug(scriptParserDebug).noquote()
                << QStringLiteral("[ScriptParser] isPotentialCharacterName: '%1' failed isAllCaps check").arg(name);
        return false;
    }
    // At least one letter or mark is needed, so "12 - 3" is rejected even though it passed the
    // character test.
    if (allScalars(name, [](char32_t c) { return !isLetterOrMark(c); }))
        return false;
    if (length < 2 || length > 30)
        return false;
    // A word matches exactly or as the first word before a space or slash: "CUT TO:" and "INT/EXT"
    // are excluded, "TAGESSCHAU" is not.
    for (const QString& word : excluded) {
        if (name == word || name.startsWith(word + QLatin1Char(' ')) || name.startsWith(word + QLatin1Char('/')))
            return false;
    }
    const QString lower = name.toLower();
    // Joint cues such as "ANNA UND BEN" or "ANNA & BEN" are not single names.
    if (lower.contains(QStringLiteral(" und ")) || lower.contains(QStringLiteral(" & ")))
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// parseScreenplay
// ---------------------------------------------------------------------------------------------

namespace {

// The known names, looked up exactly (inside a block) or after upper-casing (cue detection).
class KnownNames {
public:
    // For each upper-case form, m_byUpper keeps the spelling that sorts first by UTF-16 code
    // units, so insertion order does not matter: "Anna" and "ANNA" both leave "ANNA" as the
    // spelling for "ANNA".
    void insert(const QString& name)
    {
        m_names.insert(name);
        const QString upper = name.toUpper();
        auto existing = m_byUpper.find(upper);
        if (existing == m_byUpper.end() || name < *existing)
            m_byUpper.insert(upper, name);
    }
    bool containsExactly(const QString& name) const { return m_names.contains(name); }
    std::optional<QString> matchIgnoringCase(const QString& name) const
    {
        const auto found = m_byUpper.constFind(name.toUpper());
        if (found == m_byUpper.constEnd())
            return std::nullopt;
        return *found;
    }
    const QSet<QString>& names() const { return m_names; }

private:
    QSet<QString> m_names;
    QHash<QString, QString> m_byUpper;
};

// Counts only ASCII spaces at the start of the raw line; a leading tab ends the count.
int leadingSpaceCount(const QString& line)
{
    int count = 0;
    while (count < line.size() && line[count] == u' ')
        ++count;
    return count;
}

}   // namespace

QList<DialogueKeyword> ScriptParser::parseScreenplay(const QString& text) const
{
    const QStringList lines = splitLines(text);
    QStringList trimmedLines;
    trimmedLines.reserve(lines.size());
    for (const QString& line : lines)
        trimmedLines.append(trimBlanks(line));
    printStdout(QStringLiteral("[ScriptParser] parseScreenplay: Processing %1 lines").arg(lines.size()));

    // First pass: every line that could be a cue contributes its name.
    KnownNames known;
    // Collecting every name before any block is read lets the second pass recognise a speaker at
    // its first cue and lets the action-line tests refer to names that appear later.
    for (const QString& trimmed : trimmedLines) {
        if (trimmed.isEmpty() || !isPotentialCharacterName(trimmed))
            continue;
        const QString name = extractCharacterName(trimmed);
        if (!name.isEmpty())
            known.insert(name);
    }
    // Sorted copy only for the progress message, since the set has no order.
    QStringList sortedNames(known.names().cbegin(), known.names().cend());
    std::sort(sortedNames.begin(), sortedNames.end());
    printStdout(QStringLiteral("[ScriptParser] Found %1 potential character names: %2")
                    .arg(sortedNames.size())
                    .arg(quotedList(sortedNames)));

    // Second pass: classify lines.
    QList<DialogueKeyword> result;
    // pendingScene holds the last scene-number line seen; a following slug promotes it to
    // currentScene and restarts the counter at 1.
    std::optional<QString> currentScene;
    std::optional<QString> pendingScene;
    qint64 counter = 1;
    qsizetype position = 0;
    int iterations = 0;
    const qsizetype count = lines.size();

    // Collects the dialogue block that starts at `start`; returns where the second pass resumes.
    const auto collectBlock = [&](qsizetype start, QStringList& pieces) -> qsizetype {
        // actionRun marks an action line met before any speech; previousBlank tracks a single
        // blank line, which the block tolerates.
        bool actionRun = false;
        bool previousBlank = false;
        int blockIterations = 0;
        qsizetype q = start;
        while (q < count) {
            if (blockIterations >= innerLoopLimit) {
                klogWarning(QStringLiteral("ScriptParser"), QStringLiteral("Inner dialogue loop limit reached"));
                return q;
            }
            ++blockIterations;
            const QString& t = trimmedLines[q];
            if (t.isEmpty()) {
                // One blank line only ends an action run; the block goes on.
                if (!previousBlank) {
                    previousBlank = true;
                    actionRun = false;
                    ++q;
                    continue;
                }
                // The second empty line in a row: the block goes on only when an indented
                // continuation follows within five lines.
                qsizetype next = -1;
                for (qsizetype i = q + 1; i <= q + 5 && i < count; ++i) {
                    if (trimmedLines[i].isEmpty() || isPageNumber(trimmedLines[i]))
                        continue;
                    next = i;
                    break;
                }
                // No continuation within reach, or it is indented fewer than 10 spaces in the raw
                // line: the block ends and the second blank is consumed.
                if (next < 0 || leadingSpaceCount(lines[next]) < 10)
                    return q + 1;
                const QString& tn = trimmedLines[next];
                // An indented cue, heading or known name starts something new, not more speech.
                if (isPotentialCharacterName(tn) || matchSceneHeading(tn)
                    || known.matchIgnoringCase(extractCharacterName(tn)))
                    return q + 1;
                // Jumps over the blanks and page numbers straight to the continuation.
                q = next;
                previousBlank = false;
                actionRun = false;
                continue;
            }
            previousBlank = false;
            // A page number is dropped unless a slug follows within five lines; then it is a scene
            // number, and the heading test below ends the block.
            if (isPageNumber(t) && !precedesSceneHeading(q + 1, lines)) {
                ++q;
                continue;
            }
            // Parentheticals like "(lacht)" are stage hints and are skipped.
            if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
                ++q;
                continue;
            }
            // A cue of a collected name ends the block at that line, so the outer loop starts the
            // next speaker there.
            if (isPotentialCharacterName(t) && known.containsExactly(extractCharacterName(t)))
                return q;
            if (matchSceneHeading(t))
                return q;
            // An action line after speech ends the block; before speech it is skipped and starts
            // an action run.
            if (isActionLine(t, known.names())) {
                if (!pieces.isEmpty())
                    return q;
                actionRun = true;
                ++q;
                continue;
            }
            // While an action run lasts and nothing is collected yet, following lines count as its
            // continuation and are skipped.
            if (actionRun && pieces.isEmpty()) {
                ++q;
                continue;
            }
            // Short particle fragments and state or framing descriptions are dropped but do not
            // end the block.
            if (isOrphanedActionFragment(t) || isEmbeddedActionDescription(t, known.names())) {
                actionRun = false;
                ++q;
                continue;
            }
            pieces.append(t);
            actionRun = false;
            ++q;
        }
        return q;
    };

    while (position < count) {
        if (iterations >= outerLoopLimit) {
            klogWarning(QStringLiteral("ScriptParser"), QStringLiteral("Outer loop limit reached"));
            return result;
        }
        ++iterations;
        const QString& t = trimmedLines[position];
        if (t.isEmpty()) {
            ++position;
            continue;
        }
        // A page number with a slug within five lines falls through as a scene number: "23" then
        // "INT. BÜRO" makes the normalised "23" pending.
        if (isPageNumber(t) && !precedesSceneHeading(position + 1, lines)) {
            ++position;
            continue;
        }
        if (const std::optional<QString> heading = matchSceneHeading(t)) {
            // A slug with no pending number leaves the current scene and the counter running on.
            if (*heading == QStringLiteral("SCENE")) {
                if (pendingScene) {
                    currentScene = pendingScene;
                    counter = 1;
                    pendingScene.reset();
                }
            } else {
                // A scene-number line replaces any earlier pending number that no slug has
                // followed yet.
                pendingScene = heading;
            }
            ++position;
            continue;
        }
        // Case is ignored here, so "Anna" on a line of its own is a cue when "ANNA" was collected;
        // the stored spelling becomes the speaker.
        const std::optional<QString> speaker = known.matchIgnoringCase(extractCharacterName(t));
        if (!speaker) {
            ++position;
            continue;
        }
        // A cue on the last line has no block to read.
        if (position + 1 >= count) {
            ++position;
            continue;
        }
        QStringList pieces;
        // position moves to where the block ended; if it ended at a cue or heading, the loop reads
        // that line next.
        position = collectBlock(position + 1, pieces);
        // A cue without speech produces no line and uses no number.
        if (pieces.isEmpty())
            continue;
        const QString dialogue = cleanDialogue(pieces.join(QLatin1Char(' ')), known.names());
        if (dialogue.isEmpty())
            continue;
        DialogueKeyword line;
        line.number = counter;
        line.character = *speaker;
        line.dialogue = dialogue;
        line.sceneNumber = currentScene;
        line.isSelected = true;
        line.isManuallyAdded = false;
        // The anchor index is zero-based within the scene: the third line of scene 12 gets number
        // 3 and anchor index 2.
        line.provenance = ScriptProvenance::script(
            ScriptOrigin { ScriptAnchor { currentScene, counter - 1 }, *speaker, dialogue, {} });
        result.append(line);
        ++counter;
    }
    return result;
}
