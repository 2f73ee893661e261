/*
 * Runs the end-to-end matching evaluation on one test folder below a fixed training-data root: it
 * finds the titles, audio and script, parses the editor's titles as ground truth, transcribes the
 * audio through the transcript cache, parses the script and narrows it to the scene's characters
 * and scenes. Matching then takes one of three paths chosen by the options: forced alignment,
 * per-clip matching over the synchronised clips, or lexical caption matching, which is also the
 * fallback. Each failing stage logs an error and returns a failure result, carrying the title
 * count once it is known; otherwise everything goes to the report.
 */
#include "evaluation/MatchingEngineTest.h"

#include "evaluation/AudioFingerprintService.h"
#include "evaluation/EditorTitles.h"
#include "evaluation/EvaluationLog.h"
#include "evaluation/EvaluationReport.h"
#include "evaluation/EvaluationScope.h"
#include "evaluation/EvaluationText.h"
#include "evaluation/EvaluationTranscriptCache.h"
#include "evaluation/verification/VerificationStages.h"
#include "core/AppPaths.h"
#include "core/TaskWaiter.h"
#include "core/ValueFormatter.h"
#include "fcpxml/FCPXMLDocument.h"
#include "matching/CTCForcedAligner.h"
#include "matching/CaptionMatcher.h"
#include "matching/SyncClipMatcher.h"
#include "script/ScriptParser.h"
#include "transcription/TranscriptionService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

MatchingEngineTest& MatchingEngineTest::shared()
{
    // One harness for the process, rooted in the private temporary folder; the static local is
    // built on first use.
    static MatchingEngineTest harness(AppPaths::privateTempPath(QStringLiteral("QXR_Training")));
    return harness;
}

// The root is cleaned once so resolveBelowRoot can compare prefixes against it directly.
MatchingEngineTest::MatchingEngineTest(QString trainingDataRoot) : m_root(QDir::cleanPath(trainingDataRoot)) {}

std::optional<QString> MatchingEngineTest::resolveBelowRoot(const QString& relative) const
{
    // cleanPath folds "..": with root "/t", "a/../b" becomes "/t/b" and is kept, while "../x"
    // becomes "/x" and is refused. The appended "/" in the prefix test keeps a sibling such as
    // "/t2" out.
    const QString path = QDir::cleanPath(m_root + QLatin1Char('/') + relative);
    if (path == m_root || path.startsWith(m_root + QLatin1Char('/')))
        return path;
    return std::nullopt;
}

MatchingEngineTest::TestFolderFiles MatchingEngineTest::scanTestFolder(const QString& folder)
{
    TestFolderFiles files;
    const QDir dir(folder);
    // Entries come sorted by name and a later match overwrites an earlier one, so with several
    // candidates the last name of each kind wins; hidden entries are included and the extension
    // tests are case-sensitive.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(QStringLiteral(".fcpxmld")))
            files.titlesPath = dir.filePath(name) + QStringLiteral("/Info.fcpxml");
        else if (name.endsWith(QStringLiteral(".m4a")) || name.endsWith(QStringLiteral(".wav")) || name.endsWith(QStringLiteral(".mp3")))
            files.audioPath = dir.filePath(name);
        else if (name.endsWith(QStringLiteral(".pdf")))
            files.scriptPath = dir.filePath(name);
    }
    return files;
}

