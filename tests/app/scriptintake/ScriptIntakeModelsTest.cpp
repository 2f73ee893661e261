// The script screen's derived views: scene selection lists, scene check rows, preview pages,
// import sheet texts, analysis digest and the drop zone's status line and copy.
#include "scriptintake/DroppedPDF.h"
#include "scriptintake/SceneClipChecklist.h"
#include "scriptintake/SceneSelectionModel.h"
#include "scriptintake/ScriptAnalysisDigest.h"
#include "scriptintake/ScriptImportSummary.h"
#include "scriptintake/ScriptPreviewPages.h"

#include "ScriptIntakeTestSupport.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scriptIntakeTest;

TEST(SceneSelectionModelTest, DerivedListsAndTexts)
{
    // The arguments are, in order, the script's scenes, a second scene list and a third set.
    // detected keeps only scenes of the second list that the script has, so 40 drops out, and it
    // puts 12A ahead of 3 and 12.
    const SceneSelectionModel model =
        SceneSelectionModel::derive({ "1", "3", "12", "12A", "20", "21" }, { "12", "3", "12A", "40" }, { "3", "20", "40" });
    EXPECT_EQ(model.detected, (QStringList { "12A", "3", "12" }));
    // manual holds the third set's scenes that are not detected, so 3 is left out and 40 stays.
    // addable holds the script scenes found in neither list: 1 and 21.
    EXPECT_EQ(model.manual, (QStringList { "20", "40" }));
    EXPECT_EQ(model.addable, (QStringList { "1", "21" }));
    // An empty selection falls back to the total count given as the second argument.
    EXPECT_EQ(SceneSelectionModel::summary({ "3" }, 42), QStringLiteral("1 scene selected"));
    EXPECT_EQ(SceneSelectionModel::summary({ "3", "4", "5" }, 42), QStringLiteral("3 scenes selected"));
    EXPECT_EQ(SceneSelectionModel::summary({}, 42), QStringLiteral("All 42 scenes from script"));
    EXPECT_EQ(SceneSelectionModel::chipLabel("12"), QStringLiteral("Sz 12"));
    // Pressing the "all" chip with nothing selected selects every detected scene. With any
    // selection it clears to an empty set.
    EXPECT_EQ(SceneSelectionModel::afterAllChip({}, model.detected), (SceneKeySet { "12A", "3", "12" }));
    EXPECT_EQ(SceneSelectionModel::afterAllChip({ "20" }, model.detected), SceneKeySet {});
    // A number too large for qint64 gets the key 0.
    EXPECT_EQ(SceneSelectionModel::orderKey(QStringLiteral("99999999999999999999")), 0);
}

