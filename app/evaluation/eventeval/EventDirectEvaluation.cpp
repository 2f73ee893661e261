/*
 * Runs one event-direct evaluation from the editor's titles to a logged per-clip report. The
 * titles become ground truth: keywords and, per clip, the set of keyword numbers that should be
 * found. The event is imported and, with a scene filter, narrowed to clips and groups whose names
 * begin with it. Captions per clip come from a JSON cache, or from a fresh transcription that is
 * cached only when no group failed. The captions are matched against the keywords and, when
 * QXR_LLM_VERIFY=1, passed through the language-model gate before perClipReport scores them; apart
 * from the log function, every helper is static and keeps no state.
 */
#include "evaluation/eventeval/EventDirectEvaluation.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "core/ValueFormatter.h"
#include "evaluation/EvaluationScope.h"
#include "evaluation/EvaluationText.h"
#include "evaluation/EventDirectEvalHelpers.h"
#include "evaluation/verification/VerificationStages.h"
#include "import/EventImporter.h"
#include "llm/LLMVerifier.h"
#include "llm/OllamaClient.h"
#include "matching/CaptionMatcher.h"
#include "transcription/EventDirectTranscriber.h"
#include "transcription/SpeechAnalyzerService.h"
#include "transcription/TranscriptionService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

bool switchOn(const char* name)
{
    // Only the exact value "1" turns a switch on; "true", "yes", "01" and an unset variable all
    // count as off.
    return qEnvironmentVariable(name) == QStringLiteral("1");
}

QString percent(double value)
{
    // The value passed in is already a percentage; this only fixes it to one decimal for the
    // summary lines.
    return ValueFormatter::fixed(value, 1);
}

}

EventDirectEvaluation::Switches EventDirectEvaluation::Switches::fromEnvironment()
{
    // The variables are read when this is called, so changing the environment between two runs
    // changes the second run and its cache file name.
    Switches switches;
    switches.noContext = switchOn("QXR_NO_CTX");
    switches.speechAnalyzer = switchOn("QXR_USE_SPEECHANALYZER");
    switches.channelSelect = switchOn("QXR_CHANNEL_SELECT");
    switches.voiceIsolation = switchOn("QXR_VOICE_ISO");
    switches.wordBoost = switchOn("QXR_WORDBOOST");
    return switches;
}

EventDirectEvaluation::EventDirectEvaluation(LogFunction log)
    : m_log(log ? std::move(log) : EventDirectEvalHelpers::consoleLog(QStringLiteral("EventDirectEval")))
{
}

EventDirectEvaluation::GroundTruth EventDirectEvaluation::groundTruth(const QList<HumanTitle>& parsedTitles,
                                                                      const std::optional<QString>& sceneFilter)
{
    GroundTruth truth;
    truth.titles = EventDirectEvalHelpers::titlesOnClips(parsedTitles, sceneFilter);
    truth.keywords = EvaluationScope::keywordsFromTitles(truth.titles);
    for (DialogueKeyword& keyword : truth.keywords) {
        // Every ground-truth keyword is marked selected, not manually added and authored, whatever
        // the title parsing gave it.
        keyword.isSelected = true;
        keyword.isManuallyAdded = false;
        keyword.provenance = ScriptProvenance::authored();
        // Two keywords with the same normalised text share one key, so the number inserted last
        // replaces the earlier one.
        truth.numberByNormText.insert(EvaluationText::normKey(keyword.dialogue), keyword.number);
    }
    // Each title is mapped back to a keyword number through its normalised text; a title whose
    // text matches no key adds nothing, and repeated lines on one clip collapse into one number in
    // that clip's set.
    for (const HumanTitle& title : truth.titles) {
        const auto hit = truth.numberByNormText.constFind(EvaluationText::normKey(title.text));
        if (hit != truth.numberByNormText.constEnd())
            truth.numbersByClip[*title.clipName].insert(*hit);
    }
    return truth;
}

