// The matching page offscreen: the appearance rule, the switch from the empty state to the
// results, the selection rules, the statistics sheet following a run, the "Caption Import"
// alert, "Re-Match This Line", the detail pane's removal and manual assignment through the
// caption picker, the toolbar and the empty state; pictures of the page go to
// matching-renders/ beside the test binary.
#include "app/views/window/WindowTestSupport.h"

#include "core/UserDefaults.h"
#include "matchingrun/MatchEditTarget.h"
#include "settings/SettingsKeys.h"
#include "views/matching/CaptionPickerSheet.h"
#include "views/matching/MatchResultDetail.h"
#include "views/matching/MatchResultsList.h"
#include "views/matching/MatchStatisticsSheet.h"
#include "views/matching/MatchingEmptyState.h"
#include "views/matching/MatchingToolbar.h"
#include "views/matching/MatchingView.h"

#include "CorvelChip.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace windowtest;

namespace {

// Fake matching service that counts caption loads and runs an optional hook, so a test can make
// the load put captions into the state. alert and progress pass a message or a value to
// storeImportAlert and storeMatchingProgress, as if a run had produced them.
class LoaderMatching : public FakeMatching {
public:
    using FakeMatching::FakeMatching;
    // Number of loadTranscriptionAsCaptions calls. The tests compare it with 0 and 1 to check that
    // showing the page starts the loader once, and only when the conditions hold.
    int loads = 0;
    // Optional. When empty, the override only counts the call and leaves the state untouched.
    std::function<void(AppState&)> onLoad;
    void loadTranscriptionAsCaptions(AppState& state) override
    {
        ++loads;
        if (onLoad)
            onLoad(state);
    }
    void alert(const QString& message) { storeImportAlert(message); }
    void progress(double value) { storeMatchingProgress(value); }
};

// Edit target with no clips: no clip names, clip index -1, and syncing returns no angles. The view
// therefore has no editor clip to work with.
class NoEditor : public MatchEditTarget {
public:
    QStringList syncEditToCameraAngles(const QString&) override { return {}; }
    int currentClipIndex() const override { return -1; }
    QStringList clipNames() const override { return {}; }
    void reloadCurrentClipFromCanonical() override { }
};

// The folder sits beside the test binary. mkpath also succeeds when the folder already exists, so
// the grab().save calls below can write into it on every run.
QString rendersFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/matching-renders");
    QDir().mkpath(path);
    return path;
}

// Builds a line with line() from the test support and sets its number. The number appears as
// "Keyword N" in the detail header and as the list row number.
DialogueKeyword numbered(qint64 number, const QString& character, const QString& dialogue)
{
    DialogueKeyword k = line(character, dialogue);
    k.number = number;
    return k;
}

// A caption match with no other fields set. The tests supply the similarity and the status by
// hand, so nothing is computed.
CaptionMatch captionMatch(const Caption& c, double similarity, MatchStatus status)
{
    CaptionMatch m;
    m.caption = c;
    m.similarity = similarity;
    m.matchStatus = status;
    return m;
}

