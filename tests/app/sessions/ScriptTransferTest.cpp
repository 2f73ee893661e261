/*
 * Tests the script transfer in two groups. The first builds a transfer document from script lines
 * and scene start numbers, encodes and decodes it, and reads and writes it as a file and on a
 * named pasteboard. The second plans and applies an import into an AppState. The document tests
 * call ScriptTransfer's free functions alone. The apply tests use a fixture whose AppState reports
 * to its own UndoManager, so one apply can be checked as one undo step and undone. Refusals are
 * compared as message text through errorOf.
 */
#include "sessions/ScriptTransfer.h"

#include "core/JsonEncoding.h"
#include "core/Pasteboard.h"
#include "app/sessions/SessionTestSupport.h"
#include "core/UndoManager.h"
#include "model/AppState.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sessiontest::LogCapture;

namespace {

// Folder of session fixture files, built from a path that the build supplies.
const QString kFixtures = QStringLiteral(KESTRUNE_FIXTURES_DIR "/sessions");

// A line in the given scene, or in no scene for nullopt, whose dialogue is the lower-cased
// character plus " speaks". For example, "ANNA" gives "anna speaks".
DialogueKeyword line(std::optional<QString> scene, const QString& character, const QString& suffix = {})
{
    DialogueKeyword k;
    k.sceneNumber = std::move(scene);
    k.character = character;
    k.dialogue = character.toLower() + QStringLiteral(" speaks");
    k.suffix = suffix;
    return k;
}

// Returns the TransferError's description, or "<no error>" when the action returns normally, so a
// missing refusal shows up as a string mismatch. Exceptions of any other type are not caught here.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ScriptTransfer::TransferError& e) {
        return e.description();
    }
    return QStringLiteral("<no error>");
}

// A timeline block from 1 s to 2 s that points at the given script line, used to count the blocks
// that go with a line.
EditorKeyword blockFor(const QUuid& keywordId)
{
    EditorKeyword k;
    k.keywordId = keywordId;
    k.startSeconds = 1;
    k.endSeconds = 2;
    return k;
}

// The characters in list order, so line order can be compared as a short list of names.
QStringList characters(const QList<DialogueKeyword>& lines)
{
    QStringList out;
    for (const DialogueKeyword& k : lines)
        out.append(k.character);
    return out;
}

}

// ---------------------------------------------------------------------- the document

TEST(ScriptTransferDocument, BuildEncodeAndDecode)
{
    // Scenes "7" and "6,7" overlap through the merged key, "9" carries suffix "A", and DORA has no
    // scene.
    QList<DialogueKeyword> lines {line(QStringLiteral("7"), QStringLiteral("ANNA")),
                                  line(QStringLiteral("6,7"), QStringLiteral("BEN")),
                                  line(QStringLiteral("9"), QStringLiteral("CARL"), QStringLiteral("A")),
                                  line(std::nullopt, QStringLiteral("DORA"))};
    lines[0].provenance = ScriptProvenance::authored();
    lines[1].numberOverride = 12;
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00.750Z"), Qt::ISODateWithMs);
    // Start numbers are given for "6,7" (20) and for "11" (3). No line is in scene "11".
    const ScriptTransferDocument doc = ScriptTransfer::document(lines, {{QStringLiteral("6,7"), 20}, {QStringLiteral("11"), 3}},
                                                                QStringLiteral("Day 1"), at);
    EXPECT_EQ(doc.formatVersion, 1);
    EXPECT_FALSE(doc.appVersion.isEmpty());
    // '7' borrows the merged key's start; '9' has none; the scene-less line adds no key.
    EXPECT_EQ(doc.sceneStartNumbers, (SceneStartNumbers {{QStringLiteral("7"), 20}, {QStringLiteral("6,7"), 20}, {QStringLiteral("9"), 1}}));

    const QByteArray bytes = ScriptTransfer::encode(doc);
    const ScriptTransferDocument back = ScriptTransfer::decode(bytes);
    EXPECT_EQ(back.lines, doc.lines);
    // The encoded time keeps whole seconds only, so 12:00:00.750 comes back as 12:00:00.
    EXPECT_EQ(back.exportedAt, QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate));
    EXPECT_FALSE(back == doc); // only the fraction of a second is lost
    // Once only the time is aligned, the decoded document equals the original, so every other
    // field survives the round trip.
    ScriptTransferDocument whole = doc;
    whole.exportedAt = back.exportedAt;
    EXPECT_EQ(back, whole);

    // An empty line list is refused while the document is built, before anything is encoded.
    EXPECT_EQ(errorOf([] { ScriptTransfer::document({}, {}, QStringLiteral("x")); }),
              QStringLiteral("There are no script lines to copy yet."));
}

