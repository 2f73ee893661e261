/*
 * Puts an on-device language model, either the injected one or the system default, behind three
 * requests: a plain text completion, a per-keyword check of caption suggestions, and a
 * take-by-take alignment of captions in time order. Both checks open one session whose
 * instructions hold the scene's whole keyword list. They send one guided-schema turn per keyword
 * group or time block, decode the JSON decisions and turn them into keep flags. Every flag starts
 * as keep, and an unavailable model, a failed turn or an undecodable reply leaves those captions
 * kept. Each check ends with a summary line in its own debug log.
 */
#include "llm/FoundationLLMClient.h"

#include "core/CharacterPrefix.h"
#include "time/FrameMath.h"
#include "core/JsonEncoding.h"
#include "llm/LLMDebugLog.h"
#include "core/Log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// The component tag for every klog line written here.
const QString kComponent = QStringLiteral("FoundationLLM");

// Every request, plain or guided, uses these same options.
OnDeviceGenerationOptions generationOptions()
{
    return OnDeviceGenerationOptions { 0.1, std::nullopt };
}

// Formats one keyword as KW#<idx> <character>: "<dialogue>", with the dialogue cut to its first
// 140 characters by characterPrefix.
QString referenceLine(const FoundationLLMClient::ScriptKeywordRef& ref)
{
    return QStringLiteral("KW#%1 %2: \"%3\"").arg(ref.idx).arg(ref.character, characterPrefix(ref.dialogue, 140));
}

// Uses the same format in brackets. Each entry starts with a newline so the list follows its
// heading line; no refs give an empty string.
QString referenceList(const QList<FoundationLLMClient::ScriptKeywordRef>& refs)
{
    QString text;
    for (const auto& ref : refs)
        text += QStringLiteral("\n[KW#%1] %2: \"%3\"").arg(ref.idx).arg(ref.character, characterPrefix(ref.dialogue, 140));
    return text;
}

// Prefers the texts of the two known error types and otherwise falls back to what(), read as
// UTF-8.
QString describe(const std::exception& error)
{
    if (const auto* model = dynamic_cast<const OnDeviceModelError*>(&error))
        return model->description();
    if (const auto* backend = dynamic_cast<const LLMBackendError*>(&error))
        return backend->description();
    return QString::fromUtf8(error.what());
}

// Gives the UTC time in the format of JsonEncoding::dateToString, for the debug log lines.
QString timestamp()
{
    return JsonEncoding::dateToString(QDateTime::currentDateTimeUtc());
}
}

// A null model is allowed: model() then falls back to the system default on every call.
FoundationLLMClient::FoundationLLMClient(OnDeviceLanguageModel* model)
    : m_model(model)
{
}

// One process-wide instance, built on first use; C++ initialises a function-local static only
// once, even with concurrent first calls.
FoundationLLMClient& FoundationLLMClient::shared()
{
    static FoundationLLMClient instance;
    return instance;
}

// Resolved on each call, so availability is always asked of the same model that will run the
// request.
OnDeviceLanguageModel& FoundationLLMClient::model() const
{
    return m_model ? *m_model : OnDeviceLanguageModel::systemDefault();
}

bool FoundationLLMClient::isAvailable() const
{
    return model().availability() == OnDeviceLanguageModel::Availability::available;
}

// Returns German user-facing status texts, one per availability state; the "other" state appends
// the model's own reason. A value outside the listed states gives an empty string.
QString FoundationLLMClient::statusDescription() const
{
    switch (model().availability()) {
    case OnDeviceLanguageModel::Availability::systemUnsupported:
        return QStringLiteral("macOS-Version unterstützt FoundationModels nicht (benötigt macOS 26+)");
    case OnDeviceLanguageModel::Availability::available:
        return QStringLiteral("Apple Intelligence on-device verfügbar");
    case OnDeviceLanguageModel::Availability::deviceNotEligible:
        return QStringLiteral("Dieses Gerät unterstützt Apple Intelligence nicht");
    case OnDeviceLanguageModel::Availability::appleIntelligenceNotEnabled:
        return QStringLiteral("Apple Intelligence ist nicht aktiviert (Systemeinstellungen \u2192 Apple Intelligence)");
    case OnDeviceLanguageModel::Availability::modelNotReady:
        return QStringLiteral("Apple-Intelligence-Modell lädt noch (warte ein paar Minuten)");
    case OnDeviceLanguageModel::Availability::other:
        return QStringLiteral("Apple Intelligence nicht verfügbar: ") + model().otherReason();
    }
    return QString();
}