// The fixture holds three numbered lines and four captions. The fourth caption, "Rolling", is used
// by none of threeResults, so it stays free for the caption picker.
class MatchingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected caption row texts include timecodes. The detail test switches this setting
        // off and back on to check the timecode-free form.
        UserDefaults::shared().set(SettingsKeys::showTimecodes, true);
        anna = numbered(1, QStringLiteral("ANNA"), QStringLiteral("Where were you last night?"));
        ben = numbered(2, QStringLiteral("BEN"), QStringLiteral("At the harbour, waiting."));
        cleo = numbered(3, QStringLiteral("CLEO"), QStringLiteral("Nobody came."));
        state.setKeywords({ anna, ben, cleo });
        // The third caption appears only as BEN's weak second match. Once that match is removed it
        // becomes free again.
        state.setCaptions({ caption(QStringLiteral("Where were you last night"), 86460, 86520),
                            caption(QStringLiteral("At the harbour waiting"), 86600, 86660),
                            caption(QStringLiteral("Hello, nobody"), 86700, 86760),
                            caption(QStringLiteral("Rolling"), 86800, 86820) });
    }
    void TearDown() override
    {
        if (state.devMode())
            state.setDevMode(false);
    }

    // The view holds state and matching by reference and owns its NoEditor. The fixed size keeps
    // the saved pictures the same size on every run.
    std::unique_ptr<MatchingView> makeView()
    {
        auto view = std::make_unique<MatchingView>(state, std::make_unique<NoEditor>(), matching);
        view->resize(1100, 700);
        return view;
    }

    // Three results over the captions: exact (one caption), close with two, and none.
    QList<MatchResult> threeResults() const
    {
        const QList<Caption>& c = state.captions();
        // Each call creates fresh result ids. Calling it again therefore yields results that no
        // earlier selection can refer to, which the selection tests rely on. BEN's result takes
        // the close status of its better match.
        return { MatchResult(QUuid::createUuid(), anna.id, { captionMatch(c[0], 0.96, MatchStatus::exactMatch) }, MatchStatus::exactMatch),
                 MatchResult(QUuid::createUuid(), ben.id,
                             { captionMatch(c[1], 0.8, MatchStatus::closeMatch), captionMatch(c[2], 0.29, MatchStatus::majorDifference) },
                             MatchStatus::closeMatch, QString()),
                 MatchResult(QUuid::createUuid(), cleo.id, QList<CaptionMatch>(), MatchStatus::noMatch) };
    }

    // The run id is bumped on every call, so each call counts as a new run, even one with no
    // results or the same results.
    void run(const QList<MatchResult>& results)
    {
        state.setMatchResults(results);
        state.setMatchRunId(state.matchRunId() + 1);
    }

    AppState state;
    LoaderMatching matching;
    DialogueKeyword anna, ben, cleo;
};

} // namespace

TEST_F(MatchingViewTest, AppearanceRuleResetsSettingsAndStartsTheCaptionLoaderOnce)
{
    // Lexical mode and combining are set first, so the showing can be seen resetting them to
    // per-clip mode and off.
    matching.setMatchingMode(MatchingMode::lexical);
    state.setCombineCaptions(true);
    // No captions, plus a transcription with segments: together these let the loader start when
    // the page is shown.
    state.setCaptions({});
    state.transcription().setResult({ TranscriptionSegment { QUuid::createUuid(), "a", 0, 1, std::nullopt, 1, std::nullopt },
                                      TranscriptionSegment { QUuid::createUuid(), "b", 1, 2, std::nullopt, 1, std::nullopt },
                                      TranscriptionSegment { QUuid::createUuid(), "c", 2, 3, std::nullopt, 1, std::nullopt } });
    // The hook fills in one caption the way a real load would.
    matching.onLoad = [](AppState& s) { s.setCaptions({ caption(QStringLiteral("a"), 86400, 86424) }); };
    auto view = makeView();
    view->show();
    EXPECT_EQ(matching.matchingMode(), MatchingMode::perClip);
    EXPECT_FALSE(state.combineCaptions());
    // The loader runs after the screen is shown, not inside it.
    EXPECT_EQ(matching.loads, 0);
    // QTRY polls for up to 5 s while processing events, which gives the deferred load its chance
    // to run.
    QTRY_COMPARE_WITH_TIMEOUT(matching.loads, 1, 5000);
    EXPECT_EQ(state.captions().size(), 1);
    view->hide();
    // A second showing does not start the loader again.
    view->show();
    QTest::qWait(20);
    EXPECT_EQ(matching.loads, 1);

    // Event-direct mode, or nothing transcribed: no loader.
    state.setCaptions({});
    state.setIsEventDirectMode(true);
    view->hide();
    view->show();
    QTest::qWait(20);
    EXPECT_EQ(matching.loads, 1);
    state.setIsEventDirectMode(false);
    state.transcription().setResult({});
    view->hide();
    view->show();
    QTest::qWait(20);
    EXPECT_EQ(matching.loads, 1);

    // Developer mode keeps both settings.
    state.setDevMode(true);
    matching.setMatchingMode(MatchingMode::lexical);
    state.setCombineCaptions(true);
    view->hide();
    view->show();
    EXPECT_EQ(matching.matchingMode(), MatchingMode::lexical);
    EXPECT_TRUE(state.combineCaptions());
}

