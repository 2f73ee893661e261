/*
 * Builds the prompts that ask a language model whether matched captions belong to their script
 * lines, and reads the replies back. The per-keyword path sends one request per input, awaited in
 * turn: `systemPrompt` plus `verificationPrompt` go to the backend, and `resultsForReply` maps the
 * reply's lines to captions through `parseAnswerLine` and `tokenize`. The holistic path sends a
 * whole scene in one request built by `holisticPrompt`, and `holisticFlagsForReply` turns the
 * numbers in the reply into reject flags. Backend failures are logged and reported through empty
 * or keep-everything results, never rethrown. `holisticSceneVerify` temporarily changes the shared
 * client's `maxTokens` and must put it back on every exit.
 */
#include "llm/LLMVerifier.h"

#include "core/CharacterPrefix.h"
#include "llm/LLMDebugLog.h"
#include "core/Log.h"
#include "llm/OllamaClient.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {
const QString kComponent = QStringLiteral("LLMVerifier");
// Appended to every per-keyword system prompt; it asks for the "number, verdict, confidence" line
// shape that `parseAnswerLine` reads.
const QString kFormatLine = QStringLiteral("Antworte pro Zeile NUR: NUMMER JA/NEIN CONFIDENCE(0-100)");

// A token is either a number (`isNumber` true, value in `number`) or a word (`isNumber` false,
// letters in `word`); the other field keeps its default.
struct Token {
    bool isNumber = false;
    QString word;       // upper-cased letters
    qint64 number = 0;
};

// Splits a line into runs of letters and runs of digits; everything else separates. Digit runs
// that do not fit 64 bits are dropped.
QList<Token> tokenize(const QString& line)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line.at(i);
        // Only ASCII digits start a number run, so digits from other scripts fall to the separator
        // branch. For example, "3.JA,85" gives the tokens 3, JA and 85.
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype j = i;
            while (j < line.size() && line.at(j).isDigit() && line.at(j).unicode() < 128)
                ++j;
            bool ok = false;
            // On overflow `ok` is false, so the run is skipped, but `i` still moves past it and
            // the run never turns into smaller numbers.
            const qint64 value = line.mid(i, j - i).toLongLong(&ok);
            if (ok)
                tokens.append(Token { true, {}, value });
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < line.size() && line.at(j).isLetter())
                ++j;
            // Upper-casing here lets the verdict checks compare against "JA" and "NEIN" only, so
            // "ja" and "Nein" also count.
            tokens.append(Token { false, line.mid(i, j - i).toUpper(), 0 });
            i = j;
        } else {
            ++i;
        }
    }
    return tokens;
}