TranscriptionModelVersion EventDirectEvaluation::engineThatRuns(const Switches& switches)
{
    // When the speech analyser is requested but the platform lacks it, the fallback is the
    // built-in recogniser, not v3.
    if (switches.speechAnalyzer)
        return SpeechAnalyzerService::platformAvailable() ? TranscriptionModelVersion::speechAnalyzer
                                                          : TranscriptionModelVersion::appleSpeech;
    const auto onDevice = TranscriptionService::shared().onDeviceEngine();
    // v3 counts only when an on-device engine exists and reports itself available.
    return onDevice && onDevice->isAvailable() ? TranscriptionModelVersion::v3 : TranscriptionModelVersion::appleSpeech;
}

QString EventDirectEvaluation::engineToken(TranscriptionModelVersion engine)
{
    switch (engine) {
    case TranscriptionModelVersion::speechAnalyzer:
        return QStringLiteral("sa");
    case TranscriptionModelVersion::appleSpeech:
        return QStringLiteral("pocketsphinx");
    case TranscriptionModelVersion::v2:
        return QStringLiteral("v2");
    case TranscriptionModelVersion::v3:
        // v3 leaves the switch and gets the token "v3" from the shared return below.
        break;
    }
    return QStringLiteral("v3");
}

QString EventDirectEvaluation::cacheFolder()
{
    const QString folder = AppPaths::privateTempPath(QStringLiteral("QXR_eventdirect_cache"));
    // The result of mkpath is not checked; if the folder cannot be made, the path is still
    // returned and a later storeCache fails to open the file.
    QDir().mkpath(folder);
    return folder;
}