// Checks availability before creating a session. An unsupported system and any other unavailable
// state both throw LLMBackendError, the latter carrying the status text. Each call opens a fresh
// session with the optional system prompt, so no earlier exchange is part of it. Errors while
// responding are rethrown as a session failure with their description. Because this is a
// coroutine, every throw reaches the caller when it awaits the task.
QCoro::Task<QString> FoundationLLMClient::complete(QString prompt, std::optional<QString> systemPrompt)
{
    const auto availability = model().availability();
    if (availability == OnDeviceLanguageModel::Availability::systemUnsupported)
        throw LLMBackendError(FoundationError::unavailable(QStringLiteral("macOS 26+ benötigt")));
    if (availability != OnDeviceLanguageModel::Availability::available)
        throw LLMBackendError(FoundationError::unavailable(statusDescription()));
    auto session = model().makeSession(systemPrompt);
    QString reply;
    try {
        reply = co_await session->respond(prompt, generationOptions());
    } catch (const std::exception& error) {
        throw LLMBackendError(FoundationError::sessionFailure(describe(error)));
    }
    co_return reply;
}

// Builds the guided schema for one verify turn: an object whose decisions array holds one {index,
// answer} per caption, with index counting from 1 as the prompt numbers the captions.
GuidedSchema FoundationLLMClient::appleVerifyBatchSchema()
{
    GuidedSchema decision { QStringLiteral("AppleVerifyDecision"),
        { { QStringLiteral("index"), QStringLiteral("integer"), QStringLiteral("1-based index of the caption in the prompt list, exactly as numbered.") },
          { QStringLiteral("answer"), QStringLiteral("string"),
            QStringLiteral("Answer 'JA' if the caption belongs to the current keyword (Multi-Take repetitions, ASR-Fehler and pickups all count as JA). Answer 'NEIN' if the caption is from a different keyword, crew talk, or unrelated.") } },
        {} };
    return GuidedSchema { QStringLiteral("AppleVerifyBatch"),
        { { QStringLiteral("decisions"), QStringLiteral("array of AppleVerifyDecision"),
            QStringLiteral("Exactly one decision per candidate caption, in the same order as the prompt.") } },
        { decision } };
}

// Has the same shape for alignment, with an integer keyword per caption where 0 stands for no
// keyword.
GuidedSchema FoundationLLMClient::appleAlignBatchSchema()
{
    GuidedSchema decision { QStringLiteral("AppleAlignDecision"),
        { { QStringLiteral("index"), QStringLiteral("integer"), QStringLiteral("1-based index of the caption in the prompt list, exactly as numbered.") },
          { QStringLiteral("keyword"), QStringLiteral("integer"),
            QStringLiteral("The script keyword number (KW#) this caption belongs to. Use 0 if the caption is crew talk, filler, or does not belong to any keyword.") } },
        {} };
    return GuidedSchema { QStringLiteral("AppleAlignBatch"),
        { { QStringLiteral("decisions"), QStringLiteral("array of AppleAlignDecision"),
            QStringLiteral("Exactly one decision per caption, same order as the prompt.") } },
        { decision } };
}

// All or nothing: a missing decisions array, or any entry without a numeric index and a string
// answer, gives nullopt for the whole batch. A non-object entry reads as an empty object and so
// fails too. An empty array gives an empty list, which leaves every caption of the group kept.
std::optional<QList<FoundationLLMClient::AppleVerifyDecision>> FoundationLLMClient::decodeVerifyBatch(const QJsonObject& object)
{
    if (!object.value(QStringLiteral("decisions")).isArray())
        return std::nullopt;
    QList<AppleVerifyDecision> decisions;
    for (const QJsonValue& value : object.value(QStringLiteral("decisions")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.value(QStringLiteral("index")).isDouble() || !entry.value(QStringLiteral("answer")).isString())
            return std::nullopt;
        decisions.append({ entry.value(QStringLiteral("index")).toInt(), entry.value(QStringLiteral("answer")).toString() });
    }
    return decisions;
}