TEST_F(MatchingViewTest, FirstRunSwitchesToTheResultsAndSelectsTheFirst)
{
    auto view = makeView();
    view->show();
    // Before any results, the toolbar strip is shown together with the empty state.
    EXPECT_FALSE(view->toolbarStrip()->isHidden());
    EXPECT_FALSE(view->showsResultsLayout());
    ASSERT_NE(view->emptyState()->startButton(), nullptr);
    // Both the empty state's start button and the toolbar's match button request a whole-session
    // run. FakeMatching records each request.
    view->emptyState()->startButton()->click();
    view->toolbar()->matchButton()->click();
    ASSERT_EQ(matching.requested.size(), 2);
    EXPECT_TRUE(matching.requested[0].isWholeSession() && matching.requested[1].isWholeSession());

    // A run with no results leaves both in place.
    run({});
    EXPECT_FALSE(view->showsResultsLayout());

    const QList<MatchResult> results = threeResults();
    // The first run with results hides the toolbar strip, switches to the results layout and
    // selects the first result in three places: the model, the detail and the list.
    run(results);
    EXPECT_TRUE(view->toolbarStrip()->isHidden());
    EXPECT_TRUE(view->showsResultsLayout());
    ASSERT_TRUE(view->model().selectedResult());
    EXPECT_EQ(view->model().selectedResult()->id, results[0].id);
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->headerLabel()->text(), QStringLiteral("Keyword 1"));
    EXPECT_EQ(view->resultsList()->selectedId(), results[0].id);
    ASSERT_TRUE(view->grab().save(rendersFolder() + QStringLiteral("/matching-results.png")));

    // Clicking the list selects; a run with new ids clears the selection.
    view->resultsList()->setCurrentIndex(view->resultsList()->model()->index(1, 0));
    EXPECT_EQ(view->model().selectedResultId(), results[1].id);
    EXPECT_EQ(view->detail()->headerLabel()->text(), QStringLiteral("Keyword 2"));
    // None of the fresh ids matches the selected one, so the selection is cleared. The detail is
    // destroyed (nullptr) and the placeholder label takes its place.
    run(threeResults());
    EXPECT_FALSE(view->model().selectedResult());
    EXPECT_EQ(view->detail(), nullptr);
    EXPECT_FALSE(view->noSelectionLabel()->isHidden());
    EXPECT_EQ(view->noSelectionLabel()->text(), QStringLiteral("Select a match to view details"));
    ASSERT_TRUE(view->grab().save(rendersFolder() + QStringLiteral("/matching-no-selection.png")));

    // Shown again with results: the first is selected.
    view->hide();
    view->show();
    EXPECT_TRUE(view->model().selectedResult());
}

