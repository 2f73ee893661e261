/*
 * Decides, from the raw argument list, which non-interactive mode the process runs in. Two static
 * tables drive this. The self-check rows are matched in table order by matchingSelfCheck and run
 * synchronously by runSelfCheckIfRequested, with arguments read by position after the winning
 * flag. The developer flags are queued on the event loop by startDeveloperFlagsIfRequested and end
 * the process through QCoreApplication::exit. usesOffscreenPlatform and hasCommandLineMode only
 * inspect the same tables, so they can be asked before anything runs. Both tables are
 * function-local statics built on first call and never changed, so pointers into them stay valid.
 */
#include "KestruneProApp.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "selfchecks/export/CaptionInjectionTest.h"
#include "selfchecks/export/KeywordInjectionTest.h"
#include "selfchecks/export/ExportScopeTests.h"
#include "selfchecks/import/MulticamSyncTests.h"
#include "selfchecks/script/ScriptParserCharacterNameTests.h"
#include "selfchecks/script/SceneMergeTests.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptReparseTests.h"
#include "selfchecks/script/SceneFilterTests.h"
#include "selfchecks/script/MatchAnchorTests.h"
#include "selfchecks/script/BlockEditorLineOpsTests.h"
#include "selfchecks/sessions/ScriptTransferTests.h"
#include "selfchecks/shortcuts/ShortcutRegistryTests.h"
#include "selfchecks/export/RejectedRatingExportTests.h"
#include "selfchecks/import/SyncClipRejectMarkerTests.h"
#include "selfchecks/editor/TimelineDragEngineTests.h"
#include "selfchecks/editor/EditLockTests.h"
#include "selfchecks/editor/ClipGroupDissolveTests.h"
#include "selfchecks/editor/TimecodeDisplayTests.h"
#include "selfchecks/editor/TimelineFollowTests.h"
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"
#include "selfchecks/editor/CanonicalStoreTests.h"
#include "selfchecks/editor/CoLocatedBlockTests.h"
#include "selfchecks/import/WildTrackTests.h"
#include "selfchecks/offscreen/AdversarialReviewHarness.h"
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"
#include "selfchecks/offscreen/MiniTimelinePopupClampHarness.h"
#include "selfchecks/offscreen/ScriptRowVisualHarness.h"
#include "selfchecks/offscreen/SessionSwitchHarness.h"
#include "selfchecks/transcription/CaptionGeometryStalenessTests.h"
#include "selfchecks/transcription/TranscriptCacheForceRefreshTests.h"
#include "evaluation/MatchingEngineTest.h"
#include "selfchecks/audio/ChannelAnalyzerTests.h"
#include "evaluation/engines/TranscriptionComparisonTest.h"
#include "cli/CLIAdapter.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>