TEST(ScriptTransferDocument, RefusesWhatIsNoScript)
{
    const QString notScript = QStringLiteral("That file isn't a Kestrune Pro script export.");
    // Non-JSON bytes, a JSON array, an empty object and a fixture without appVersion all give the
    // same generic message.
    const QList<QByteArray> refused {"\x01\x02garbage", "[1, 2]", "{}",
                                     sessiontest::readAll(kFixtures + QStringLiteral("/transfer_no_app_version.kestrunelines"))};
    for (const QByteArray& bytes : refused)
        EXPECT_EQ(errorOf([&] { ScriptTransfer::decode(bytes); }), notScript);
    // A format above the supported one is reported with its number rather than as "not a script".
    EXPECT_EQ(errorOf([] { ScriptTransfer::read(kFixtures + QStringLiteral("/transfer_v2_no_lines.kestrunelines")); }),
              QStringLiteral("This script was written by a newer version of Kestrune Pro (format 2). Please update the app."));
    // An unreadable path gives the not-a-script message, not a file error.
    EXPECT_EQ(errorOf([] { ScriptTransfer::read(QStringLiteral("/nonexistent/x.kestrunelines")); }), notScript);

    // Versions 1 and lower are accepted; a document without lines is not.
    QJsonObject object = *JsonEncoding::decodeObject(sessiontest::readAll(kFixtures + QStringLiteral("/transfer_no_app_version.kestrunelines")));
    // Supplying appVersion makes the fixture decodable, so only formatVersion varies in the loop
    // below.
    object.insert(QStringLiteral("appVersion"), QStringLiteral("0"));
    // 1, 0 and -3 all decode and keep their stored number, so no lower bound applies to these
    // values.
    for (int version : {1, 0, -3}) {
        object.insert(QStringLiteral("formatVersion"), version);
        EXPECT_EQ(ScriptTransfer::decode(JsonEncoding::encode(object)).formatVersion, version);
    }
    // An empty lines array turns the otherwise accepted object into a refusal.
    object.insert(QStringLiteral("lines"), QJsonArray());
    EXPECT_EQ(errorOf([&] { ScriptTransfer::decode(JsonEncoding::encode(object)); }), notScript);
}

TEST(ScriptTransferDocument, FileAndPasteboard)
{
    const ScriptTransferDocument doc = ScriptTransfer::document({line(QStringLiteral("1"), QStringLiteral("ANNA"))}, {},
                                                                QStringLiteral("Day 1"),
                                                                QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate));
    QTemporaryDir dir;
    // The extension comes from fileExtension, so the file name follows the module.
    const QString path = dir.path() + QStringLiteral("/Day1.") + ScriptTransfer::fileExtension();
    ScriptTransfer::write(doc, path);
    EXPECT_EQ(ScriptTransfer::read(path), doc);
    // A folder that cannot exist: its parent is a file.
    ASSERT_TRUE(sessiontest::writeAll(dir.path() + QStringLiteral("/file"), "x"));
    // Writing fails because a path part is a plain file, and this surfaces as FileError, not
    // TransferError.
    EXPECT_THROW(ScriptTransfer::write(doc, dir.path() + QStringLiteral("/file/x.kestrunelines")),
                 ScriptTransfer::FileError);

    // A board under its own name, cleared first so earlier contents cannot make the first check
    // pass.
    Pasteboard& board = Pasteboard::named(QStringLiteral("ScriptTransferTest"));
    board.clearContents();
    EXPECT_FALSE(ScriptTransfer::pasteboardHasScript(board));
    EXPECT_EQ(errorOf([&] { ScriptTransfer::paste(board); }),
              QStringLiteral("There's no Kestrune Pro script on the clipboard. Use \"Copy Script\" in the session you "
                             "want to copy from first."));
    ScriptTransfer::copy(doc, board);
    EXPECT_TRUE(ScriptTransfer::pasteboardHasScript(board));
    EXPECT_TRUE(board.types().contains(QStringLiteral("com.dunmere.KestrunePro.script-transfer")));
    EXPECT_EQ(ScriptTransfer::paste(board), doc);
    // Bytes under the right type that do not decode give the not-a-script message, not the
    // empty-clipboard message.
    board.setData("nope", ScriptTransfer::pasteboardType());
    EXPECT_EQ(errorOf([&] { ScriptTransfer::paste(board); }), QStringLiteral("That file isn't a Kestrune Pro script export."));
}