EndToEndResult MatchingEngineTest::runEndToEndTest(const EndToEndOptions& options)
{
    // Logs to the end-to-end log file with time-of-day stamps.
    return runEndToEndTest(options, EvaluationLog(EvaluationLog::endToEndLogPath(), EvaluationLog::Stamp::timeOfDay));
}

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QStringList sortedJoined(const QSet<QString>& values)
{
    // Sorted so the logged character list has a stable order, since set iteration order is not
    // defined.
    QStringList list(values.begin(), values.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Logs the fingerprint similarities of the places where the same line was matched.
void logAudioSanity(const QString& audioPath, const QList<DialogueKeyword>& lines, const QList<MatchResult>& results,
                    const EvaluationLog& log, QStringList& details)
{
    AudioFingerprintService& service = AudioFingerprintService::shared();
    service.loadAudio(audioPath);
    QList<std::pair<qint64, QList<std::vector<float>>>> kept;
    for (const DialogueKeyword& line : EvaluationScope::linesByNumber(lines)) {
        // Only the first result carrying the line's id is used.
        const auto result = std::find_if(results.begin(), results.end(),
                                         [&](const MatchResult& r) { return r.keywordId == line.id; });
        if (result == results.end())
            continue;
        QList<std::vector<float>> prints;
        // At most the first 12 matches are fingerprinted; matches with no fingerprint are skipped,
        // and a line needs two prints for a within-line comparison.
        for (const CaptionMatch& match : result->matches.mid(0, 12)) {
            // Caption frames count on the captions' own rate.
            if (auto print = service.fingerprint(match.caption.startTime, match.caption.endTime, EvaluationScope::kCaptionFps))
                prints.append(std::move(*print));
        }
        if (prints.size() >= 2)
            kept.append({ line.number, prints });
    }
    log.log(QStringLiteral("[Audio-Sanity] %1 keywords with ≥2 fingerprints").arg(kept.size()));
    // Only the first 8 kept lines are reported, but each is compared against every other kept
    // line.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, kept.size()); ++i) {
        const auto& [number, prints] = kept[i];
        double intraSum = 0;
        int intraCount = 0;
        // intra averages every pair of one line's prints: 3 prints give the pairs (0,1), (0,2) and
        // (1,2), so intraCount is 3.
        for (qsizetype a = 0; a < prints.size(); ++a) {
            for (qsizetype b = a + 1; b < prints.size(); ++b) {
                intraSum += AudioFingerprintService::similarity(prints[a], prints[b]);
                ++intraCount;
            }
        }
        double interSum = 0;
        int interCount = 0;
        // inter compares only the first print of this line with the first print of each other kept
        // line.
        for (const auto& [otherNumber, otherPrints] : kept) {
            if (otherNumber == number)
                continue;
            interSum += AudioFingerprintService::similarity(prints.first(), otherPrints.first());
            ++interCount;
        }
        // A zero count yields 0.0 instead of dividing by zero, e.g. when only one line was kept.
        const double intra = intraCount > 0 ? intraSum / intraCount : 0.0;
        const double inter = interCount > 0 ? interSum / interCount : 0.0;
        log.log(QStringLiteral("[Audio-Sanity] KW#%1: intra=%2 inter=%3 Δ=%4")
                    .arg(number)
                    .arg(ValueFormatter::fixed(intra, 3), ValueFormatter::fixed(inter, 3), ValueFormatter::fixed(intra - inter, 3)));
    }
    details.append(QStringLiteral("Audio-Sanity logged for %1 keywords").arg(kept.size()));
}

}