// The self-check table, in test order: the first flag of the table that is present wins.
const std::vector<KestruneProApp::SelfCheck>& KestruneProApp::selfChecks()
{
    // Each row pairs an exact argument string with a thread kind, a default output folder name and
    // a callback. Only the offscreen rows set a folder name, and it matters only when no argument
    // follows the flag. Inserting a row above an existing one changes which check wins when both
    // flags are given.
    static const std::vector<SelfCheck> table = {
        {QStringLiteral("--run-storemodel-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return CanonicalStoreTests::runAll(); }},
        {QStringLiteral("--run-dragengine-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return TimelineDragEngineTests::runAll(); }},
        {QStringLiteral("--run-multicam-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return MulticamSyncTests::runAll(); }},
        {QStringLiteral("--dump-mc-anchors"), HarnessKind::Asynchronous, QString(),
         [](const HarnessArguments& a) { return MulticamSyncTests::dumpAnchors(a.eventPath, a.eventFilter); }},
        {QStringLiteral("--run-syncclip-reject-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return SyncClipRejectMarkerTests::runAll(); }},
        {QStringLiteral("--run-scriptparser-charname-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ScriptParserCharacterNameTests::runAll(); }},
        {QStringLiteral("--run-shortcut-registry-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ShortcutRegistryTests::runAll(); }},
        {QStringLiteral("--run-reject-rating-export-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return RejectedRatingExportTests::runAll(); }},
        {QStringLiteral("--run-export-scope-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ExportScopeTests::runAll(); }},
        {QStringLiteral("--run-timecode-display-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return TimecodeDisplayTests::runAll(); }},
        {QStringLiteral("--run-scenemerge-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return SceneMergeTests::runAll(); }},
        {QStringLiteral("--run-blockeditor-lineops-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return BlockEditorLineOpsTests::runAll(); }},
        {QStringLiteral("--run-scenefilter-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return SceneFilterTests::runAll(); }},
        {QStringLiteral("--run-reparse-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ScriptReparseTests::runAll(); }},
        {QStringLiteral("--run-caption-staleness-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return CaptionGeometryStalenessTests::runAll(); }},
        {QStringLiteral("--run-numbering-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return KeywordNumberingTests::runAll(); }},
        {QStringLiteral("--run-scripttransfer-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ScriptTransferTests::runAll(); }},
        {QStringLiteral("--run-clipgroup-dissolve-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return ClipGroupDissolveTests::runAll(); }},
        {QStringLiteral("--run-editlock-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return EditLockTests::runAll(); }},
        {QStringLiteral("--run-colocated-block-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments& a) { return CoLocatedBlockTests::runAll(a.sessionPath); }},
        {QStringLiteral("--run-minitimeline-interaction-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return MiniTimelineInteractionTests::runAll(); }},
        {QStringLiteral("--run-timeline-follow-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return TimelineFollowTests::runAll(); }},
        {QStringLiteral("--run-channel-test"), HarnessKind::Asynchronous, QString(),
         [](const HarnessArguments&) { return ChannelAnalyzerTests::run(); }},
        {QStringLiteral("--run-cache-force-test"), HarnessKind::Asynchronous, QString(),
         [](const HarnessArguments&) { return TranscriptCacheForceRefreshTests::run(); }},
        {QStringLiteral("--run-matchanchor-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return MatchAnchorTests::runAll(); }},
        {QStringLiteral("--run-wildtrack-test"), HarnessKind::Asynchronous, QString(),
         [](const HarnessArguments&) { return WildTrackTests::runAll(); }},
        {QStringLiteral("--dump-wildtracks"), HarnessKind::Asynchronous, QString(),
         [](const HarnessArguments& a) { return WildTrackTests::dump(a.eventPath, a.eventFilter); }},
        // The offscreen visual harnesses, after every other row (offscreenHarnessFlags()).
        {QStringLiteral("--run-blockeditor-layout-test"), HarnessKind::MainThread, QStringLiteral("blockeditor-layout"),
         [](const HarnessArguments& a) { return BlockEditorLayoutHarness::run(a.outputDir); }},
        {QStringLiteral("--run-session-switch-test"), HarnessKind::MainThread, QStringLiteral("session-switch"),
         [](const HarnessArguments& a) { return SessionSwitchHarness::run(a.outputDir); }},
        {QStringLiteral("--run-adversarial-review-test"), HarnessKind::MainThread, QStringLiteral("adversarial-review"),
         [](const HarnessArguments& a) { return AdversarialReviewHarness::run(a.outputDir); }},
        {QStringLiteral("--run-scriptrow-visual-test"), HarnessKind::MainThread, QStringLiteral("scriptrow-visual"),
         [](const HarnessArguments& a) { return ScriptRowVisualHarness::run(a.outputDir); }},
        {QStringLiteral("--run-popup-clamp-test"), HarnessKind::MainThread, QString(),
         [](const HarnessArguments&) { return MiniTimelinePopupClampHarness::run(); }},
    };
    return table;
}

const QStringList& KestruneProApp::offscreenHarnessFlags()
{
    // These repeat the flag strings of the last rows of selfChecks(), and only flags listed here
    // count as offscreen, so a new visual harness needs an entry in both places. The popup-clamp
    // row is listed even though it has no output folder name.
    static const QStringList flags = {
        QStringLiteral("--run-blockeditor-layout-test"),
        QStringLiteral("--run-session-switch-test"),
        QStringLiteral("--run-adversarial-review-test"),
        QStringLiteral("--run-scriptrow-visual-test"),
        QStringLiteral("--run-popup-clamp-test"),
    };
    return flags;
}

bool KestruneProApp::usesOffscreenPlatform(const QStringList& args)
{
    // Goes through the winning row rather than searching args directly. With {"app",
    // "--run-dragengine-test", "--run-session-switch-test"} the drag-engine row wins, so the
    // result is false even though an offscreen flag is present.
    const SelfCheck* check = matchingSelfCheck(args);
    return check && offscreenHarnessFlags().contains(check->flag);
}

const KestruneProApp::SelfCheck* KestruneProApp::matchingSelfCheck(const QStringList& args)
{
    // Scans in table order, not argument order, and compares whole arguments, so
    // "--run-reparse-test=1" matches nothing. The returned pointer refers into the static table.
    for (const SelfCheck& check : selfChecks()) {
        if (args.contains(check.flag))
            return &check;
    }
    return nullptr;
}

KestruneProApp::HarnessArguments KestruneProApp::harnessArguments(const SelfCheck& check, const QStringList& args)
{
    HarnessArguments result;
    // Uses the first occurrence of the flag; if the flag is absent, index is -1 and both slots
    // stay empty.
    const int index = args.indexOf(check.flag);
    // Argument slots are taken verbatim, even when they begin with "--".
    const std::optional<QString> first = index >= 0 && index + 1 < args.size()
        ? std::optional<QString>(args.at(index + 1)) : std::nullopt;
    // Example: {"app", "--dump-wildtracks", "/ev", "Cam A"} gives index 1, first "/ev" and second
    // "Cam A"; with only "/ev" after the flag, second is nullopt.
    const std::optional<QString> second = index >= 0 && index + 2 < args.size()
        ? std::optional<QString>(args.at(index + 2)) : std::nullopt;
    // Every field is filled whatever the row reads, so one positional argument serves as event
    // path, session path and output folder at once. eventPath falls back to an empty string, while
    // sessionPath keeps the absence as nullopt.
    result.eventPath = first.value_or(QString());
    result.eventFilter = second;
    result.sessionPath = first;
    // Without an argument the folder is the temporary directory followed by the row's name, e.g.
    // "session-switch"; rows with an empty name get the bare temporary directory.
    result.outputDir = first.value_or(AppPaths::temporaryDirectoryWithSlash() + check.defaultOutputFolderName);
    return result;
}


const std::vector<KestruneProApp::DeveloperFlag>& KestruneProApp::developerFlags()
{
    // Unlike the self-checks, every present flag here runs, and each callback prints its own
    // banners to stdout and returns its pass result.
    static const std::vector<DeveloperFlag> table = {
        {QStringLiteral("--run-tests"), [] {
             printStdout(QStringLiteral("\n=== Running Automated Tests ===\n"));
             printStdout(QStringLiteral("=== Test 1: Keyword Injection ==="));
             // Both tests run before their results are combined, so a keyword failure does not
             // skip the caption test.
             const bool keywords = KeywordInjectionTest::shared().runAndPrintResults();
             printStdout(QStringLiteral("\n=== Test 2: Caption Injection ==="));
             const bool captions = CaptionInjectionTest::shared().runAndPrintResults();
             printStdout(QStringLiteral("\n=== All Tests Complete ===\n"));
             return keywords && captions;
         }},
        {QStringLiteral("--run-transcription-test"),
         [] { return TranscriptionComparisonTest::shared().runTranscriptionEntry(); }},
        {QStringLiteral("--run-preprocessing-test"),
         [] { return TranscriptionComparisonTest::shared().runPreprocessingEntry(); }},
        {QStringLiteral("--compare-titles"), [] {
             printStdout(QStringLiteral("Running detailed Human vs App comparison..."));
             printStdout(QStringLiteral("(Scene 15 only filter enabled)"));
             printStdout(QString());
             // Runs against a built-in configuration; the banner lines above are fixed text and do
             // not read it.
             const bool passed = MatchingEngineTest::shared().runDetailedComparison(TestConfiguration::builtInCase());
             printStdout(QStringLiteral("\n=== Comparison Complete ==="));
             return passed;
         }},
        {QStringLiteral("--run-e2e-test"), [] {
             // A line of 70 '=' characters framing the title.
             const QString rule(70, QLatin1Char('='));
             const QString closing = QStringLiteral("\n=== E2E Test Complete ===\n");
             for (const QString& line : { rule, QStringLiteral("  END-TO-END TEST: APP vs HUMAN TIMELINE"), rule, QString() })
                 printStdout(line);
             // The closing banner is handed to prepareEngine; when preparation fails, this
             // callback returns false without printing it itself.
             if (!TranscriptionComparisonTest::shared().prepareEngine(closing))
                 return false;
             // The end-to-end run uses the default test folder and a fixed language-model backend,
             // model and prompt style; it passes when the returned result is not a failure.
             EndToEndOptions options;
             options.testFolder = MatchingEngineTest::defaultTestFolder();
             options.llmModelName = QStringLiteral("qwen3.5:9b");
             options.llmBackendName = QStringLiteral("ollama");
             options.llmPromptStyle = LLMVerifier::PromptStyle::aggressiveCrossKeyword;
             const bool passed = !MatchingEngineTest::shared().runEndToEndTest(options).isFailure();
             printStdout(closing);
             return passed;
         }},
    };
    return table;
}

bool KestruneProApp::startDeveloperFlagsIfRequested(const QStringList& args)
{
    // Collected in table order, so flags run in that order wherever they appear on the command
    // line.
    std::vector<std::function<bool()>> present;
    for (const DeveloperFlag& entry : developerFlags()) {
        if (args.contains(entry.flag))
            present.push_back(entry.run);
    }
    if (present.empty())
        return false;
    // A zero-delay single shot defers the work until the application's event loop runs, so this
    // returns true at once and the exit happens later. The vector is captured by copy because the
    // local is gone by then.
    QTimer::singleShot(0, qApp, [present]() {
        bool passed = true;
        for (const auto& run : present)
            passed = run() && passed;
        // Flushed before asking the loop to exit, so buffered output is written before the process
        // ends.
        std::fflush(stdout);
        std::fflush(stderr);
        QCoreApplication::exit(passed ? 0 : 1);
    });
    return true;
}

bool KestruneProApp::hasCommandLineMode(const QStringList& args)
{
    // Only inspects the tables and runs nothing; any single hit suffices.
    if (matchingSelfCheck(args) != nullptr || CLIAdapter::matchingMode(args) != nullptr)
        return true;
    for (const DeveloperFlag& entry : developerFlags()) {
        if (args.contains(entry.flag))
            return true;
    }
    return false;
}

std::optional<int> KestruneProApp::runSelfCheckIfRequested(const QStringList& args)
{
    const SelfCheck* check = matchingSelfCheck(args);
    if (!check)
        return std::nullopt;
    // The assertion applies only to MainThread rows and only where Q_ASSERT is active.
    // Asynchronous rows run here the same way, on the calling thread, and this returns when their
    // callback returns.
    if (check->kind == HarnessKind::MainThread)
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const bool passed = check->run(harnessArguments(*check, args));
    // Flushed so the harness's buffered output is written before the status is handed back.
    std::fflush(stdout);
    std::fflush(stderr);
    return passed ? 0 : 1;
}