// Makes the same checks as the verify decoder, except that keyword must be numeric.
std::optional<QList<FoundationLLMClient::AppleAlignDecision>> FoundationLLMClient::decodeAlignBatch(const QJsonObject& object)
{
    if (!object.value(QStringLiteral("decisions")).isArray())
        return std::nullopt;
    QList<AppleAlignDecision> decisions;
    for (const QJsonValue& value : object.value(QStringLiteral("decisions")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!entry.value(QStringLiteral("index")).isDouble() || !entry.value(QStringLiteral("keyword")).isDouble())
            return std::nullopt;
        decisions.append({ entry.value(QStringLiteral("index")).toInt(), entry.value(QStringLiteral("keyword")).toInt() });
    }
    return decisions;
}

// Builds the session's standing instructions in German: the full keyword list plus the rules for
// JA and NEIN, with the cross-keyword check as the main task.
QString FoundationLLMClient::sessionInstructions(const QList<ScriptKeywordRef>& scriptKeywordsRef)
{
    return QStringLiteral(
               "Du bist Drehbuch-Matcher für einen deutschen Spielfilm. Du bekommst\n"
               "Caption-Vorschläge vom automatischen Matcher und prüfst kritisch,\n"
               "welche WIRKLICH zum angefragten Keyword gehören.\n\n"
               "Skript-Keywords der Szene (vollständige Referenz):")
        + referenceList(scriptKeywordsRef)
        + QStringLiteral(
            "\n\nENTSCHEIDUNGSLOGIK pro Caption:\n\nJA wenn:\n"
            "- der Caption-Text dem Keyword-Text entspricht (ASR-Fehler erlaubt)\n"
            "- es eine Pickup-Wiederholung derselben Zeile ist (mehrere JA bei Multi-Take sind ok)\n"
            "- es ein klares Fragment der Zeile ist (Anfang oder Ende)\n\n"
            "NEIN wenn:\n"
            "- die Caption inhaltlich zu einem ANDEREN Keyword der Referenzliste gehört (vergleiche jedes "
            "Keyword der Liste; passt ein anderes besser, NEIN für das aktuelle)\n"
            "- es Crew-Talk ist (\"Action\", \"Cut\", \"Klappe\", \"Achtung\", \"Nochmal\", \"Stopp\")\n"
            "- es ein einzelnes Alltagswort ohne Substanz ist (\"ja\", \"okay\", \"ah\", \"hm\") ohne klaren "
            "Bezug zum Inhalt der Zeile\n"
            "- es ein völlig anderer Dialog ist\n\n"
            "KERN-AUFGABE: Cross-Keyword-Check. Eine Caption, die besser zu einem anderen Keyword passt, "
            "bekommt NEIN, auch wenn der Matcher sie diesem Keyword zugeordnet hat. Multi-Take-Pickups "
            "bleiben JA, auch wenn sie 30 Mal wiederholt werden.");
}

// The keyword line comes from the reference list when its index is there; otherwise only KW#<idx>
// is shown. Captions are numbered from 1 and cut to 80 characters, and the prompt asks for exactly
// as many decisions as there are captions.
QString FoundationLLMClient::sessionPrompt(const QList<ScriptKeywordRef>& scriptKeywordsRef, const KeywordCandidates& group)
{
    QString description = QStringLiteral("KW#%1").arg(group.keywordIdx);
    for (const auto& ref : scriptKeywordsRef) {
        if (ref.idx == group.keywordIdx) {
            description = referenceLine(ref);
            break;
        }
    }
    QString prompt = QStringLiteral("Aktuelles Keyword: ") + description + QStringLiteral("\n\nCaption-Vorschläge:\n");
    for (int i = 0; i < group.captions.size(); ++i)
        prompt += QStringLiteral("%1. \"%2\"\n").arg(i + 1).arg(characterPrefix(group.captions.at(i), 80));
    prompt += QStringLiteral("\nEntscheide JA/NEIN pro Index. Liefere genau %1 Entscheidungen in der gegebenen Reihenfolge.")
                  .arg(group.captions.size());
    return prompt;
}