TEST(SceneClipChecklistTest, NormalFormRowsAndWarnings)
{
    struct Case {
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // Leading zeros are dropped and letters upper-cased. "12-3" is cut to "12", but with a
    // trailing space it stays "12-3". Blank text and nullopt both give nullopt.
    for (const Case& c : QList<Case> { { "12", "12" }, { "012a", "12A" }, { "12-3", "12" }, { "12-3 ", "12-3" },
                                       { "  ", std::nullopt }, { std::nullopt, std::nullopt } })
        EXPECT_EQ(SceneClipChecklist::normalize(c.in), c.out) << c.in.value_or("none").toStdString();

    EventImportResult event;
    const auto clip = [](const QString& name, const std::optional<QString>& scene) {
        EventClipInfo info;
        info.id = QUuid::createUuid();
        info.clipName = name;
        info.sceneNumber = scene;
        return info;
    };
    // The clips are deliberately out of order. The expected rows run by scene (2, 10, 10A, then
    // the normalised 12A of "C"), with the scene-less clip B last.
    event.clips = { clip("Take 10", "10A"), clip("Take 9", "10"), clip("B", std::nullopt), clip("A", "2"),
                    clip("C", "012a") };
    const SceneClipChecklist list = SceneClipChecklist::derive(event, { "2", "12A" }, {});
    QStringList names;
    for (const SceneClipChecklist::Row& row : list.rows)
        names << row.clipName;
    EXPECT_EQ(names, (QStringList { "A", "Take 9", "Take 10", "C", "B" }));
    EXPECT_EQ(list.missingSceneCount, 1);
    // Only 10A and 10 are absent from the script scenes {2, 12A}. They are listed in clip order,
    // so 10A comes first.
    EXPECT_EQ(list.scenesNotInScript, (QStringList { "10A", "10" }));
    EXPECT_EQ(list.missingSceneWarning(), std::optional<QString>("1 clip without scene metadata"));
    // rows[3] is clip C, and its "012a" is shown normalised as 12A.
    EXPECT_EQ(SceneClipChecklist::rowDetail(list.rows[3]), QStringLiteral("Scene 12A"));
    EXPECT_EQ(SceneClipChecklist::rowDetail(list.rows[1]), QStringLiteral("Scene 10 \u2014 not found in script"));
    EXPECT_EQ(SceneClipChecklist::rowDetail(list.rows[4]), QStringLiteral("No scene metadata"));

    // Without an event: one row per detected scene, by whole-number value.
    const SceneClipChecklist fallback = SceneClipChecklist::derive(std::nullopt, { "3" }, { "3", "B", "12" });
    QStringList fallbackNames;
    for (const SceneClipChecklist::Row& row : fallback.rows)
        fallbackNames << row.clipName;
    // No clip has a missing scene when no event is given.
    EXPECT_EQ(fallbackNames, (QStringList { "Scene B", "Scene 3", "Scene 12" }));
    EXPECT_EQ(fallback.missingSceneCount, 0);

    // Eight missing scenes are all named; nine end with an ellipsis.
    SceneKeySet eight;
    for (int i = 1; i <= 8; ++i)
        eight.insert(QString::number(i));
    // With an empty second argument, every scene of the third set is counted as not in the script.
    EXPECT_EQ(SceneClipChecklist::derive(std::nullopt, {}, eight).notInScriptWarning(),
              std::optional<QString>("Not in script: 1, 2, 3, 4, 5, 6, 7, 8"));
    eight.insert("9");
    EXPECT_EQ(SceneClipChecklist::derive(std::nullopt, {}, eight).notInScriptWarning(),
              std::optional<QString>(QStringLiteral("Not in script: 1, 2, 3, 4, 5, 6, 7, 8\u2026")));

    // A hand-typed scene gets the same treatment: trimmed, leading zero dropped, upper-cased.
    // Blank input gives nullopt.
    EXPECT_EQ(SceneClipChecklist::manualScene(QStringLiteral(" 014a ")), std::optional<QString>("14A"));
    EXPECT_EQ(SceneClipChecklist::manualScene(QStringLiteral("  ")), std::nullopt);
}

TEST(ScriptPreviewPagesTest, ScenePagesRunToTheNextHeadingPage)
{
    const auto page = [](const QString& text) { return std::optional<QString>(text); };
    // Pages 0..7: scene 5 on 3, scene 6 further down page 3, the next heading on 5; "7 I/E." on 6.
    const QList<std::optional<QString>> pages {
        page("1 INT. KUECHE"), page("text"), std::nullopt, page("5 INT. FLUR\n...\n6\nEXT. HOF"), page("more"),
        page("12 INT. HALLE\n12A EXT. DACH"), page("7 I/E. AUTO"), page("5 int. klein"),
    };
    // Scene 5's heading is on page 3 and the next heading page is 5, so the run is 3 and 4.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "5" }, pages), (QList<int> { 3, 4 }));
    // "6" on a line of its own before "EXT. HOF" is found as scene 6's heading.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "6" }, pages), (QList<int> { 3, 4 }));
    // Scene 2 is found under "12 INT." (unanchored); 12A under "12A EXT.".
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "2" }, pages), (QList<int> { 5 }));
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "12A" }, pages), (QList<int> { 5 }));
    // "7 I/E. AUTO" is not found as scene 7.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "7" }, pages), QList<int> {});
    // The scene text is taken literally: "1.2" and "(" match nothing and break nothing.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "1.2", "(" }, pages), QList<int> {});
    const QList<std::optional<QString>> dotted { page("1x2 INT. GANG"), page("1.2 EXT. HOF") };
    // "1x2" does not match "1.2", so only page 1 is returned.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "1.2" }, dotted), QList<int> { 1 });
    // Scene 1's run includes page 2, which has no text, and stops before the heading page 3.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "1" }, pages), (QList<int> { 0, 1, 2 }));

    // Scenes are listed once each, in order of first appearance, and the scene-less line is
    // skipped.
    EXPECT_EQ(ScriptPreviewPages::scenes({ line("A", "a", "3"), line("A", "b", std::nullopt), line("A", "c", "1"),
                                           line("A", "d", "3") }),
              (QStringList { "3", "1" }));

    // From a PDF: twelve scenes two to a page.
    QTemporaryDir dir;
    const QString path = dir.filePath("s.pdf");
    ASSERT_TRUE(writeScreenplay(path, numbered(1, 12)));
    // Twelve scenes at two per page put scene 5 on page index 2. A missing file gives an empty
    // list rather than an error.
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "5" }, path), (QList<int> { 2 }));
    EXPECT_EQ(ScriptPreviewPages::findScenePages({ "5" }, dir.filePath("missing.pdf")), QList<int> {});
}