// Splits a reply into trimmed, non-empty lines.
QStringList answerLines(const QString& reply)
{
    QStringList lines;
    // The CRLF alternative comes first so a Windows line end counts as one break and leaves no
    // empty line between its two characters.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}\\x{0085}\\x{000B}\\x{000C}]"));
    for (QString line : reply.split(lineBreak)) {
        qsizetype start = 0;
        qsizetype end = line.size();
        // Only spaces and tabs are trimmed, not all whitespace. Blank lines are dropped, so
        // positions in `resultsForReply` count only lines with text.
        while (start < end && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        while (end > start && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        line = line.mid(start, end - start);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QString quotedKeyword(int number, const QString& character, const QString& text)
{
    // For example, (12, "ANNA", "Hallo") gives `KW#12 ANNA: "Hallo"`. The two-argument `arg` fills
    // %2 and %3 in one pass, so a "%3" inside the speaker name is not substituted again.
    return QStringLiteral("KW#%1 %2: \"%3\"").arg(number).arg(character, text);
}
}

// Caption texts are copied in the order of `result.matches`. The prompt numbers captions by this
// order and replies point back into it, so the order must not change between prompt and parse.
LLMVerifier::KeywordVerificationInput LLMVerifier::KeywordVerificationInput::forLine(const DialogueKeyword& line,
                                                                                     const MatchResult& result)
{
    KeywordVerificationInput input;
    input.keywordId = result.keywordId;
    input.keywordNumber = static_cast<int>(line.number);
    input.keywordCharacter = line.character;
    input.keywordText = line.dialogue;
    for (const CaptionMatch& match : result.matches)
        input.captionTexts.append(match.caption.text);
    return input;
}

LLMVerifier& LLMVerifier::shared()
{
    // A function-local static, so it is built on the first call and reused after that.
    static LLMVerifier instance;
    return instance;
}

QString LLMVerifier::styleName(PromptStyle style)
{
    switch (style) {
    case PromptStyle::aggressiveCrossKeyword: return QStringLiteral("aggressiveCrossKeyword");
    case PromptStyle::lenientContent: return QStringLiteral("lenientContent");
    case PromptStyle::balancedTakeAware: return QStringLiteral("balancedTakeAware");
    case PromptStyle::calibratedCross: return QStringLiteral("calibratedCross");
    case PromptStyle::multiTakeFrame: return QStringLiteral("multiTakeFrame");
    case PromptStyle::editorPerspective: return QStringLiteral("editorPerspective");
    case PromptStyle::fewShotExamples: return QStringLiteral("fewShotExamples");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty name.
    return QString();
}

QString LLMVerifier::systemPrompt(PromptStyle style)
{
    // For a value outside the switch, `body` stays empty and the prompt is just the format line.
    QString body;
    switch (style) {
    case PromptStyle::aggressiveCrossKeyword:
        body = QStringLiteral(
            "Du bist Drehbuch-Matcher für einen deutschen Spielfilm.\n"
            "Prüfe, ob jede Caption (erkannte Sprache) zum Keyword (Drehbuchzeile) gehört.\n"
            "JA wenn:\n"
            "- ASR-Fehler, aber der Sinn ist erkennbar derselbe\n"
            "- Text am Set geändert, aber gleiche Funktion im Film\n"
            "- Abgebrochener Take oder Pickup, erkennbar derselbe Dialog\n"
            "NEIN wenn:\n"
            "- Die Caption gehört zu einem anderen Keyword (siehe Nachbar-Keywords)\n"
            "- Einzelnes Wort ohne Bezug zum Keyword\n"
            "- Komplett anderer Inhalt\n"
            "WICHTIG: Prüfe bei jedem Match ob die Caption besser zum VORHERIGEN oder NÄCHSTEN Keyword passt. Wenn ja = NEIN.\n"
            "Im Zweifel bei 3+ Wörtern die thematisch passen = JA.\n");
        break;
    case PromptStyle::lenientContent:
        body = QStringLiteral(
            "Du bist Drehbuch-Matcher für einen deutschen Spielfilm mit Multi-Take-Aufnahmen.\n"
            "Multi-Take-Realität: Jede Zeile wird typischerweise 5 bis 15 Mal aufgenommen. Jeder Take kann "
            "ASR-Fehler, Improvisation, Versprecher und Änderungen am Set enthalten. Dieselbe Zeile darf "
            "mehrfach gematcht sein, ein Match pro Take.\n"
            "JA wenn die Caption den Sinn des Keywords trägt, auch wenn:\n"
            "- Wörter falsch erkannt wurden\n"
            "- der Schauspieler improvisiert oder umformuliert hat\n"
            "- sie nur ein Fragment ist (Anfang oder Ende der Zeile)\n"
            "- sie eine Pickup-Wiederholung ist\n"
            "- andere Captions der Liste denselben Take treffen\n"
            "NEIN nur bei:\n"
            "- komplett anderem Inhalt\n"
            "- Set-Talk oder Crew-Anweisungen (\"Action\", \"Cut\", \"Klappe\")\n"
            "- einem einzelnen Alltagswort ohne Bezug\n");
        break;
    case PromptStyle::balancedTakeAware:
        body = QStringLiteral(
            "Du bist Drehbuch-Matcher für einen deutschen Spielfilm mit Multi-Take-Aufnahmen.\n"
            "JA wenn die Caption inhaltlich zum Keyword passt, auch mit ASR-Fehlern, Improvisation, "
            "Fragmenten oder Pickup-Wiederholungen. Mehrere Matches derselben Zeile hintereinander sind "
            "normal und kein Grund für NEIN.\n"
            "NEIN wenn die Caption klar zu einem Nachbar-Keyword gehört (nicht zu diesem), wenn sie "
            "Crew- oder Set-Talk ist, oder ein einzelnes Wort ohne erkennbaren Bezug.\n"
            "Nutze die Nachbar-Keywords nur, um mehrdeutige Captions zu entscheiden, nicht als Filter "
            "für jeden Match. Im Zweifel JA.\n");
        break;
    case PromptStyle::calibratedCross:
        body = QStringLiteral(
            "Du verifizierst Caption-Keyword Matches für einen deutschen Spielfilm.\n"
            "WICHTIG: Multi-Take-Aufnahmen sind normal. Dasselbe Keyword wiederholt sich 5 bis 15 Mal in "
            "der Szene (Pickups, neue Versuche). Mehrere Matches sind gewollt, nicht verdächtig.\n"
            "JA wenn die Caption dasselbe sagt wie das Keyword, auch mit ASR-Fehlern.\n"
            "NEIN nur wenn eine von zwei Bedingungen klar zutrifft:\n"
            "1. Die Caption enthält eindeutige Wörter des vorherigen oder nächsten Keywords, die im "
            "aktuellen Keyword nicht vorkommen.\n"
            "2. Die Caption sagt thematisch etwas völlig anderes.\n"
            "Im Zweifel JA. Wiederholung des Keywords ist KEIN Grund für NEIN.\n");
        break;
    case PromptStyle::multiTakeFrame:
        body = QStringLiteral(
            "Am Set wird dieselbe Drehbuchzeile 5 bis 15 Mal gesprochen: Take 1, Take 2, Pickups, "
            "Wiederholungen nach Crew-Anweisungen. Deine Aufgabe: Captions diesen Wiederholungen "
            "zuordnen.\n"
            "REGEL: Eine Caption, die inhaltlich zum Keyword passt, ist ein Treffer, auch wenn sie zur "
            "7. oder 12. Wiederholung gehört. Das ist der Normalfall.\n"
            "JA bei: gleicher Inhalt, ASR-Fehler, Versprecher, Take-Variation.\n"
            "NEIN bei: anderem Inhalt, einzelnen Füllwörtern, Crew-Anweisungen (\"Klappe\", \"Action\", "
            "\"Nochmal\").\n");
        break;
    case PromptStyle::editorPerspective:
        body = QStringLiteral(
            "Du hilfst einem Film-Editor beim Sichten einer Multi-Take-Aufnahme.\n"
            "Der Editor entscheidet, du markierst nur Kandidaten. Lieber ein falscher Treffer zu viel als "
            "ein echter Pickup zu wenig: einen falschen Treffer sieht der Editor in 2 Sekunden, einen "
            "fehlenden Pickup sucht er 20 Minuten.\n"
            "JA wenn die Caption inhaltlich diese Drehbuchzeile sein kann (auch Take 2, 3 usw.).\n"
            "NEIN wenn sie offensichtlich etwas anderes sagt.\n"
            "Default bei Unsicherheit: JA mit niedriger Konfidenz (40-55).\n");
        break;
    case PromptStyle::fewShotExamples:
        body = QStringLiteral(
            "Du verifizierst ob eine Caption zu einem Drehbuch-Keyword passt.\n"
            "Es ist Multi-Take-Material: dasselbe Keyword kann mehrfach vorkommen.\n"
            "BEISPIELE:\n"
            "Keyword KW#12 (ANNA): \"Ich habe dir doch gesagt, dass ich heute nicht kann.\"\n"
            "Captions:\n"
            "1. \"Ich hab dir doch gesagt dass ich heute nicht kann\"   → 1 JA 92\n"
            "2. \"dass ich heute nicht kann\"                           → 2 JA 78\n"
            "3. \"ich hab dir doch gesagt dass ich heut nicht kann\"    → 3 JA 90 (Take 2)\n"
            "4. \"Dann geh doch einfach\"                               → 4 NEIN 95\n"
            "5. \"Okay, noch mal von der Markierung\"                   → 5 NEIN 95\n"
            "Keyword KW#13 (TOM): \"Dann geh doch einfach.\"\n"
            "Captions:\n"
            "1. \"Dann geh doch doch einfach, los\" → 1 JA 88\n"
            "2. \"Dann geh doch einfach\"           → 2 JA 95\n"
            "3. \"Wo ist denn der Kaffee?\"         → 3 NEIN 95\n");
        break;
    }
    return body + kFormatLine;
}

// Only `multiTakeFrame` and `lenientContent` have their own texts; every other style shares the
// short default. All three ask for a comma-separated list of numbers or "KEINE", which is the
// input `holisticFlagsForReply` expects.
QString LLMVerifier::holisticSystemPrompt(PromptStyle style)
{
    switch (style) {
    case PromptStyle::multiTakeFrame:
        return QStringLiteral(
            "Am Set wird dieselbe Drehbuchzeile 5 bis 15 Mal gesprochen (Take 1, Take 2, Pickups, "
            "Wiederholungen). Du siehst die ganze Szene auf einmal: alle Skript-Keywords und alle "
            "Caption-Vorschläge des Matchers.\n"
            "Die meisten Vorschläge sind richtig; Multi-Take-Wiederholungen sind der Normalfall. Deine "
            "Aufgabe ist nur, die FALSCH zugeordneten Vorschläge zu finden.\n"
            "FALSCH wenn:\n"
            "- die Caption eindeutig zu einem anderen Keyword gehört (nutze die Skript-Liste als globalen Kontext)\n"
            "- Crew-Talk (\"Action\", \"Cut\", \"Klappe\", \"Achtung\")\n"
            "- ein einzelnes Füllwort ohne Bezug zur Keyword-Zeile\n"
            "- offensichtlich anderer Dialog\n"
            "RICHTIG (NICHT ablehnen) wenn:\n"
            "- ASR-Fehler mit gleichem Sinn (\"Danke, Jonas\" statt \"Danke, Jonah\")\n"
            "- Pickup-Wiederholung (dieselbe Caption mehrfach = mehrere Takes)\n"
            "- Fragment (nur \"Danke\")\n"
            "- Improvisation am Set mit gleicher dramatischer Funktion\n"
            "ANTWORTFORMAT: Liste NUR die NUMMERN der falschen Vorschläge,\n"
            "komma-getrennt. KEINE Erklärungen.\n"
            "Beispiele:\n"
            "Wenn 5, 12 und 23 falsch sind: 5, 12, 23\n"
            "Wenn nichts falsch ist: KEINE\n"
            "Schreibe NICHT \"alle richtig\" oder Ähnliches, nur Nummern oder KEINE.");
    case PromptStyle::lenientContent:
        return QStringLiteral(
            "Multi-Take-Material. Liste NUR die Nummern der falschen Caption-\n"
            "Vorschläge (Crew-Talk, eindeutig anderer Inhalt). Pickup-Wiederholungen,\n"
            "ASR-Fehler, Improvisationen sind RICHTIG (nicht listen).\n"
            "Format: \"5, 12, 23\" oder \"KEINE\". Sonst nichts.");
    default:
        return QStringLiteral(
            "Multi-Take-Filmmaterial. Liste NUR die Nummern der falschen Caption-\n"
            "Vorschläge, komma-getrennt. ASR-Fehler/Pickups/Improvisation sind RICHTIG.\n"
            "Format: \"5, 12, 23\" oder \"KEINE\".");
    }
}

QString LLMVerifier::verificationPrompt(const KeywordVerificationInput& input)
{
    QString prompt = QStringLiteral("KEYWORD: ") + quotedKeyword(input.keywordNumber, input.keywordCharacter, input.keywordText)
        + QStringLiteral("\n\n");
    // The neighbour block is added only when at least one neighbour is set; with neither, the
    // caption question follows the keyword directly.
    if (input.prevKeyword || input.nextKeyword) {
        prompt += QStringLiteral("NACHBAR-KEYWORDS (für Cross-Check):\n");
        if (input.prevKeyword)
            prompt += QStringLiteral("  ") + *input.prevKeyword + QLatin1Char('\n');
        if (input.nextKeyword)
            prompt += QStringLiteral("  ") + *input.nextKeyword + QLatin1Char('\n');
        prompt += QLatin1Char('\n');
    }
    prompt += QStringLiteral("Gehört jede Caption zu diesem Keyword?\n\n");
    // Captions are numbered from 1 here, and `resultsForReply` subtracts 1 from a numbered answer
    // to find the caption, so the two must stay in step.
    for (int i = 0; i < input.captionTexts.size(); ++i)
        prompt += QStringLiteral("%1. \"%2\"\n").arg(i + 1).arg(characterPrefix(input.captionTexts.at(i), 70));
    return prompt;
}

// The first whole word JA, NEIN or NO decides the verdict. A leading number names the caption, and
// the first number from 0 to 100 after the verdict is the confidence. For example, "2 NEIN 95"
// gives caption 2, false and 95, while "JA 80" gives no caption, true and 80. A line with no
// verdict word leaves `verdict` empty.
LLMVerifier::ParsedAnswer LLMVerifier::parseAnswerLine(const QString& line)
{
    ParsedAnswer answer;
    const QList<Token> tokens = tokenize(line);
    int verdictIndex = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens.at(i);
        if (token.isNumber)
            continue;
        // Whole words only: "JAHR" is not a yes and "NOCHMAL" is not a no.
        if (token.word == QStringLiteral("JA")) {
            answer.verdict = true;
        } else if (token.word == QStringLiteral("NEIN") || token.word == QStringLiteral("NO")) {
            answer.verdict = false;
        } else {
            continue;
        }
        verdictIndex = i;
        break;
    }
    // A number that opens the line is the caption's own number, never its confidence.
    if (!tokens.isEmpty() && tokens.first().isNumber && (verdictIndex < 0 || verdictIndex > 0)
        && tokens.first().number <= std::numeric_limits<int>::max())
        answer.captionNumber = static_cast<int>(tokens.first().number);
    // Without a verdict no confidence is read. Numbers above 100 are passed over, and if none
    // qualifies the default of 50 stays.
    if (verdictIndex >= 0) {
        for (int i = verdictIndex + 1; i < tokens.size(); ++i) {
            if (tokens.at(i).isNumber && tokens.at(i).number >= 0 && tokens.at(i).number <= 100) {
                answer.confidence = static_cast<int>(tokens.at(i).number);
                break;
            }
        }
    }
    return answer;
}

// A line without a verdict is skipped but still uses up its position. For "Hier:\n1 JA 90\nNEIN
// 80" with two captions, the second line goes to caption 1 by its number and the third goes to
// position 2, caption 2. The first answer for a caption wins and later ones are dropped. A caption
// number out of range falls back to the line's position; for example, "7 JA" on the second line
// with three captions goes to caption 2.
QList<LLMVerifier::VerificationResult> LLMVerifier::resultsForReply(const KeywordVerificationInput& input, const QString& reply)
{
    const QStringList lines = answerLines(reply);
    const int captionCount = static_cast<int>(input.captionTexts.size());
    // One slot per caption, empty until an answer lands in it; an empty slot later means the
    // caption gets no result.
    QList<std::optional<ParsedAnswer>> answers(captionCount);
    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const ParsedAnswer parsed = parseAnswerLine(lines.at(lineIndex));
        if (!parsed.verdict)
            continue;
        // An answer names its caption by number when it carries one in range, else by position.
        int target = lineIndex;
        if (parsed.captionNumber && *parsed.captionNumber >= 1 && *parsed.captionNumber <= captionCount)
            target = *parsed.captionNumber - 1;
        if (target >= captionCount || answers.at(target))
            continue;
        answers[target] = parsed;
    }
    // Results are built in caption order, not reply order, and only for answered captions.
    QList<VerificationResult> results;
    for (int i = 0; i < captionCount; ++i) {
        if (!answers.at(i))
            continue;
        results.append(VerificationResult { input.keywordId, input.captionTexts.at(i), *answers.at(i)->verdict,
                                            answers.at(i)->confidence, std::nullopt });
    }
    return results;
}

// Inputs are sent one at a time, each awaited before the next, so progress is reported in input
// order. A failed request is logged and its captions get no results, and the loop goes on. The
// progress handler runs after every input, failed or not, with (done, total).
QCoro::Task<QList<LLMVerifier::VerificationResult>> LLMVerifier::verifyAllPerKeyword(
    QList<KeywordVerificationInput> keywordInputs, PromptStyle promptStyle, LLMBackend* backend,
    ProgressHandler progressHandler)
{
    QList<VerificationResult> results;
    // A missing or unavailable backend gives an empty list and sends nothing.
    if (!backend || !backend->isAvailable())
        co_return results;
    // The enable and verification switches live on the server client's config, so only an
    // `OllamaClient` backend is checked against them; other backends go straight on.
    if (auto* server = dynamic_cast<OllamaClient*>(backend)) {
        if (!server->config.enabled || !server->config.useForVerification)
            co_return results;
    }
    klog(kComponent, QStringLiteral("Full verification: %1 keywords").arg(keywordInputs.size()));
    const QString system = systemPrompt(promptStyle);
    for (int index = 0; index < keywordInputs.size(); ++index) {
        const KeywordVerificationInput& input = keywordInputs.at(index);
        const QString prompt = verificationPrompt(input);
        try {
            const QString reply = co_await backend->complete(prompt, system);
            const QStringList lines = answerLines(reply);
            // `lines` is used only for the counts in this log record; the parsing below splits the
            // reply again itself.
            LLMDebugLog::appendRecord(QStringLiteral("llm_verifier_debug.log"),
                QStringLiteral("========== KW#%1 [%2] %3: %4").arg(input.keywordNumber).arg(styleName(promptStyle), input.keywordCharacter, input.keywordText)
                    + QStringLiteral("\n--- PROMPT ---\n") + prompt
                    + QStringLiteral("\n--- RAW RESPONSE ---\n") + reply
                    + QStringLiteral("\n--- PARSED LINES (%1 total, %2 captions expected) ---").arg(lines.size()).arg(input.captionTexts.size()));
            results.append(resultsForReply(input, reply));
        } catch (const LLMBackendError& error) {
            klog(kComponent, QStringLiteral("Failed for KW#%1: %2").arg(input.keywordNumber).arg(error.description()));
        } catch (const std::exception& error) {
            klog(kComponent, QStringLiteral("Failed for KW#%1: %2").arg(input.keywordNumber).arg(QString::fromUtf8(error.what())));
        }
        if (progressHandler)
            progressHandler(index + 1, static_cast<int>(keywordInputs.size()));
    }
    // `confirmed` counts results with `isMatch`; the rest are logged as rejected, and unanswered
    // captions are in neither count.
    const auto confirmed = std::count_if(results.begin(), results.end(), [](const VerificationResult& r) { return r.isMatch; });
    klog(kComponent, QStringLiteral("Full verification: %1 confirmed, %2 rejected").arg(confirmed).arg(results.size() - confirmed));
    co_return results;
}

// Candidates are numbered from 1 in list order, and `holisticFlagsForReply` maps the numbers in
// the reply back to these positions. Each candidate names its proposed keyword by the same `idx`
// that heads its line in the keyword list.
QString LLMVerifier::holisticPrompt(const HolisticInput& input)
{
    QString prompt = QStringLiteral("SKRIPT-KEYWORDS (globaler Kontext):\n");
    for (const auto& keyword : input.keywords)
        prompt += QStringLiteral("[KW#%1] %2: \"%3\"\n").arg(keyword.idx).arg(keyword.character, characterPrefix(keyword.dialogue, 120));
    prompt += QStringLiteral("\nCAPTION-VORSCHLÄGE vom Matcher (%1 total):\n").arg(input.candidates.size());
    for (int i = 0; i < input.candidates.size(); ++i) {
        const auto& candidate = input.candidates.at(i);
        prompt += QStringLiteral("%1. \"%2\" \u2192 KW#%3\n").arg(i + 1).arg(characterPrefix(candidate.captionText, 80)).arg(candidate.proposedKeywordIdx);
    }
    prompt += QStringLiteral("\n\nWelche Nummern sind FALSCH? Antworte mit Komma-Liste oder \"KEINE\":");
    return prompt;
}

// Every flag starts as keep. If "KEINE" or "NONE" appears anywhere in the reply, in any case,
// everything is kept even when numbers appear too. Otherwise each number from 1 to
// `candidateCount` rejects that candidate, and numbers out of range are ignored. For example, with
// 5 candidates the reply "2, 4, 9" gives keep, reject, keep, reject, keep.
QList<bool> LLMVerifier::holisticFlagsForReply(const QString& reply, int candidateCount, bool* defensive)
{
    QList<bool> flags(candidateCount, true);
    if (defensive)
        *defensive = false;
    const QString upper = reply.toUpper();
    if (upper.contains(QStringLiteral("KEINE")) || upper.contains(QStringLiteral("NONE")))
        return flags;
    bool any = false;
    for (const Token& token : tokenize(reply)) {
        if (!token.isNumber || token.number < 1 || token.number > candidateCount)
            continue;
        flags[static_cast<int>(token.number - 1)] = false;
        any = true;
    }
    // `defensive` is set only when no number fell in range and no "none" word was found; the flags
    // are still all true.
    if (!any && defensive)
        *defensive = true;
    return flags;
}

// The config switches are checked first, then availability; either one returns `keepAll` with
// `*answered` still false. The client's `maxTokens` is raised for this call only, and other
// requests on the same client during the await see the raised value.
QCoro::Task<QList<bool>> LLMVerifier::holisticSceneVerify(HolisticInput input, PromptStyle promptStyle, LLMBackend* backend,
                                                          bool* answered)
{
    if (answered)
        *answered = false;
    const int candidateCount = static_cast<int>(input.candidates.size());
    // Returned on every path without a reply, so a caller that drops rejected candidates drops
    // none.
    QList<bool> keepAll(candidateCount, true);
    auto* server = dynamic_cast<OllamaClient*>(backend);
    if (server && (!server->config.enabled || !server->config.useForVerification))
        co_return keepAll;
    if (!backend || !backend->isAvailable())
        co_return keepAll;

    const QString prompt = holisticPrompt(input);
    std::optional<int64_t> savedMaxTokens;
    if (server) {
        savedMaxTokens = server->config.maxTokens;
        // Raised to at least twice the candidate count plus 200 so a reply listing many numbers
        // fits; 50 candidates need at least 300. A higher configured value is kept.
        server->config.maxTokens = std::max<int64_t>(server->config.maxTokens, 2 * int64_t(candidateCount) + 200);
    }
    // Restoring is a manual call rather than a scope guard, so every `co_return` after this point
    // must call it first.
    auto restore = [&]() {
        if (server && savedMaxTokens)
            server->config.maxTokens = *savedMaxTokens;
    };
    klog(kComponent, QStringLiteral("Holistic scene-verify: %1 keywords, %2 candidates").arg(input.keywords.size()).arg(candidateCount));
    QString reply;
    try {
        reply = co_await backend->complete(prompt, holisticSystemPrompt(promptStyle));
    } catch (const std::exception& error) {
        // The message comes from the backend error's description when the exception is one, and
        // from `what()` otherwise.
        const auto* backendError = dynamic_cast<const LLMBackendError*>(&error);
        klog(kComponent, QStringLiteral("Holistic call failed: %1")
                             .arg(backendError ? backendError->description() : QString::fromUtf8(error.what())));
        restore();
        co_return keepAll;
    }
    // This is set once any reply arrives, before parsing, so a reply with no usable numbers still
    // counts as answered.
    if (answered)
        *answered = true;
    LLMDebugLog::appendLine(QStringLiteral("llm_holistic_debug.log"),
        QStringLiteral("========== HOLISTIC [%1] kws=%2 cands=%3").arg(styleName(promptStyle)).arg(input.keywords.size()).arg(candidateCount)
            + QStringLiteral("\n--- PROMPT (first 800 chars) ---\n") + characterPrefix(prompt, 800)
            + QStringLiteral("\n--- RAW RESPONSE ---\n") + reply + QStringLiteral("\n--- ==========\n"));
    bool defensive = false;
    const QList<bool> flags = holisticFlagsForReply(reply, candidateCount, &defensive);
    if (defensive)
        klog(kComponent, QStringLiteral("Holistic: no parseable numbers and no KEINE \u2014 keeping all (defensive)"));
    // The number kept includes candidates kept by default on a defensive reply.
    const auto kept = std::count(flags.begin(), flags.end(), true);
    klog(kComponent, QStringLiteral("Holistic: %1 kept, %2 rejected").arg(kept).arg(flags.size() - kept));
    restore();
    co_return flags;
}
