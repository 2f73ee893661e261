/*
 * Runs the mini-timeline interaction self-check and supplies the fixtures and check helpers its
 * sections share. runSections clears the fixtures kept from the previous run, installs a fresh
 * report, calls each section in order, runs the export parity check, then returns the summary
 * result. makeEditor and makeSceneEditor build an AppState and an EditorState and keep both in a
 * static list, so the reference a section receives stays valid until the next run starts. Every
 * check helper writes to the current report; report() creates one when none exists, so a section
 * called outside a run still has somewhere to record.
 */
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/Log.h"
#include "model/event/SyncClipData.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/export/AdditionalTitleExportParityTests.h"
#include "model/AppState.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace MiniTimelineInteractionTests {

namespace {

const QString runTitle = QStringLiteral(
    "=== Mini-Timeline interaction tests (#504 / #505 / #507 / #535 / #537 / #543 / #544 / #546 / #548 / #550 / "
    "#552 / #556 / #580 / #581) ===");

// The report of the run in progress; checks made outside a run (a section called on its own)
// get a report of their own.
std::unique_ptr<HarnessReport>& currentReport()
{
    // Holds the run's report; runSections replaces it at the start of each run, and report() fills
    // it only while it is empty.
    static std::unique_ptr<HarnessReport> report;
    return report;
}

HarnessReport& report()
{
    auto& current = currentReport();
    if (!current)
        current = std::make_unique<HarnessReport>(runTitle);
    return *current;
}

// Everything the fixtures make lives until the next run starts.
struct Retained {
    // Both objects sit behind unique_ptr, so moving the entry into the vector never moves them; a
    // reference handed out earlier stays valid even when the vector reallocates. The AppState is
    // owned here because the editor receives only a raw pointer to it.
    std::unique_ptr<AppState> app;
    std::unique_ptr<EditorState> editor;
};
std::vector<Retained>& retained()
{
    // Cleared only by runSections, so fixtures pile up across every section of one run and are all
    // freed when the next run begins.
    static std::vector<Retained> all;
    return all;
}

SyncClipData testClip(qint64 durationFrames, std::optional<QString> sceneNumber)
{
    SyncClipData clip;
    clip.clipName = QStringLiteral("A001C001_TEST");
    clip.sceneNumber = std::move(sceneNumber);
    clip.clipOffset = 0;
    clip.clipDuration = durationFrames;
    clip.clipStart = 0;
    clip.groupIndex = 0;
    clip.clipStartTime = ExactTime::zero();
    // The duration is durationFrames on a 24 timescale, so the 2880 frames some sections ask for
    // make a 120 s clip, matching the 24 fps video rate set on the editor.
    clip.clipDurationTime = ExactTime(durationFrames, 24);
    clip.clipOffsetTime = ExactTime::zero();
    return clip;
}

EditorState& fixtureEditor(qint64 durationFrames, std::optional<QString> sceneNumber)
{
    Retained entry;
    entry.app = std::make_unique<AppState>();
    entry.editor = std::make_unique<EditorState>();
    EditorState& editor = *entry.editor;
    // The editor gets a raw pointer; the AppState stays alive because entry owns it and is kept in
    // retained().
    editor.setAppState(entry.app.get());
    // The run never turns the event loop, so the debounced save never fires; should a section
    // turn it, nothing may reach a session either.
    editor.setSaveAction([] {});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    editor.setClips({testClip(durationFrames, std::move(sceneNumber))});
    // The names are taken from the clips just set, so the name list lines up index for index with
    // the clip list.
    QStringList names;
    for (const SyncClipData& clip : editor.clips())
        names.append(clip.clipName);
    editor.setClipNames(names);
    // Makes the single test clip, index 0, the current one before the editor is handed out.
    editor.loadClip(0);
    // The entry is stored only after it is fully configured; the returned reference points at the
    // heap object, not at the vector element.
    retained().push_back(std::move(entry));
    return editor;
}

const QList<std::function<void()>>& allSections()
{
    // The order of this list is the run order; a new section must be declared in the header and
    // added here, or runAll never calls it.
    static const QList<std::function<void()>> sections {
        runPlaybackHoldTests,
        runKeywordAsTitleTests,
        runPositionalZusatztitelSuggestionTests,
        runDragIntoFullyPlacedGapTests,
        runTitleSelectionTests,
        runNegativeControls,
        runTitleCopyPasteTests,
        runCrossLaneSelectionTests,
        runTitleClickSelectionTests,
        runTitlePasteLengthTests,
        runPastedTitleDeselectTests,
        runZtConversionSceneTests,
        runCrossPanelSelectionTests,
        runCrewTalkSelectionTests,
        runDiscardGapFillTests,
        runKeywordPaletteSceneGroupingTests,
        runDeleteTitleExtendingPreviousTests,
        runDeleteKeywordExtendingPreviousTests,
        runSplitBlockAtPlayheadTests,
        runKeywordReplacePickerTests,
        runKeywordReplacePickerFollowUpTests,
        runKeywordReplacePickerArrowTests,
        runDragGapNumberingTests,
        runMagneticRippleTests,
        runDragGapEdgeCaseTests,
        runSplitGapNumberingTests,
        runPasteUndoCheckpointTests,
        runTrimShortcutAndSelectionTests,
        runFlushCutCounterCheckTests,
        runPickupRepeatTests,
        runAdjacentBlockNumberingTests,
    };
    return sections;
}

}