QString EventDirectEvaluation::cacheFileName(const std::optional<QString>& sceneFilter, const Switches& switches,
                                             TranscriptionModelVersion engine)
{
    // Example: scene "15", context on, engine v3, with channelSelect and wordBoost on, gives
    // "15_ctx_v3_ch_wb.json"; the suffixes always come in the order _ch, _iso, _wb.
    QString name = sceneFilter.value_or(QStringLiteral("all")) + QLatin1Char('_')
        + (switches.noContext ? QStringLiteral("noctx") : QStringLiteral("ctx")) + QLatin1Char('_')
        + engineToken(engine);
    if (switches.channelSelect)
        name += QStringLiteral("_ch");
    if (switches.voiceIsolation)
        name += QStringLiteral("_iso");
    if (switches.wordBoost)
        name += QStringLiteral("_wb");
    // The scene filter is outside input: it names one file in the cache folder and nothing else.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // After the slash replacement a name such as "../x_ctx_v3" reads ".._x_ctx_v3" and becomes
    // "_.._x_ctx_v3", so the name never starts with a dot.
    if (name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return name + QStringLiteral(".json");
}

std::optional<QMap<QString, QList<Caption>>> EventDirectEvaluation::loadCache(const QString& path)
{
    QFile file(path);
    // Every failure path returns none, which run treats as a cache miss and answers by
    // transcribing again.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QMap<QString, QList<Caption>> captions;
    try {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // One entry that is not an array rejects the whole file rather than only that clip.
            if (!it.value().isArray())
                return std::nullopt;
            // Indexing creates the entry even for an empty array, so a clip with no captions
            // survives the round trip as an empty list.
            QList<Caption>& list = captions[it.key()];
            for (const QJsonValue& value : it.value().toArray())
                list.append(Caption::fromJson(value));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return captions;
}

bool EventDirectEvaluation::storeCache(const QString& path, const QMap<QString, QList<Caption>>& captions)
{
    QJsonObject object;
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        QJsonArray array;
        for (const Caption& caption : it.value())
            array.append(caption.toJson());
        object.insert(it.key(), array);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier cache file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void EventDirectEvaluation::verificationGate(QList<MatchResult>& results, const QList<DialogueKeyword>& keywords,
                                             OllamaClient& server, const LogFunction& log)
{
    // The status request is awaited first so that isAvailable below reflects the server's current
    // answer.
    TaskWaiter::wait(server.checkStatus());
    int total = 0;
    int uncertain = 0;
    double low = 0;
    double high = 0;
    for (const MatchResult& result : results) {
        for (const CaptionMatch& match : result.matches) {
            // The first match seeds both bounds through total == 0; with no matches at all, the
            // logged range stays 0.00–0.00.
            low = total == 0 ? match.similarity : std::min(low, match.similarity);
            high = total == 0 ? match.similarity : std::max(high, match.similarity);
            ++total;
            if (match.similarity < VerificationStages::kUncertainBelow)
                ++uncertain;
        }
    }
    log(QStringLiteral("[LLM-VERIFY] gate: ollamaAvailable=%1, %2 matches, %3 uncertain (<0.80), sim-range %4\u2013%5")
            .arg(ValueFormatter::format(server.isAvailable()))
            .arg(total)
            .arg(uncertain)
            .arg(ValueFormatter::fixed(low, 2), ValueFormatter::fixed(high, 2)));
    // Without the server the results stay exactly as matching left them.
    if (!server.isAvailable()) {
        log(QStringLiteral("[LLM-VERIFY] gate did not run: Ollama not available"));
        return;
    }
    const QList<DialogueKeyword> sorted = EvaluationScope::linesByNumber(keywords);
    QList<LLMVerifier::KeywordVerificationInput> inputs;
    for (const MatchResult& result : results) {
        // Results for which verificationInput yields no input are never sent to the model and keep
        // all their matches.
        if (auto input = EvaluationScope::verificationInput(result, keywords, sorted, VerificationStages::kUncertainBelow))
            inputs.append(*input);
    }
    // With nothing uncertain no request is made and no closing line is logged.
    if (inputs.isEmpty())
        return;
    QList<LLMVerifier::VerificationResult> verdicts;
    // Any std::exception from the verifier ends the gate with the results untouched.
    try {
        verdicts = TaskWaiter::wait(
            LLMVerifier::shared().verifyAllPerKeyword(inputs, LLMVerifier::PromptStyle::multiTakeFrame, &server));
    } catch (const std::exception& error) {
        log(QStringLiteral("[LLM-VERIFY] gate did not run: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (verdicts.isEmpty()) {
        log(QStringLiteral("[LLM-VERIFY] gate did not run: the model answered no request"));
        return;
    }
    QSet<QString> rejected;
    for (const auto& verdict : verdicts) {
        // Only negative verdicts are collected; their key joins keyword id and caption text, and
        // removeRejected drops the matches with those keys and answers how many it removed.
        if (!verdict.isMatch)
            rejected.insert(EvaluationScope::verificationKey(verdict.keywordId, verdict.captionText));
    }
    const int removed = VerificationStages::removeRejected(results, rejected);
    log(QStringLiteral("[LLM-VERIFY] qwen3.5:9b rejected %1 matches across %2 uncertain keywords").arg(removed).arg(inputs.size()));
}

QStringList EventDirectEvaluation::perClipReport(const QList<MatchResult>& results, const QList<DialogueKeyword>& keywords,
                                                 const QMap<QString, QSet<qint64>>& numbersByClip)
{
    // Keyword numbers are looked up by id, because matches name keywords by id but the ground
    // truth counts numbers.
    QHash<QUuid, qint64> numberById;
    for (const DialogueKeyword& keyword : keywords)
        numberById.insert(keyword.id, keyword.number);
    QHash<QString, QSet<qint64>> appByClip;
    qsizetype instances = 0;
    for (const MatchResult& result : results) {
        // Matches are counted before the id lookup, so matches of a keyword missing from the list
        // still add to the instance total.
        instances += result.matches.size();
        const auto number = numberById.constFind(result.keywordId);
        if (number == numberById.constEnd())
            continue;
        for (const CaptionMatch& match : result.matches) {
            // A caption without a clip name contributes to no clip's found set.
            if (match.caption.clipName)
                appByClip[*match.caption.clipName].insert(*number);
        }
    }
    QStringList lines;
    lines.append(QStringLiteral("matchWithClips: %1 match instances across %2 clips").arg(instances).arg(appByClip.size()));
    int rawHits = 0, rawTruth = 0, mosClips = 0, mosKeywords = 0, tp = 0, truthCount = 0, fp = 0, full = 0, weak = 0;
    QList<double> recalls;
    // Only ground-truth clips are scored, so lines found on clips without titles never count as
    // false positives.
    for (auto it = numbersByClip.begin(); it != numbersByClip.end(); ++it) {
        const QSet<qint64>& gt = it.value();
        const QSet<qint64> app = appByClip.value(it.key());
        // The sets are copied because intersect and subtract change their receiver. Example: truth
        // {1,2,3} and found {2,3,7} give hit 2 and, further down, one false positive.
        const int hit = static_cast<int>(QSet<qint64>(gt).intersect(app).size());
        const int size = static_cast<int>(gt.size());
        rawHits += hit;
        rawTruth += size;
        const QString name = it.key().leftJustified(16, QLatin1Char(' '));
        // A clip whose name contains "MOS" in any letter case counts only into the raw totals and
        // stays out of recall, precision, full and weak.
        if (it.key().toUpper().contains(QStringLiteral("MOS"))) {
            ++mosClips;
            mosKeywords += size;
            lines.append(QStringLiteral("  %1 %2/%3  [MOS \u2014 kein Sync-Ton, ausgeschlossen]").arg(name).arg(hit).arg(size));
            continue;
        }
        tp += hit;
        truthCount += size;
        fp += static_cast<int>(QSet<qint64>(app).subtract(gt).size());
        // The check guards the division; with size 0 the recall is 0.
        const double recall = size > 0 ? static_cast<double>(hit) / size : 0.0;
        recalls.append(recall);
        if (hit == size)
            ++full;
        if (recall < 0.5)
            ++weak;
        lines.append(QStringLiteral("  %1 %2/%3 (%4%)").arg(name).arg(hit).arg(size).arg(ValueFormatter::fixed(recall * 100, 0)));
    }
    // A zero denominator yields 0, so an empty category prints 0.0% instead of dividing by zero.
    auto ratio = [](double a, double b) { return b > 0 ? a / b * 100 : 0.0; };
    double recallSum = 0;
    for (double r : recalls)
        recallSum += r;
    lines.append(QStringLiteral("=== EVENT-DIRECT PER-CLIP RECALL+PRECISION (REAL path) ==="));
    // Micro recall pools hits over clips while macro averages per-clip recalls. Example: clips at
    // 1/1 and 1/3 give micro 2/4 = 50.0% and macro (100 + 33.3) / 2 = 66.7%.
    lines.append(QStringLiteral("Recall (ohne MOS): %1% (%2/%3)  macro: %4%  |  %5@100%, %6<50%  | %7 Clips")
                     .arg(percent(ratio(tp, truthCount))).arg(tp).arg(truthCount)
                     .arg(percent(ratio(recallSum, static_cast<double>(recalls.size()))))
                     .arg(full).arg(weak).arg(recalls.size()));
    // The raw line, MOS clips included, appears only when at least one MOS clip was left out.
    if (mosClips >= 1) {
        lines.append(QStringLiteral("  (raw inkl. MOS: %1% (%2/%3); %4 MOS-Clips / %5 KW ausgeschlossen)")
                         .arg(percent(ratio(rawHits, rawTruth))).arg(rawHits).arg(rawTruth).arg(mosClips).arg(mosKeywords));
    }
    // Example: TP=8 and FP=2 print 80.0%.
    lines.append(QStringLiteral("Precision (lower bound, ohne MOS): %1% (TP=%2 FP=%3) \u2014 FP z\u00e4hlt legit untitled-Vorkommen mit")
                     .arg(percent(ratio(tp, tp + fp))).arg(tp).arg(fp));
    return lines;
}

bool EventDirectEvaluation::run(const QString& eventXMLPath, const QString& titlesXMLPath,
                                const std::optional<QString>& sceneFilter, const std::optional<QString>& eventFilter)
{
    // Header and inputs.
    log(QStringLiteral("=== EVENT-DIRECT EVAL (REAL production path) ==="));
    log(QStringLiteral("event: ") + eventXMLPath + QStringLiteral("\nGT-titles: ") + titlesXMLPath
        + QStringLiteral("  scene: ") + sceneFilter.value_or(QStringLiteral("ALL")));
    const std::optional<QList<HumanTitle>> parsed = EventDirectEvalHelpers::readTitles(titlesXMLPath, eventXMLPath, m_log);
    // A failed title read answers false without a line here.
    if (!parsed)
        return false;

    // Ground truth and keywords.
    const GroundTruth truth = groundTruth(*parsed, sceneFilter);
    // No titles usually means the scene filter matched no clip name.
    if (truth.titles.isEmpty()) {
        log(QStringLiteral("ERROR: no GT titles (sceneFilter '") + sceneFilter.value_or(QString()) + QStringLiteral("' wrong?)"));
        return false;
    }
    QSet<QString> clipNames;
    for (const HumanTitle& title : truth.titles)
        clipNames.insert(*title.clipName);
    log(QStringLiteral("GT: %1 editor titles across %2 clips").arg(truth.titles.size()).arg(clipNames.size()));
    log(QStringLiteral("Derived %1 unique keywords").arg(truth.keywords.size()));

    // Switches and cache: the cache file is named for the engine that makes its transcripts.
    const Switches switches = Switches::fromEnvironment();
    // The engine is chosen before import so the cache file can be looked up under the name of the
    // engine that would make the transcripts.
    TranscriptionModelVersion engine = engineThatRuns(switches);
    QString cachePath = QDir(cacheFolder()).filePath(cacheFileName(sceneFilter, switches, engine));

    // Import.
    EventImportResult imported;
    try {
        imported = EventImporter::shared().importEvent(QUrl::fromLocalFile(eventXMLPath), eventFilter);
    } catch (const std::exception&) {
        log(QStringLiteral("ERROR: importEvent failed"));
        return false;
    }
    log(QStringLiteral("Imported: %1 clips, %2 groups").arg(imported.clips.size()).arg(imported.groups.size()));
    // The filter works on a copy, so the import itself stays as it was for the counts logged
    // above.
    EventImportResult event = imported;
    if (sceneFilter) {
        event.clips.removeIf([&](const EventClipInfo& clip) { return !clip.clipName.startsWith(*sceneFilter); });
        event.groups.removeIf([&](const EventClipGroup& group) { return !group.groupName.startsWith(*sceneFilter); });
        // Takes are rebuilt from the groups that remain, so no take refers to a group the filter
        // removed.
        event.takes = EventImporter::buildTakes(event.groups, event.frameRate);
        event.schemaVersion = 4;
        log(QStringLiteral("Filtered to '%1': %2 clips, %3 groups").arg(*sceneFilter).arg(event.clips.size()).arg(event.groups.size()));
    }
    // The frame rate is rounded to whole frames, e.g. 23.976 becomes 24 and 29.97 becomes 30.
    const int fps = static_cast<int>(std::round(event.frameRate));
    QList<SyncClipData> syncClips;
    // Each clip's position in the filtered list goes to syncClip with it.
    for (int i = 0; i < event.clips.size(); ++i)
        syncClips.append(EventDirectEvalHelpers::syncClip(event.clips[i], i, fps));

    // Transcripts: from the cache, else transcribed.
    const QString ctx = switches.noContext ? QStringLiteral("false") : QStringLiteral("true");
    const auto engineNameOf = [](TranscriptionModelVersion version) {
        switch (version) {
        case TranscriptionModelVersion::speechAnalyzer:
            return QStringLiteral("SpeechAnalyzer triple-engine");
        case TranscriptionModelVersion::v3:
            return QStringLiteral("Parakeet v3");
        default:
            return TranscriptionModelVersions::displayName(version);
        }
    };
    QMap<QString, QList<Caption>> captionsPerClip;
    if (auto cached = loadCache(cachePath)) {
        // On a cache hit no model is loaded and the engine stays the one from engineThatRuns,
        // which also names it in the log.
        captionsPerClip = *cached;
        log(QStringLiteral("Loaded %1 clips from cache (%2)").arg(captionsPerClip.size()).arg(cachePath));
    } else {
        TranscriptionService& service = TranscriptionService::shared();
        // The engine is reset to what the switches ask for, regardless of platform; whether it can
        // run is decided by isModelReady below.
        engine = switches.speechAnalyzer ? TranscriptionModelVersion::speechAnalyzer : TranscriptionModelVersion::v3;
        QString languageCode = QStringLiteral("de");
        // Models are unloaded and v3 is loaded whatever the mode; a failure here is only logged,
        // because the readiness check decides what runs.
        service.unloadModels();
        try {
            TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
            log(QStringLiteral("Parakeet asrManager loaded (isModelLoaded=%1)").arg(ValueFormatter::format(service.isModelLoaded())));
        } catch (const std::exception& error) {
            log(QStringLiteral("Parakeet v3 not available: ") + QString::fromUtf8(error.what()));
        }
        if (!service.isModelReady(engine)) {
            // The engine this mode asks for does not exist here: the built-in recogniser stands in,
            // with the one language it has.
            engine = TranscriptionModelVersion::appleSpeech;
            languageCode = QStringLiteral("en-US");
            log(QStringLiteral("Using %1 (%2) instead").arg(engineNameOf(engine), languageCode));
            try {
                if (!service.isModelReady(engine))
                    TaskWaiter::wait(service.loadModels(engine));
            } catch (const std::exception& error) {
                log(QStringLiteral("ERROR: loadModels ") + TranscriptionModelVersions::rawValue(engine) + QLatin1Char(' ')
                    + QString::fromUtf8(error.what()));
                return false;
            }
        }
        QStringList context;
        // Unless context is off, every ground-truth line is handed to the transcriber as context.
        if (!switches.noContext) {
            for (const DialogueKeyword& keyword : truth.keywords)
                context.append(keyword.dialogue);
        }
        EventDirectTranscriber& transcriber = EventDirectTranscriber::shared();
        try {
            captionsPerClip = TaskWaiter::wait(transcriber.transcribeAllClips(event, languageCode, context, engine, false));
        } catch (const std::exception& error) {
            log(QStringLiteral("ERROR: transcribeAllClips ") + QString::fromUtf8(error.what()));
            return false;
        }
        // Groups that failed are no transcripts: a run where every one failed has nothing to
        // measure, and a partial result is not cached, so the next run tries them again.
        const QList<EventDirectTranscriber::GroupIssue> failed = transcriber.failedGroups();
        QStringList failures;
        for (const auto& issue : failed)
            failures.append(issue.group + QStringLiteral(" (") + issue.reason + QLatin1Char(')'));
        // With some groups failed but captions left, the run goes on and scores the partial
        // result.
        if (!failed.isEmpty() && captionsPerClip.isEmpty()) {
            log(QStringLiteral("ERROR: transcription failed for every clip group: ") + failures.join(QStringLiteral(", ")));
            return false;
        }
        // The name is rebuilt for the engine that actually ran, e.g. a speech-analyser request
        // that fell back to the built-in recogniser is stored as "..._pocketsphinx.json", not
        // "..._sa.json".
        cachePath = QDir(cacheFolder()).filePath(cacheFileName(sceneFilter, switches, engine));
        if (!failed.isEmpty()) {
            log(QStringLiteral("WARNING: %1 clip groups failed, the result is not cached: ").arg(failed.size())
                + failures.join(QStringLiteral(", ")));
        } else if (!captionsPerClip.isEmpty()) {
            if (storeCache(cachePath, captionsPerClip))
                log(QStringLiteral("Cached \u2192 ") + cachePath);
            else
                log(QStringLiteral("Could not write the cache ") + cachePath);
        }
    }
    const QString engineName = engineNameOf(engine);
    qsizetype captionCount = 0;
    // The map is copied into a hash because the matcher takes its captions per clip in that form.
    QHash<QString, QList<Caption>> captionsHash;
    for (auto it = captionsPerClip.begin(); it != captionsPerClip.end(); ++it) {
        captionCount += it.value().size();
        captionsHash.insert(it.key(), it.value());
    }
    log(QStringLiteral("ASR engine: %1 (ctx=%2)").arg(engineName, ctx));
    log(QStringLiteral("Event-Direct: %1 clips, %2 captions (ctx=%3)").arg(captionsPerClip.size()).arg(captionCount).arg(ctx));

    // Matching, gate and report.
    QList<MatchResult> results = CaptionMatcher::shared().matchWithClips(truth.keywords, syncClips, captionsHash, 0.4,
                                                                         false, QStringLiteral("de"));
    // The gate runs after matching and before the report, so matches it rejects are missing from
    // every figure.
    if (switchOn("QXR_LLM_VERIFY"))
        verificationGate(results, truth.keywords, OllamaClient::shared(), m_log);
    for (const QString& line : perClipReport(results, truth.keywords, truth.numbersByClip))
        log(line);
    // True once the report is logged, whether or not the gate ran or removed anything.
    return true;
}