// ------------------------------------------------------------------- plan and apply

class ScriptTransferApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state reports its changes to this undo manager, which lets the tests check canUndo
        // and undo an apply.
        m_state.setWindowUndoManager(&m_undo);
        m_undo.setGroupsByEvent(false);
    }

    AppState m_state;
    UndoManager m_undo;
};

TEST_F(ScriptTransferApplyTest, IntoAnEmptySession)
{
    QList<DialogueKeyword> source;
    for (int i = 0; i < 5; ++i)
        source.append(line(QStringLiteral("31"), QStringLiteral("C%1").arg(i), i == 2 ? QStringLiteral("A") : QString()));
    // These flags, the provenance and the override are set so the comparison below proves that
    // each of them travels with the line.
    source[1].isSelected = false;
    source[3].isManuallyAdded = true;
    source[3].provenance = ScriptProvenance::authored();
    source[4].numberOverride = 70;
    const ScriptTransferDocument doc =
        ScriptTransfer::document(source, {{QStringLiteral("31"), 31}}, QStringLiteral("Day 1"));

    // In an empty session nothing can be replaced, so the one scene is new and chosen by default.
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(doc, m_state);
    ASSERT_EQ(plan.scenes.size(), 1);
    EXPECT_TRUE(plan.scenes[0].isSelectedByDefault);
    EXPECT_FALSE(plan.scenes[0].isReplacement());
    EXPECT_EQ(plan.scenes[0].incomingLineCount, 5);
    EXPECT_TRUE(plan.untouchedScenes.isEmpty());

    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(doc, {QStringLiteral("31")}, m_state);
    EXPECT_EQ(result.addedScenes, QStringList {QStringLiteral("31")});
    EXPECT_EQ(result.importedLineCount, 5);
    EXPECT_TRUE(result.numberingMismatches.isEmpty());
    const QList<DialogueKeyword> lines = m_state.keywords();
    ASSERT_EQ(lines.size(), 5);
    // Each imported line gets a new id and a number from the session, and every other field equals
    // the source.
    for (qsizetype i = 0; i < 5; ++i) {
        EXPECT_NE(lines[i].id, source[i].id);
        DialogueKeyword expected = source[i];
        expected.id = lines[i].id;
        expected.number = lines[i].number;
        EXPECT_EQ(lines[i], expected);
    }
    // Start 31 from the document gives the first line number 31, shown as "031".
    EXPECT_EQ(lines[0].displayNumber(), QStringLiteral("031"));
    EXPECT_EQ(m_state.sceneStartNumbers().value(QStringLiteral("31")), 31);
    EXPECT_EQ(m_state.statusMessage(), QStringLiteral("Imported 5 script lines from \"Day 1\""));
}