// Upper-cases the answer, splits it on every run of non-letters and rejects only when the whole
// word NEIN or NO appears. "Nein." rejects; "NOCHMAL" and an empty answer do not, so they keep the
// caption.
bool FoundationLLMClient::answerRejects(const QString& answer)
{
    // Whole words only: "JA – NOCHMAL" is a yes.
    const QStringList words = answer.toUpper().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts);
    return words.contains(QStringLiteral("NEIN")) || words.contains(QStringLiteral("NO"));
}

// Returns one flag list per group, in the same sizes and order as the input, and all groups share
// one session built from the full keyword list. A caption is dropped only when a decoded decision
// names its index and rejects. Decisions with an index outside 1 to the group size are ignored,
// captions that no decision names stay kept, and one rejecting decision among duplicates is
// enough.
QCoro::Task<QList<QList<bool>>> FoundationLLMClient::verifyAllPerKeywordWithSession(QList<ScriptKeywordRef> scriptKeywordsRef,
                                                                                    QList<KeywordCandidates> perKeywordCandidates)
{
    QList<QList<bool>> verdicts;
    for (const auto& group : perKeywordCandidates)
        verdicts.append(QList<bool>(group.captions.size(), true));
    // With no usable model every caption is kept and no session is opened.
    if (!isAvailable()) {
        klog(kComponent, QStringLiteral("Session-verify skipped: not available"));
        co_return verdicts;
    }
    auto session = model().makeSession(sessionInstructions(scriptKeywordsRef));
    for (int g = 0; g < perKeywordCandidates.size(); ++g) {
        const KeywordCandidates& group = perKeywordCandidates.at(g);
        // An empty group sends no turn and keeps its empty flag list.
        if (group.captions.isEmpty())
            continue;
        try {
            const QJsonObject reply = co_await session->respond(sessionPrompt(scriptKeywordsRef, group),
                                                                appleVerifyBatchSchema(), generationOptions());
            const auto decisions = decodeVerifyBatch(reply);
            if (!decisions)
                throw OnDeviceModelError(QStringLiteral("The reply could not be decoded into AppleVerifyBatch."));
            for (const AppleVerifyDecision& decision : *decisions) {
                const int position = decision.index - 1;
                if (position < 0 || position >= group.captions.size())
                    continue;
                if (answerRejects(decision.answer))
                    verdicts[g][position] = false;
            }
        } catch (const std::exception& error) {
            // A failed or undecodable turn resets its whole group to kept; later groups still run
            // in the same session.
            klog(kComponent, QStringLiteral("Session turn failed for KW#%1: %2").arg(group.keywordIdx).arg(describe(error)));
            verdicts[g] = QList<bool>(group.captions.size(), true);
        }
    }
    // kept and total count flags across all groups for the summary line.
    int total = 0;
    int kept = 0;
    for (const auto& list : verdicts) {
        total += list.size();
        kept += static_cast<int>(std::count(list.begin(), list.end(), true));
    }
    LLMDebugLog::appendLine(QStringLiteral("llm_foundation_session_debug.log"),
                            QStringLiteral("[%1] FoundationModels session-verify: %2/%3 kept across %4 keywords\n")
                                .arg(timestamp()).arg(kept).arg(total).arg(perKeywordCandidates.size()));
    co_return verdicts;
}