TEST(ScriptImportSummaryTest, PlansDescriptionsAndSummary)
{
    const auto doc = [](const QList<DialogueKeyword>& lines) {
        return ScriptTransfer::document(lines, {}, QStringLiteral("Day 1"), QDateTime(QDate(2026, 3, 2), QTime(14, 5), Qt::UTC));
    };
    // A session with scenes 9, 12 and the merged 8,9 receives scenes 9, 20 and 14 (14 inside "13,14").
    const QList<DialogueKeyword> session { line("A", "s9", "9"), line("A", "s12", "12"), line("A", "s1314", "13,14") };
    const ScriptTransferDocument document =
        doc({ line("B", "d9", "9"), line("B", "d20", "20"), line("B", "d20b", "20"), line("B", "d14", "14"),
              line("B", "loose", std::nullopt) });
    // The plan holds one entry per distinct imported scene: 9, 20 and 14. The scene-less "loose"
    // line gets no entry.
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(document, session, {}, {});
    ASSERT_EQ(plan.scenes.size(), 3);
    // Against this session only scene 9, which both sides have, is ticked by default. The new
    // scene 20 and scene 14 are not.
    EXPECT_EQ(ScriptImportSummary::defaultSelection(plan), QSet<QString> { "9" });
    EXPECT_EQ(ScriptImportSummary::describe(plan.scenes[0]),
              QStringLiteral("Replace this session's 1 lines with 1 imported ones."));
    EXPECT_EQ(ScriptImportSummary::describe(plan.scenes[1]),
              QStringLiteral("Add 2 lines \u2014 this session has no scene 20 yet."));
    EXPECT_EQ(plan.scenes[2].containingMergedScene, std::optional<QString>("13,14"));
    EXPECT_TRUE(ScriptImportSummary::describe(plan.scenes[2]).contains(QStringLiteral("would arrive twice")));
    // Scene 12 is untouched, and so is the merged "13,14", even though its scene 14 is being
    // imported.
    EXPECT_EQ(ScriptImportSummary::untouchedNote(plan), std::optional<QString>("Untouched in this session: 12, 13,14"));
    EXPECT_EQ(ScriptImportSummary::untransferableNote(plan),
              std::optional<QString>(QStringLiteral("1 line in the export have no scene and can't be transferred \u2014 "
                                                    "assign them to a scene in the other session first.")));

    ScriptTransfer::SceneOutcome lossy;
    lossy.scene = "9";
    lossy.incomingLineCount = 4;
    lossy.displacedLineCount = 2;
    lossy.displacedMatchCount = 3;
    lossy.displacedPlacementCount = 5;
    // Once displaced matches or placements are non-zero, a second sentence names their counts.
    EXPECT_EQ(ScriptImportSummary::describe(lossy),
              QStringLiteral("Replace this session's 2 lines with 4 imported ones. 3 matches and 5 timeline placements "
                             "for those lines are dropped."));

    // Without a plan, or with an empty selection, the summary reads "Nothing selected." The
    // two-scene case adds 9's one line and 20's two lines to get 3.
    EXPECT_EQ(ScriptImportSummary::summary(std::nullopt, { "9" }), QStringLiteral("Nothing selected."));
    EXPECT_EQ(ScriptImportSummary::summary(plan, {}), QStringLiteral("Nothing selected."));
    EXPECT_EQ(ScriptImportSummary::summary(plan, { "9" }), QStringLiteral("1 lines from 1 scene. Undo with Ctrl+Z."));
    EXPECT_EQ(ScriptImportSummary::summary(plan, { "9", "20" }), QStringLiteral("3 lines from 2 scenes. Undo with Ctrl+Z."));

    // The line count of 5 includes the scene-less line. Only the start and end are checked because
    // the date part depends on the locale.
    const QString origin = ScriptImportSummary::originLine(document, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(origin.startsWith(QStringLiteral("From \"Day 1\" \u2014 5 lines, exported "))) << origin.toStdString();
    EXPECT_TRUE(origin.endsWith(QLatin1Char('.')));

    // Into an empty session every scene is ticked.
    EXPECT_EQ(ScriptImportSummary::defaultSelection(ScriptTransfer::plan(document, {}, {}, {})),
              (QSet<QString> { "9", "20", "14" }));
}

TEST(ScriptAnalysisDigestTest, CountsRowsAndCuts)
{
    // foundKeywords holds four entries, missingKeywords eight and improvisations twelve. Each
    // missing dialogue is 31 characters long.
    ScriptAnalyzer::AnalysisResult result;
    result.foundKeywords.resize(4);
    for (int i = 0; i < 8; ++i) {
        ScriptAnalyzer::MissingKeyword missing;
        missing.keyword = line("BAKER", QString(31, QLatin1Char('x')), "1");
        missing.keyword.number = 7;
        missing.keyword.suffix = "A";
        result.missingKeywords.append(missing);
    }
    for (int i = 0; i < 12; ++i) {
        ScriptAnalyzer::Improvisation improvisation;
        improvisation.text = QString(25, QLatin1Char('y'));
        improvisation.startTime = i == 0 ? 3725.9 : 75.2;
        result.improvisations.append(improvisation);
    }
    const ScriptAnalysisDigest digest = ScriptAnalysisDigest::of(result);
    EXPECT_EQ(digest.found, QStringLiteral("4/12"));
    EXPECT_EQ(digest.missing, std::optional<QString>("8 missing"));
    EXPECT_EQ(digest.improvised, std::optional<QString>("12 new"));
    // Only five missing rows are listed; the other three go into moreMissing. The label shows
    // number and name but not the "A" suffix. The 31-character dialogue is cut to 30 plus "...".
    EXPECT_EQ(digest.missingRows.size(), 5);
    EXPECT_EQ(digest.missingRows[0].label, QStringLiteral("#7 BAKER:"));
    EXPECT_EQ(digest.missingRows[0].dialogue, QString(30, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(digest.moreMissing, std::optional<QString>("... and 3 more"));
    EXPECT_EQ(digest.improvisationsHeader, QStringLiteral("Improvisations (12)"));
    // Seven improvisation rows are listed. 3725.9 seconds is 1 h 2 min 5 s, with the fraction
    // dropped. 75.2 seconds shows as minutes and seconds, 1:15. The 25-character text stays uncut.
    EXPECT_EQ(digest.improvisationRows.size(), 7);
    EXPECT_EQ(digest.improvisationRows[0].time, QStringLiteral("1:02:05"));
    EXPECT_EQ(digest.improvisationRows[1].time, QStringLiteral("1:15"));
    EXPECT_EQ(digest.improvisationRows[0].text, QString(25, QLatin1Char('y')));

    // With exactly five missing lines there is no "more" line. Text no longer than the limit comes
    // back without dots, and an empty result gives no missing text.
    result.missingKeywords = result.missingKeywords.mid(0, 5);
    EXPECT_FALSE(ScriptAnalysisDigest::of(result).moreMissing);
    EXPECT_EQ(ScriptAnalysisDigest::cut(QString(30, QLatin1Char('z')), 30), QString(30, QLatin1Char('z')));
    // User-perceived characters: an accent made of two code points counts once.
    EXPECT_EQ(ScriptAnalysisDigest::cut(QStringLiteral("e\u0301e\u0301e\u0301"), 2), QStringLiteral("e\u0301e\u0301..."));
    EXPECT_FALSE(ScriptAnalysisDigest::of({}).missing);
}

TEST(DroppedPDFTest, StatusLineAndPrivateCopy)
{
    // A non-zero line count wins over the scene list, and "lines" stays plural even for 1. With no
    // lines, the text shows scenes found, or "Loading..." when there are none.
    EXPECT_EQ(DroppedPDF::displayText(12, {}), QStringLiteral("12 script lines"));
    EXPECT_EQ(DroppedPDF::displayText(1, { "1" }), QStringLiteral("1 script lines"));
    EXPECT_EQ(DroppedPDF::displayText(0, {}), QStringLiteral("Loading..."));
    EXPECT_EQ(DroppedPDF::displayText(0, { "1", "2", "3" }), QStringLiteral("3 scenes found - select and parse"));
    // With the first flag false, isLoaded depends on whether any scenes are present.
    EXPECT_TRUE(DroppedPDF::isLoaded(false, { "1" }));
    EXPECT_FALSE(DroppedPDF::isLoaded(false, {}));

    QTemporaryDir dir;
    const QString source = dir.filePath("Drehbuch.pdf");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 first");
    file.close();
    // The copy keeps the source's file name under the private temp path.
    const DroppedPDF::Copy copy = DroppedPDF::copyToPrivateTemp(source);
    ASSERT_FALSE(copy.error);
    EXPECT_EQ(copy.path, AppPaths::privateTempPath("Drehbuch.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("%PDF-1.4 second");
    file.close();
    // Copying again after the source changed must replace the earlier copy's content with the new
    // content.
    const DroppedPDF::Copy again = DroppedPDF::copyToPrivateTemp(source);
    QFile copied(again.path);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("%PDF-1.4 second"));

    // When the source is gone, the copy reports an error naming the file and leaves the path
    // empty.
    const DroppedPDF::Copy failed = DroppedPDF::copyToPrivateTemp(dir.filePath("gone.pdf"));
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.path.isEmpty());
    EXPECT_TRUE(failed.error->contains(QStringLiteral("gone.pdf")));
}