EndToEndResult MatchingEngineTest::runEndToEndTest(const EndToEndOptions& options, const EvaluationLog& log)
{
    // 1. Start.
    log.reset();
    // Collects short summary lines from every stage; they go into the report at the end.
    QStringList details;
    log.log(QStringLiteral("=== END-TO-END TEST: App vs Human Timeline ==="));
    log.log(QStringLiteral("Test folder: ") + options.testFolder);
    log.log(QString());

    // 2. Inputs.
    const std::optional<QString> folder = resolveBelowRoot(options.testFolder);
    // A path that leaves the root or is not a directory fails here; the log shows the resolved
    // path when there is one, else the raw option.
    if (!folder || !QFileInfo(*folder).isDir()) {
        log.log(QStringLiteral("ERROR: Cannot read folder ") + folder.value_or(options.testFolder));
        return EndToEndResult::failure(QStringLiteral("Folder not found"));
    }
    const TestFolderFiles files = scanTestFolder(*folder);
    const QString& titlesPath = files.titlesPath;
    const QString& audioPath = files.audioPath;
    const QString& scriptPath = files.scriptPath;
    // All three files are required; the log records which were found.
    if (titlesPath.isEmpty() || audioPath.isEmpty() || scriptPath.isEmpty()) {
        log.log(QStringLiteral("ERROR: Missing files. Found: fcpxml=%1, audio=%2, script=%3")
                    .arg(flag(!titlesPath.isEmpty()), flag(!audioPath.isEmpty()), flag(!scriptPath.isEmpty())));
        return EndToEndResult::failure(QStringLiteral("Missing test files"));
    }
    log.log(QStringLiteral("Files found:"));
    log.log(QStringLiteral("  FCPXML: ") + QFileInfo(titlesPath).fileName());
    log.log(QStringLiteral("  Audio: ") + QFileInfo(audioPath).fileName());
    log.log(QStringLiteral("  Script: ") + QFileInfo(scriptPath).fileName());
    log.log(QString());

    // 3. Titles.
    log.log(QStringLiteral("[1/4] Parsing human timeline..."));
    // Titles that cannot be read or parsed are no ground truth: a report over no titles would
    // pass for an evaluation that never compared anything.
    QFile titlesFile(titlesPath);
    if (!titlesFile.open(QIODevice::ReadOnly)) {
        log.log(QStringLiteral("  ERROR: Cannot read titles document: ") + titlesFile.errorString());
        return EndToEndResult::failure(QStringLiteral("Titles parsing failed"));
    }
    // Decoded as UTF-8, and the frame rate is detected from the same text the titles are parsed
    // from.
    const QString titlesText = QString::fromUtf8(titlesFile.readAll());
    const double titleFps = EditorTitles::detectFrameRate(titlesText);
    QList<HumanTitle> parsedTitles;
    try {
        parsedTitles = EditorTitles::parseHumanTitles(titlesText, titleFps);
    } catch (const std::exception& error) {
        log.log(QStringLiteral("  ERROR: Titles parsing failed: ") + QString::fromUtf8(error.what()));
        return EndToEndResult::failure(QStringLiteral("Titles parsing failed"));
    }
    QList<HumanTitle> titles;
    // Action-Cut markers are dropped before the timeline shift, so N counts dialogue titles only.
    for (const HumanTitle& title : parsedTitles) {
        if (EvaluationScope::isDialogueTitle(title))
            titles.append(title);
    }
    // Every comparison below runs on the captions' timeline.
    titles = EvaluationScope::titlesOnCaptionTimeline(titles, titleFps);
    const int N = static_cast<int>(titles.size());
    log.log(QStringLiteral("  Found %1 human dialogue titles").arg(N));
    details.append(QStringLiteral("Human dialogue titles: %1").arg(N));

    // 4. Transcript.
    const TranscriptionModelVersion requested = TranscriptionModelVersion::speechAnalyzer;
    const QString engineName = TranscriptionModelVersions::displayName(requested);
    log.log(QStringLiteral("[2/4] Transcribing audio with %1...").arg(engineName));
    QElapsedTimer timer;
    // The timer also covers the cache lookup and any model load, so the logged time is more than
    // recognition alone.
    timer.start();
    const QStringList bias = EvaluationScope::asrBiasPhrases(titles, options.useAsrBias);
    // The cache entry follows the bias actually used: an empty phrase list, whether the option is
    // off or no title qualifies, reads and writes the unbiased entry. Without a readable audio
    // file there is no name and the cache is skipped.
    const std::optional<QString> cacheName = EvaluationTranscriptCache::fileName(
        audioPath, TranscriptionModelVersions::rawValue(requested), !bias.isEmpty());
    const QString cachePath = cacheName ? QDir(EvaluationTranscriptCache::folder()).filePath(*cacheName) : QString();
    QList<TranscriptionSegment> segments;
    if (auto cached = cacheName ? EvaluationTranscriptCache::load(cachePath) : std::nullopt) {
        segments = *cached;
        log.log(QStringLiteral("  [cache] Transkript geladen (%1 segments) — kein Re-Transcribe").arg(segments.size()));
        details.append(QStringLiteral("Transcription: %1 segments (cached)").arg(segments.size()));
    } else {
        TranscriptionService& service = TranscriptionService::shared();
        TranscriptionModelVersion engine = requested;
        if (!service.isModelReady(engine)) {
            // This engine does not exist here; the built-in recogniser stands in.
            engine = TranscriptionModelVersion::appleSpeech;
            log.log(QStringLiteral("  %1 is not available on this system; using %2")
                        .arg(engineName, TranscriptionModelVersions::displayName(engine)));
        }
        try {
            // Checked again because the engine may have been replaced above; the load is awaited
            // synchronously and any exception ends the run.
            if (!service.isModelReady(engine)) {
                log.log(QStringLiteral("  Loading %1 model...").arg(TranscriptionModelVersions::displayName(engine)));
                TaskWaiter::wait(service.loadModels(engine));
                log.log(QStringLiteral("  Model loaded"));
            }
        } catch (const std::exception& error) {
            log.log(QStringLiteral("  ERROR: Failed to load model: ") + QString::fromUtf8(error.what()));
            return EndToEndResult::failure(QStringLiteral("Model load failed"), N);
        }
        QFile audio(audioPath);
        if (!audio.open(QIODevice::ReadOnly)) {
            log.log(QStringLiteral("  ERROR: Cannot read audio file"));
            return EndToEndResult::failure(QStringLiteral("Audio read failed"), N);
        }
        // The whole audio file is read into memory and passed to the recogniser as data, with its
        // file name, sentence segmentation, German as the language and the bias phrases.
        const QByteArray audioData = audio.readAll();
        if (!bias.isEmpty())
            log.log(QStringLiteral("  [HEBEL B] ASR-Bias aktiv: %1 erwartete Phrasen an Triple-Engine").arg(bias.size()));
        try {
            segments = TaskWaiter::wait(service.transcribeFromData(audioData, QFileInfo(audioPath).fileName(), false,
                                                                   SegmentationMode::sentence, engine,
                                                                   QStringLiteral("de"), bias));
        } catch (const std::exception& error) {
            log.log(QStringLiteral("  ERROR: Transcription failed: ") + QString::fromUtf8(error.what()));
            return EndToEndResult::failure(QStringLiteral("Transcription failed"), N);
        }
        // A failed store only skips the log line; the run goes on with the fresh transcript.
        if (cacheName && EvaluationTranscriptCache::store(cachePath, segments))
            log.log(QStringLiteral("  [cache] Transkript gespeichert: ") + *cacheName);
        const QString elapsed = ValueFormatter::fixed(static_cast<double>(timer.elapsed()) / 1000.0, 1);
        log.log(QStringLiteral("  Transcribed %1 segments in %2s").arg(segments.size()).arg(elapsed));
        details.append(QStringLiteral("Transcription: %1 segments in %2s").arg(segments.size()).arg(elapsed));
    }

    // 5. Script.
    log.log(QStringLiteral("[3/4] Parsing script..."));
    QList<DialogueKeyword> parsedLines;
    try {
        // ParserError is caught before the general handler so its own description is logged.
        parsedLines = ScriptParser::shared().parsePDF(scriptPath, std::nullopt, {});
    } catch (const ParserError& error) {
        log.log(QStringLiteral("  ERROR: Script parsing failed: ") + error.errorDescription());
        return EndToEndResult::failure(QStringLiteral("Script parsing failed"), N);
    } catch (const std::exception& error) {
        log.log(QStringLiteral("  ERROR: Script parsing failed: ") + QString::fromUtf8(error.what()));
        return EndToEndResult::failure(QStringLiteral("Script parsing failed"), N);
    }
    log.log(QStringLiteral("  Parsed %1 total keywords from script").arg(parsedLines.size()));

    // 6. Scope.
    const QSet<QString> characters = EvaluationScope::titleCharacters(titles);
    log.log(QStringLiteral("  Characters in human timeline: ") + sortedJoined(characters).join(QStringLiteral(", ")));
    const QSet<QString> scenes = EvaluationScope::sceneNumbersFromFolderName(options.testFolder);
    QList<DialogueKeyword> lines;
    for (const DialogueKeyword& line : parsedLines) {
        // Without scene numbers in the folder name only the characters filter the script; with
        // them, keywordInScope also applies the scenes.
        if (scenes.isEmpty() ? EvaluationScope::keywordOfCharacters(line, characters)
                             : EvaluationScope::keywordInScope(line, characters, scenes))
            lines.append(line);
    }
    if (scenes.isEmpty()) {
        log.log(QStringLiteral("  Filtered to %1 keywords (characters: %2)").arg(lines.size()).arg(characters.size()));
    } else {
        QStringList sceneList(scenes.begin(), scenes.end());
        // Scene numbers are sorted as integers, so "9" comes before "10" in the log.
        std::sort(sceneList.begin(), sceneList.end(), [](const QString& a, const QString& b) {
            return a.toLongLong() < b.toLongLong();
        });
        log.log(QStringLiteral("  Filtered to %1 keywords (characters + scenes %2)").arg(lines.size()).arg(sceneList.join(QStringLiteral(", "))));
    }
    details.append(QStringLiteral("Script keywords (matching characters): %1").arg(lines.size()));

    // 7. Lines from titles.
    if (options.keywordsFromTitles) {
        // Replaces the script-derived lines completely, while the earlier detail line still
        // reports the script count.
        lines = EvaluationScope::keywordsFromTitles(titles);
        log.log(QStringLiteral("  [Option A] Keywords aus %1 Titeln abgeleitet → %2 unique keywords").arg(N).arg(lines.size()));
        details.append(QStringLiteral("Keywords from titles: %1 unique (von %2 Titeln)").arg(lines.size()).arg(N));
    }

    // 8. Matching.
    log.log(QStringLiteral("[4/4] Running CaptionMatcher..."));
    QList<Caption> captions;
    for (const TranscriptionSegment& segment : segments)
        captions.append(EvaluationScope::captionFromSegment(segment, EvaluationScope::kCaptionFps));
    QList<MatchResult> results;
    // lexical starts true only without alignment; the per-clip path clears it only when clips were
    // found, so an empty clip list falls through to lexical matching.
    bool lexical = !options.useCTCAlignment;
    if (options.useCTCAlignment) {
        log.log(QStringLiteral("[CTC] Running forced alignment via Python venv..."));
        QElapsedTimer ctcTimer;
        ctcTimer.start();
        try {
            const CTCForcedAligner::AlignmentResult alignment = CTCForcedAligner::align(audioPath, lines);
            qsizetype aligned = 0;
            for (const CTCForcedAligner::KeywordAlignment& entry : alignment.keywords) {
                // aligned counts entries with a start time while the details line counts converted
                // results, so the two figures can differ.
                if (EvaluationScope::alignmentHasStart(entry))
                    ++aligned;
                if (auto result = EvaluationScope::alignmentToMatchResult(entry, lines, EvaluationScope::kCaptionFps))
                    results.append(*result);
            }
            log.log(QStringLiteral("[CTC] Aligned %1/%2 keywords in %3s (audio %4s, %5 words)")
                        .arg(aligned)
                        .arg(lines.size())
                        .arg(ValueFormatter::fixed(static_cast<double>(ctcTimer.elapsed()) / 1000.0, 1),
                             ValueFormatter::fixed(alignment.audio_duration, 1))
                        .arg(alignment.total_words_aligned));
            details.append(QStringLiteral("CTC aligned %1 / %2 keywords").arg(results.size()).arg(lines.size()));
        } catch (const CTCForcedAligner::CTCError& error) {
            log.log(QStringLiteral("[CTC] ERROR: ") + error.description());
            return EndToEndResult::failure(QStringLiteral("CTC failed: ") + error.description(), N);
        }
    } else if (options.usePerClip) {
        // The synchronised clips are read from the titles document at the whole-number rate 24.
        const QList<SyncClipData> clips = SyncClipMatcher::extractSyncClips(titlesText, static_cast<int>(EvaluationScope::kCaptionFps));
        int64_t projectStart = 0;
        try {
            const FCPXMLDocument document = FCPXMLDocument::fromXmlString(titlesText);
            // A document without a project, or one that fails to parse, leaves the start at frame
            // 0.
            projectStart = EvaluationScope::sequenceStartFrames(document, EvaluationScope::kCaptionFps).value_or(0);
        } catch (const std::exception&) {
            projectStart = 0;
        }
        log.log(QStringLiteral("[PerClip] %1 sync-clips (takes), tcStart=%2 frames, %3 captions")
                    .arg(clips.size()).arg(projectStart).arg(captions.size()));
        if (clips.isEmpty()) {
            log.log(QStringLiteral("[PerClip] WARNING: no sync-clips in autosequence — falling back to lexical"));
        } else {
            lexical = false;
            QList<Caption> shifted;
            for (const Caption& caption : captions)
                shifted.append(EvaluationScope::shiftCaption(caption, projectStart));
            const SyncClipMatcher matcher;
            const SyncClipMatcher::MatchAllResult matched =
                matcher.matchAllClips(lines, shifted, clips, 0.4, false, QStringLiteral("de"));
            for (const MatchResult& result : SyncClipMatcher::convertToMatchResults(matched.results, lines))
                results.append(EvaluationScope::shiftMatchResult(result, projectStart));
            int instances = 0;
            for (const MatchResult& result : results)
                instances += static_cast<int>(result.matches.size());
            log.log(QStringLiteral("[PerClip] %1 clips matched, %2 keyword-results, %3 total instances (%4 diagnostics)")
                        .arg(matched.results.size()).arg(results.size()).arg(instances).arg(matched.diagnostics.size()));
        }
    }
    if (lexical)
        results = CaptionMatcher::shared().matchKeywordsToCaptions(lines, captions, 0.4, true, false);

    // 9. Audio check.
    if (options.useAudioSanity)
        logAudioSanity(audioPath, lines, results, log, details);

    // 10. Language-model stages.
    VerificationStages::runAll(options, { lines, results, details, log }, EvaluationScope::kCaptionFps);

    // 11. Report.
    EvaluationReport::Inputs inputs;
    inputs.titles = titles;
    inputs.titleFps = titleFps;
    inputs.lines = lines;
    inputs.captions = captions;
    inputs.results = results;
    inputs.details = details;
    if (EvaluationReport::dumpEnabled())
        inputs.dumpPath = EvaluationReport::dumpPathFor(options.testFolder);
    return EvaluationReport::run(inputs, log);
}