// Builds German instructions for alignment: how takes, pickups and crew talk follow each other,
// the full keyword list in script order, and the rule to answer one keyword number, or 0, per
// caption.
QString FoundationLLMClient::alignInstructions(const QList<ScriptKeywordRef>& scriptKeywordsRef)
{
    return QStringLiteral(
               "Du bist Drehbuch-Cutter für einen deutschen Spielfilm. Du gehst die\n"
               "Timeline der Reihe nach durch \u2014 Take für Take, wie ein Mensch beim Sichten.\n\n"
               "So funktioniert Multi-Take-Material:\n"
               "- Innerhalb eines Takes werden die Skript-Zeilen in REIHENFOLGE gesprochen (KW1, KW2, KW3, \u2026)\n"
               "- Sagt die Regie \"nochmal\", wird dieselbe Zeile sofort wiederholt (Pickup)\n"
               "- Ein neuer Take beginnt wieder von vorn in Skript-Reihenfolge\n"
               "- Dazwischen liegt Crew-Talk (\"Action\", \"Cut\", \"Klappe\", \"Nochmal\", \"Stopp\")\n\n"
               "Vollständiges Szenen-Skript (in Reihenfolge):")
        + referenceList(scriptKeywordsRef)
        + QStringLiteral(
            "\n\nDu bekommst Captions in ZEITLICHER Reihenfolge (mit Timecode).\n"
            "Gib jeder Caption die passende Keyword-Nummer (KW#), oder 0 wenn sie Crew-Talk, ein Füllwort "
            "oder Müll ist.\n"
            "Nutze die Sequenz-Logik: War die vorige Caption KW#3, ist die nächste wahrscheinlich KW#4, "
            "außer es ist ein Pickup (dieselbe Zeile nochmal) oder ein neuer Take (zurück zum Anfang).\n"
            "Der Text ist das Hauptsignal, die Reihenfolge ein zweites. ASR-Fehler sind normal, ordne nach "
            "Bedeutung zu.");
}