TEST_F(ScriptTransferApplyTest, ReplacesOneSceneInPlaceAsOneUndoStep)
{
    // Session: 5 (2 lines, with a match and a split block), 7 (1 line), 8 (1 line).
    QList<DialogueKeyword> session {line(QStringLiteral("5"), QStringLiteral("OLD1")), line(QStringLiteral("5"), QStringLiteral("OLD2")),
                                    line(QStringLiteral("7"), QStringLiteral("SEVEN")), line(QStringLiteral("8"), QStringLiteral("EIGHT"))};
    m_state.setKeywords(session);
    m_state.setSceneStartNumbers({{QStringLiteral("5"), 50}});
    // Renumbering applies start 50 to scene 5 before the import, so the old lines are numbered
    // from 50.
    m_state.renumberAllKeywords();
    // Read back so that session holds the assigned numbers that the later comparisons use.
    session = m_state.keywords();
    // One match points at OLD1 in scene 5 and one at SEVEN in scene 7. Only SEVEN's match should
    // survive.
    m_state.setMatchResults({MatchResult(QUuid::createUuid(), session[0].id, std::nullopt, 0, MatchStatus::noMatch),
                             MatchResult(QUuid::createUuid(), session[2].id, std::nullopt, 0, MatchStatus::noMatch)});
    // OLD2 has two blocks (the split one) and SEVEN has one. After the replace the clip should
    // keep only SEVEN's block.
    m_state.setTimelineEdits({{QStringLiteral("clip"), ClipTimelineEdits({blockFor(session[1].id), blockFor(session[1].id),
                                                                          blockFor(session[2].id)})}});
    const TimelineEditsMap editsBefore = m_state.timelineEdits();
    const QList<MatchResult> matchesBefore = m_state.matchResults();

    const ScriptTransferDocument doc = ScriptTransfer::document(
        {line(QStringLiteral("5"), QStringLiteral("NEW1")), line(QStringLiteral("5"), QStringLiteral("NEW2")),
         line(QStringLiteral("5"), QStringLiteral("NEW3")), line(QStringLiteral("15"), QStringLiteral("FIFTEEN")),
         line(std::nullopt, QStringLiteral("NOSCENE"))},
        {{QStringLiteral("5"), 31}}, QStringLiteral("Day 2"));

    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(doc, m_state);
    ASSERT_EQ(plan.scenes.size(), 2);
    // For scene 5 the counts follow the session built above: 3 lines arrive against 2 existing
    // ones, with 1 match and 2 blocks on them. Scene 15 has nothing to replace.
    EXPECT_EQ(plan.scenes[0], (ScriptTransfer::SceneOutcome {QStringLiteral("5"), 3, 2, 1, 2, true}));
    EXPECT_EQ(plan.scenes[1], (ScriptTransfer::SceneOutcome {QStringLiteral("15"), 1, 0, 0, 0, false}));
    EXPECT_EQ(plan.untouchedScenes, (QStringList {QStringLiteral("7"), QStringLiteral("8")}));
    // The NOSCENE line has no scene key, so it cannot be transferred at all.
    EXPECT_EQ(plan.untransferableLineCount, 1);

    // Only scene 5 is chosen, so scene 15 and the scene-less line stay out.
    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(doc, {QStringLiteral("5")}, m_state);
    EXPECT_EQ(result.replacedScenes, QStringList {QStringLiteral("5")});
    EXPECT_TRUE(result.addedScenes.isEmpty());
    EXPECT_TRUE(result.numberingMismatches.isEmpty());
    const QList<DialogueKeyword> after = m_state.keywords();
    EXPECT_EQ(characters(after), (QStringList {QStringLiteral("NEW1"), QStringLiteral("NEW2"), QStringLiteral("NEW3"),
                                               QStringLiteral("SEVEN"), QStringLiteral("EIGHT")}));
    EXPECT_EQ(after[0].number, 31); // the document's start wins over the session's 50
    EXPECT_EQ(after[3], session[2]); // untouched scene: same line, same number
    // OLD1's match left together with its line.
    ASSERT_EQ(m_state.matchResults().size(), 1);
    EXPECT_EQ(m_state.matchResults().first().keywordId, session[2].id);
    // OLD2's two blocks are gone and SEVEN's one remains.
    EXPECT_EQ(m_state.timelineEdits().value(QStringLiteral("clip")).keywords.size(), 1);

    // One undo restores the session exactly.
    ASSERT_TRUE(m_undo.canUndo());
    m_undo.undo();
    // Keywords compare equal here, ids and numbers included.
    EXPECT_EQ(m_state.keywords(), session);
    EXPECT_EQ(m_state.timelineEdits(), editsBefore);
    EXPECT_EQ(m_state.matchResults().size(), matchesBefore.size());
    // The start number of scene 5 returns to 50 as well, not only the lines.
    EXPECT_EQ(m_state.sceneStartNumbers().value(QStringLiteral("5")), 50);
}