TEST_F(MatchingViewTest, AnOpenStatisticsSheetFollowsARun)
{
    state.setDevMode(true);
    auto view = makeView();
    view->show();
    // The statistics button works before any result exists.
    view->toolbar()->statisticsButton()->click();
    ASSERT_NE(view->statisticsSheet(), nullptr);
    EXPECT_EQ(view->statisticsSheet()->rowTexts().first(), QStringLiteral("Total Keywords: 0"));
    // The open sheet recomputes its rows on the run. Two of three lines matched, giving 66.7%. The
    // average agrees with the mean of each result's best similarity, with the empty result
    // counting as 0: (96 + 80 + 0) / 3 = 58.7%.
    run(threeResults());
    const QStringList rows = view->statisticsSheet()->rowTexts();
    EXPECT_EQ(rows, QStringList({ "Total Keywords: 3", "Exact Matches: 1", "Close Matches: 1", "Minor Differences: 0",
                                  "Major Differences: 0", "No Match: 1", "Match Rate: 66.7%", "Avg. Similarity: 58.7%" }));
    ASSERT_TRUE(view->statisticsSheet()->grab().save(rendersFolder() + QStringLiteral("/matching-statistics.png")));
    view->statisticsSheet()->closeButton()->click();
    // The sheet's pointer clears only after event processing, hence the polling. Closing also
    // turns off the model's showStatistics flag.
    QTRY_VERIFY_WITH_TIMEOUT(view->statisticsSheet() == nullptr, 5000);
    EXPECT_FALSE(view->model().showStatistics());
}

TEST_F(MatchingViewTest, CaptionImportAlertClosesWithOk)
{
    auto view = makeView();
    view->show();
    // The markup in the message checks that the alert shows it as literal text and does not render
    // it.
    matching.alert(QStringLiteral("Loaded 3 captions from transcription for matching.\n\n<b>not markup</b>"));
    QMessageBox* alert = view->importAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Caption Import"));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_TRUE(alert->text().contains("<b>not markup</b>"));
    // The request count is taken first, to prove that pressing OK does not start a matching run.
    const int requests = static_cast<int>(matching.requested.size());
    alert->button(QMessageBox::Ok)->click();
    // The alert goes away only after event processing. Closing it also clears the service's
    // showImportAlert flag.
    QTRY_VERIFY_WITH_TIMEOUT(view->importAlert() == nullptr, 5000);
    EXPECT_FALSE(matching.showImportAlert());
    EXPECT_EQ(matching.requested.size(), requests);
}

TEST_F(MatchingViewTest, RematchThisLineRequestsTheRowsLine)
{
    auto view = makeView();
    view->show();
    const QList<MatchResult> results = threeResults();
    run(results);
    // Each trigger increments rematchLineRequestId (1, then 2), so the same line can be requested
    // again. A fresh menu is built for each click, and the unique_ptr deletes it.
    for (int click = 1; click <= 2; ++click) {
        // Row 2 is CLEO's result, which has no captions. Its single action is still enabled.
        std::unique_ptr<QMenu> menu(view->resultsList()->contextMenuForRow(2));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Re-Match This Line"));
        EXPECT_TRUE(menu->actions()[0]->isEnabled());
        menu->actions()[0]->trigger();
        EXPECT_EQ(state.rematchLineRequestId(), click);
        EXPECT_EQ(state.rematchLineKeywordId(), results[2].keywordId);
    }
}

TEST_F(MatchingViewTest, ListRowsShowTheLineCountAndScore)
{
    const QList<MatchResult> results = threeResults();
    // rowValues works from a result and the state alone, so no view is needed.
    const auto first = MatchResultsList::rowValues(results[0], state);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.character, QStringLiteral("ANNA"));
    // A count badge appears only for more than one caption. BEN's two captions show "2x".
    EXPECT_FALSE(first.countBadge);
    // The score is the best similarity as a percentage, and "--" when there is no match.
    EXPECT_EQ(first.score, QStringLiteral("96%"));
    const auto second = MatchResultsList::rowValues(results[1], state);
    EXPECT_EQ(second.countBadge, QStringLiteral("2x"));
    EXPECT_EQ(second.score, QStringLiteral("80%"));
    const auto none = MatchResultsList::rowValues(results[2], state);
    EXPECT_EQ(none.score, QStringLiteral("--"));
    // The orphan's keyword id is unknown to the state. It gets number 0, character "?" and empty
    // dialogue, while its score still comes from its matches.
    MatchResult orphan = results[0];
    orphan.keywordId = QUuid::createUuid();
    const auto gone = MatchResultsList::rowValues(orphan, state);
    EXPECT_EQ(gone.number, 0);
    EXPECT_EQ(gone.character, QStringLiteral("?"));
    EXPECT_TRUE(gone.dialogue.isEmpty());
    EXPECT_EQ(gone.score, QStringLiteral("96%"));
}