// Splits candidates into blocks of input indices. Indices are stable-sorted by start frame, so
// equal starts keep their input order. A new block starts when the next start lies more than
// trunc(fps × gapSeconds) frames after the previous one, or once a block reaches maxBlockSize.
// Example: fps 25 and a 2 s gap give a pause of 50 frames, so starts 0, 30 and 100 give blocks [0,
// 1] and [2], because 100 − 30 = 70 > 50.
QList<QList<int>> FoundationLLMClient::alignBlocks(const QList<AlignCandidate>& candidates, double fps, double gapSeconds,
                                                   int maxBlockSize)
{
    QList<int> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&candidates](int a, int b) {
        return candidates.at(a).startTimeFrames < candidates.at(b).startTimeFrames;
    });
    const qint64 pause = static_cast<qint64>(std::trunc(fps * gapSeconds));
    QList<QList<int>> blocks;
    QList<int> current;
    for (int i = 0; i < order.size(); ++i) {
        // The isEmpty check prevents a second cut right after a size cut has emptied the block.
        if (i > 0 && !current.isEmpty()
            && candidates.at(order.at(i)).startTimeFrames - candidates.at(order.at(i - 1)).startTimeFrames > pause) {
            blocks.append(current);
            current.clear();
        }
        current.append(order.at(i));
        // A maxBlockSize of 1 or less closes a block after every candidate.
        if (current.size() >= maxBlockSize) {
            blocks.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        blocks.append(current);
    return blocks;
}

// Shows whole seconds, truncated, as HH:MM:SS, with hours not wrapped at 24. Example: 90000 frames
// at 25 fps give 3600 s, shown as 01:00:00.
QString FoundationLLMClient::alignTimecode(qint64 startTimeFrames, double fps)
{
    const qint64 s = static_cast<qint64>(std::trunc(static_cast<double>(startTimeFrames) / fps));
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
}

// Numbers captions from 1 within the block, which is the index the align schema asks for;
// blockNumber also counts from 1. With showProposedKeyword, the matcher's proposal is printed
// after each caption.
QString FoundationLLMClient::alignPrompt(const QList<AlignCandidate>& candidates, const QList<int>& block, int blockNumber,
                                         int blockCount, double fps, bool showProposedKeyword)
{
    QString prompt = QStringLiteral("TIMELINE-BLOCK %1/%2 (Captions in Zeitreihenfolge):\n").arg(blockNumber).arg(blockCount);
    for (int j = 0; j < block.size(); ++j) {
        const AlignCandidate& candidate = candidates.at(block.at(j));
        prompt += QStringLiteral("%1. [%2] \"%3\"").arg(j + 1).arg(alignTimecode(candidate.startTimeFrames, fps),
                                                                  characterPrefix(candidate.captionText, 80));
        if (showProposedKeyword)
            prompt += QStringLiteral("  (Matcher schlägt KW#%1 vor)").arg(candidate.proposedKeywordIdx);
        prompt += QLatin1Char('\n');
    }
    prompt += QStringLiteral("\nOrdne jeder der %1 Captions die passende KW#-Nummer zu (oder 0 für Crew-Talk/Müll). "
                             "Gleiche Reihenfolge, nutze die Sequenz-Logik.")
                  .arg(block.size());
    return prompt;
}

// Returns one keep flag per candidate, in input order, and all blocks share one session. A
// candidate is dropped only when the model assigns it a keyword different from proposedKeywordIdx.
// Candidates that no decision names stay kept, and with duplicate indices the last decision wins.
QCoro::Task<QList<bool>> FoundationLLMClient::sequentialTakeAlignmentVerify(QList<ScriptKeywordRef> scriptKeywordsRef,
                                                                            QList<AlignCandidate> candidates, double fps,
                                                                            double gapSeconds, int maxBlockSize,
                                                                            bool showProposedKeyword)
{
    QList<bool> verdicts(candidates.size(), true);
    if (!isAvailable()) {
        klog(kComponent, QStringLiteral("Sequence-align skipped: not available"));
        co_return verdicts;
    }
    // No candidates means no session and no log line.
    if (candidates.isEmpty())
        co_return verdicts;
    // A rate or pause that gives no usable frame count is treated like an unusable model.
    if (!FrameMath::isValidRate(fps) || !std::isfinite(gapSeconds) || std::fabs(fps * gapSeconds) > 9.0e18)
        co_return verdicts;
    // alignBlocks truncates fps × gapSeconds to qint64; the bound checked above keeps that product
    // below the qint64 limit of about 9.22e18.
    const QList<QList<int>> blocks = alignBlocks(candidates, fps, gapSeconds, maxBlockSize);
    auto session = model().makeSession(alignInstructions(scriptKeywordsRef));
    for (int b = 0; b < blocks.size(); ++b) {
        const QList<int>& block = blocks.at(b);
        try {
            const QJsonObject reply = co_await session->respond(
                alignPrompt(candidates, block, b + 1, static_cast<int>(blocks.size()), fps, showProposedKeyword),
                appleAlignBatchSchema(), generationOptions());
            const auto decisions = decodeAlignBatch(reply);
            if (!decisions)
                throw OnDeviceModelError(QStringLiteral("The reply could not be decoded into AppleAlignBatch."));
            for (const AppleAlignDecision& decision : *decisions) {
                const int position = decision.index - 1;
                if (position < 0 || position >= block.size())
                    continue;
                // Maps the position within the block back to the candidate's input index before
                // setting its verdict.
                const int input = block.at(position);
                verdicts[input] = decision.keyword == candidates.at(input).proposedKeywordIdx;
            }
        } catch (const std::exception& error) {
            // A failed or undecodable block resets all its candidates to kept; the logged block
            // number counts from 0.
            klog(kComponent, QStringLiteral("Sequence-align block %1 failed: %2").arg(b).arg(describe(error)));
            for (int input : block)
                verdicts[input] = true;
        }
    }
    // Counts the kept candidates over all blocks for the summary line.
    const auto kept = std::count(verdicts.begin(), verdicts.end(), true);
    LLMDebugLog::appendLine(QStringLiteral("llm_sequence_align_debug.log"),
                            QStringLiteral("[%1] Sequence-align: %2/%3 kept, %4 take-blocks\n")
                                .arg(timestamp()).arg(kept).arg(candidates.size()).arg(blocks.size()));
    co_return verdicts;
}