TEST_F(ScriptTransferApplyTest, StartNumbersAnchorsAndNoOps)
{
    // A merged session key cannot lend its start to an arriving scene.
    m_state.setKeywords({line(QStringLiteral("4,5"), QStringLiteral("MERGED")), line(QStringLiteral("9"), QStringLiteral("LAST"))});
    // Start 30 for the merged "4,5" and 50 for "9".
    m_state.setSceneStartNumbers({{QStringLiteral("4,5"), 30}, {QStringLiteral("9"), 50}});
    m_state.renumberAllKeywords();
    const ScriptTransferDocument doc = ScriptTransfer::document(
        {line(QStringLiteral("5"), QStringLiteral("FIVE")), line(QStringLiteral("9"), QStringLiteral("NINE"))}, {},
        QStringLiteral("Day 3"));
    // Scene "5" exists in the session only inside "4,5", so it counts as new rather than as a
    // replacement, and it is not chosen by default.
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(doc, m_state);
    EXPECT_FALSE(plan.scenes[0].isReplacement());
    EXPECT_FALSE(plan.scenes[0].isSelectedByDefault);

    // Empty choices, or keys the document lacks, change nothing.
    const QList<DialogueKeyword> before = m_state.keywords();
    // A default ImportResult means nothing was added, replaced or counted. No undo step is
    // recorded either, as the check below shows.
    EXPECT_EQ(ScriptTransfer::apply(doc, {}, m_state), ScriptTransfer::ImportResult());
    EXPECT_EQ(ScriptTransfer::apply(doc, {QStringLiteral("77")}, m_state), ScriptTransfer::ImportResult());
    EXPECT_EQ(m_state.keywords(), before);
    EXPECT_FALSE(m_undo.canUndo());

    ScriptTransfer::apply(doc, {QStringLiteral("5"), QStringLiteral("9")}, m_state);
    const QList<DialogueKeyword> after = m_state.keywords();
    // '9' was last in the session: no anchor, so it goes to the end in document order after '5'.
    EXPECT_EQ(characters(after), (QStringList {QStringLiteral("MERGED"), QStringLiteral("FIVE"), QStringLiteral("NINE")}));
    // MERGED keeps its 30.
    EXPECT_EQ(after[0].number, 30);
    // FIVE is numbered from the document's start of 1, because "4,5" lends no start.
    EXPECT_EQ(after[1].number, 1);
    EXPECT_EQ(after[2].number, 1); // start 1 from the document resets the session's 50
    // Scene 5 ends with a start of 1, and scene 9 has no entry left.
    EXPECT_EQ(m_state.sceneStartNumbers().value(QStringLiteral("5")), 1);
    EXPECT_FALSE(m_state.sceneStartNumbers().contains(QStringLiteral("9")));

    // Re-importing a session's own script replaces its scenes without duplicate ids.
    const ScriptTransferDocument own = ScriptTransfer::document(m_state, QStringLiteral("Self"));
    // All three keys are chosen, the overlapping "4,5" and "5" included.
    ScriptTransfer::apply(own, {QStringLiteral("4,5"), QStringLiteral("5"), QStringLiteral("9")}, m_state);
    QSet<QUuid> ids;
    for (const DialogueKeyword& k : m_state.keywords())
        ids.insert(k.id);
    // Three distinct ids over three lines means no line was doubled and no id repeated.
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(m_state.keywords().size(), 3);
}

TEST(ScriptTransferNumbering, DriftIsReportedNotChanged)
{
    // A hand-made document whose scene '7' has no start entry of its own but borrows 20 from
    // its merged key '6,7': the source numbers it 20, the import numbers it from 1.
    AppState state;
    // Built by hand rather than through document(), so scene "7" has no start entry of its own.
    ScriptTransferDocument doc;
    doc.sourceSessionName = QStringLiteral("X");
    doc.lines = {line(QStringLiteral("6,7"), QStringLiteral("BEN")), line(QStringLiteral("7"), QStringLiteral("ANNA"))};
    doc.sceneStartNumbers = {{QStringLiteral("6,7"), 20}};
    // sourceNumbers gives, by line id, the number the source side assigns to each line.
    EXPECT_EQ(ScriptTransfer::sourceNumbers(doc).value(doc.lines[1].id), 20);
    LogCapture logs;
    const auto result = ScriptTransfer::apply(doc, {QStringLiteral("7")}, state);
    // Each mismatch names scene/character followed by the expected and the actual number.
    EXPECT_EQ(result.numberingMismatches, QStringList {QStringLiteral("7/ANNA: expected 20, got 1")});
    EXPECT_TRUE(logs.contains(QStringLiteral("[ScriptTransfer] ⚠️ numbering drifted on import: 7/ANNA: expected 20, got 1")));
    // The line keeps the number the import gave it, not the source's 20.
    EXPECT_EQ(state.keywords().first().number, 1);
}