TEST_F(MatchingViewTest, DetailRemovesAndAssignsThroughThePicker)
{
    auto view = makeView();
    view->show();
    const QList<MatchResult> results = threeResults();
    run(results);

    // Two captions: the pill, rows with clip-less timecodes and truncated percentages.
    view->model().selectResultId(results[1].id);
    MatchResultDetail* detail = view->detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->countPill(), nullptr);
    EXPECT_EQ(detail->countPill()->text(), QStringLiteral("2 matches"));
    // Each row shows a timecode, then the truncated percentage. 0.29 * 100 lands just below 29 in
    // double arithmetic, so the row shows 28%.
    EXPECT_EQ(detail->captionRowTexts(), QStringList({ "01:00:08:08 80%", "01:00:12:12 28%" }));
    EXPECT_EQ(detail->bestSimilarityLabel()->text(), QStringLiteral("80%"));
    ASSERT_NE(detail->notesLabel(), nullptr);                       // an empty note still shows
    // The assign button is absent while the result has captions.
    EXPECT_EQ(detail->assignButton(), nullptr);
    // Changing the setting re-renders the same detail object's rows without rebuilding it.
    UserDefaults::shared().set(SettingsKeys::showTimecodes, false);
    EXPECT_EQ(detail->captionRowTexts(), QStringList({ "80%", "28%" }));
    UserDefaults::shared().set(SettingsKeys::showTimecodes, true);

    // Remove the better one: the status follows the remaining match.
    ASSERT_EQ(detail->removeButtons().size(), 2);
    // Removing the 0.8 match leaves only the 0.29 one. The result's status becomes that match's
    // majorDifference, and with a single caption left the count pill is gone from the same detail
    // object.
    detail->removeButtons()[0]->click();
    EXPECT_EQ(state.matchResults()[1].matches.size(), 1);
    EXPECT_EQ(state.matchResults()[1].matchStatus, MatchStatus::majorDifference);
    EXPECT_EQ(view->model().selectedResult(), state.matchResults()[1]);
    EXPECT_EQ(detail->countPill(), nullptr);

    // The line without captions: two captions are free now (the removed one and "Rolling").
    view->model().selectResultId(results[2].id);
    detail = view->detail();
    ASSERT_NE(detail->noMatchLabel(), nullptr);
    EXPECT_EQ(detail->noMatchLabel()->text(), QStringLiteral("No matching caption found"));
    EXPECT_EQ(detail->bestSimilarityLabel(), nullptr);
    ASSERT_NE(detail->assignButton(), nullptr);
    // Unmatched captions are those in no result: BEN's removed third caption and "Rolling", which
    // makes 2.
    EXPECT_EQ(detail->unmatchedCountLabel()->text(), QStringLiteral("2 unmatched captions available"));
    detail->assignButton()->click();
    CaptionPickerSheet* picker = detail->captionPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->filteredCaptions().size(), 2);
    // The search matches "Rolling" regardless of case.
    picker->setSearchText(QStringLiteral("ROLL"));
    ASSERT_EQ(picker->filteredCaptions().size(), 1);
    ASSERT_TRUE(picker->grab().save(rendersFolder() + QStringLiteral("/matching-caption-picker.png")));
    const Caption chosen = picker->filteredCaptions().first();
    // Clicking a row assigns that caption, closes the picker after event processing and marks the
    // match exact. The status message uses the keyword number, #3, and the new row shows 100%.
    picker->clickRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(detail->captionPicker() == nullptr, 5000);
    const MatchResult& assigned = state.matchResults()[2];
    ASSERT_EQ(assigned.matches.size(), 1);
    EXPECT_EQ(assigned.matches[0].caption, chosen);
    EXPECT_EQ(assigned.matchStatus, MatchStatus::exactMatch);
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Caption assigned to keyword #3"));
    EXPECT_EQ(view->detail()->captionRowTexts(), QStringList { "01:00:16:16 100%" });
    ASSERT_TRUE(view->grab().save(rendersFolder() + QStringLiteral("/matching-assigned.png")));
}