bool runSections(const QList<std::function<void()>>& sections, const std::function<bool()>& parityCheck)
{
    // Frees the previous run's editors first, so any reference kept from an earlier run dangles
    // from this point on.
    retained().clear();
    // A new report starts this run with no failures, even if a section called on its own had
    // already created one.
    currentReport() = std::make_unique<HarnessReport>(runTitle);
    HarnessReport& run = *currentReport();
    for (const auto& section : sections)
        section();
    // Prints a blank line between the sections' output and the parity check's output.
    printStdout(QString());
    // The parity check runs after every section, and its failure is recorded as a single labelled
    // failure however many of its own checks failed.
    if (!parityCheck())
        run.recordFailure(QStringLiteral("AdditionalTitleExportParityTests"));
    return run.finishWithPassedOrFailedCount();
}

bool runAll()
{
    // Nothing a section might write reaches the user's folders.
    PrivateHome home;
    // home is a local, so it stays in place until runSections has returned, covering every section
    // and the parity check.
    return runSections(allSections(), [] { return AdditionalTitleExportParityTests::runAll(); });
}

EditorState& makeEditor(qint64 durationFrames) { return fixtureEditor(durationFrames, std::nullopt); }

EditorState& makeSceneEditor(const QString& sceneNumber, qint64 durationFrames)
{
    return fixtureEditor(durationFrames, sceneNumber);
}

void check(bool condition, const QString& label) { report().check(condition, label); }

void assertEqual(const QString& actual, const QString& expected, const QString& label)
{
    // With label "x", expected "A" and actual "B", the check reads "x [expected A, got B]".
    check(actual == expected, QStringLiteral("%1 [expected %2, got %3]").arg(label, expected, actual));
}

void assertClose(double actual, double expected, const QString& label, double tolerance)
{
    // The comparison is strict: with the default tolerance of 0.001, 1.0005 against 1.0 passes,
    // while a difference of exactly 0.001 fails.
    check(std::fabs(actual - expected) < tolerance,
          QStringLiteral("%1 [expected %2, got %3]").arg(label, number(expected), number(actual)));
}

void fail(const QString& label) { report().fail(label); }

void notRun(const QString& label) { report().notRun(label); }

void heading(const QString& text) { report().section(text); }

QString number(double value) { return HarnessText::number(value); }

QList<EditorKeyword> byStart(QList<EditorKeyword> lane)
{
    // A stable sort keeps blocks with equal starts in the order the lane had them.
    std::stable_sort(lane.begin(), lane.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    return lane;
}

QList<EditorState::ZusatztitelBlock> byStart(QList<EditorState::ZusatztitelBlock> lane)
{
    std::stable_sort(lane.begin(), lane.end(),
                     [](const EditorState::ZusatztitelBlock& a, const EditorState::ZusatztitelBlock& b) {
                         return a.startSeconds < b.startSeconds;
                     });
    return lane;
}

// The reference points into the current report, so it does not outlive the next runSections, which
// replaces that report.
const QStringList& failures() { return report().failures(); }

}