TEST_F(MatchingViewTest, CaptionPickerFiltersClearsAndReportsTheClickedCaption)
{
    // An empty list shows the empty state, but the search field stays enabled.
    CaptionPickerSheet empty({}, QStringLiteral("ANNA: Hi"), [](const Caption&) { });
    EXPECT_TRUE(empty.showsEmptyState());
    EXPECT_TRUE(empty.searchField()->isEnabled());

    // The twins share their text, so the report after a click can be checked by id and not by
    // words.
    const Caption twin1 = caption(QStringLiteral("same words"), 86460, 86500);
    Caption twin2 = caption(QStringLiteral("same words"), 86600, 86650);
    twin2.clipName = QStringLiteral("A001");
    QList<Caption> reported;
    CaptionPickerSheet sheet({ twin1, twin2 }, QStringLiteral("BEN: Same words"), [&](const Caption& c) { reported.append(c); });
    // The first line shows the timecode when timecodes are on, then a bullet and the clip name if
    // one is set. With timecodes off only the clip part remains.
    EXPECT_EQ(CaptionPickerSheet::firstLine(twin1, true), QStringLiteral("01:00:02:12"));
    EXPECT_EQ(CaptionPickerSheet::firstLine(twin2, true), QStringLiteral("01:00:08:08 \u2022 A001"));
    EXPECT_EQ(CaptionPickerSheet::firstLine(twin2, false), QStringLiteral("\u2022 A001"));
    // The clear button is hidden while the search text is empty.
    EXPECT_TRUE(sheet.clearButton()->isHidden());
    sheet.setSearchText(QStringLiteral("nothing"));
    EXPECT_TRUE(sheet.showsEmptyState());
    EXPECT_FALSE(sheet.clearButton()->isHidden());
    sheet.clearButton()->click();
    EXPECT_TRUE(sheet.searchText().isEmpty());
    EXPECT_EQ(sheet.filteredCaptions(), QList<Caption>({ twin1, twin2 }));
    // Clicking row 1 reports twin2. Cancel afterwards rejects the dialog and reports nothing more.
    sheet.clickRow(1);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].id, twin2.id);
    sheet.cancelButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(MatchingViewTest, ToolbarRowsAndMatchButton)
{
    // With no captions, the caption count is hidden and the match button is disabled.
    state.setCaptions({});
    auto view = makeView();
    view->show();
    MatchingToolbar* toolbar = view->toolbar();
    EXPECT_FALSE(toolbar->summaryRow()->isHidden());
    EXPECT_TRUE(toolbar->developerRow()->isHidden());
    EXPECT_TRUE(toolbar->captionCountLabel()->isHidden());
    EXPECT_FALSE(toolbar->matchButton()->isEnabled());
    state.setCaptions({ caption(QStringLiteral("one"), 0, 10) });
    // The count text has no singular form: "1 captions loaded".
    EXPECT_EQ(toolbar->captionCountLabel()->text(), QStringLiteral("1 captions loaded"));
    EXPECT_TRUE(toolbar->matchButton()->isEnabled());
    // While matching, the match button is disabled and shows a spinner. The empty state reads
    // "Matching..." and loses its start button.
    state.setIsMatching(true);
    EXPECT_FALSE(toolbar->matchButton()->isEnabled());
    EXPECT_TRUE(toolbar->matchButtonShowsSpinner());
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), QStringLiteral("Matching..."));
    EXPECT_EQ(view->emptyState()->startButton(), nullptr);

    state.setDevMode(true);
    EXPECT_FALSE(toolbar->developerRow()->isHidden());
    EXPECT_FALSE(toolbar->optionsRow()->isHidden());
    EXPECT_FALSE(toolbar->progressGroup()->isHidden());
    // The percentage is truncated, not rounded: 0.999 shows 99%.
    matching.progress(0.999);
    EXPECT_EQ(toolbar->progressLabel()->text(), QStringLiteral("99%"));
    state.setIsMatching(false);
    EXPECT_TRUE(toolbar->progressGroup()->isHidden());
    // Each slider step is 5% from 30%. The loop covers steps 0 to 14, that is 30% to 100%. The
    // maximum stores 1.0, step 0 stores 0.3, and the starting 40% is step 2.
    EXPECT_EQ(toolbar->thresholdValue()->text(), QStringLiteral("40%"));
    toolbar->thresholdSlider()->setValue(toolbar->thresholdSlider()->maximum());
    EXPECT_EQ(state.similarityThreshold(), 1.0);
    toolbar->thresholdSlider()->setValue(0);
    EXPECT_EQ(state.similarityThreshold(), 0.3);
    for (int step = 0; step <= 14; ++step) {
        toolbar->thresholdSlider()->setValue(step);
        EXPECT_EQ(toolbar->thresholdValue()->text(), QString::number(30 + 5 * step) + "%") << step;
    }
    // Index 1 selects lexical mode. The tooltips on both the symbol and the picker then show that
    // mode's description.
    toolbar->modePicker()->setCurrentIndex(1);
    EXPECT_EQ(matching.matchingMode(), MatchingMode::lexical);
    ASSERT_NE(corvel::CorvelTooltip::of(toolbar->modeSymbol()), nullptr);
    EXPECT_EQ(corvel::CorvelTooltip::of(toolbar->modeSymbol())->text(), MatchingToolbar::modeDescription(MatchingMode::lexical));
    EXPECT_EQ(corvel::CorvelTooltip::of(toolbar->modePicker())->text(), MatchingToolbar::modeDescription(MatchingMode::lexical));
    // The chips turn on matchAcrossScenes and combineCaptions.
    toolbar->sceneChip()->click();
    EXPECT_TRUE(matching.matchAcrossScenes());
    toolbar->combineChip()->click();
    EXPECT_TRUE(state.combineCaptions());
    ASSERT_TRUE(view->grab().save(rendersFolder() + QStringLiteral("/matching-toolbar-developer.png")));

    // Event-direct: no mode, combine or progress row.
    state.setIsEventDirectMode(true);
    EXPECT_TRUE(toolbar->optionsRow()->isHidden());
}

TEST_F(MatchingViewTest, EmptyStateRows)
{
    // The callback does nothing, since only the texts and the button's presence are checked. The
    // first flag (keywords present) alone makes the start button appear. The second flag (captions
    // present) changes the captions row, and missing captions do not block a start.
    MatchingEmptyState empty([] { });
    empty.setFlags(false, false, false);
    EXPECT_EQ(empty.titleLabel()->text(), QStringLiteral("Ready to Match"));
    EXPECT_EQ(empty.keywordsRow()->text(), QStringLiteral("No keywords loaded"));
    EXPECT_EQ(empty.captionsRow()->text(), QStringLiteral("No captions (will create unmatched results)"));
    EXPECT_EQ(empty.startButton(), nullptr);
    empty.setFlags(true, false, false);
    EXPECT_NE(empty.startButton(), nullptr);
    empty.setFlags(true, true, false);
    EXPECT_EQ(empty.keywordsRow()->text(), QStringLiteral("Keywords loaded"));
    EXPECT_EQ(empty.captionsRow()->text(), QStringLiteral("Captions loaded"));
}
