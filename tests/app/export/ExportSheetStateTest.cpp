// The export sheet's state: options from the application defaults at every showing, presets
// through the sheet, the clip scope and its texts, the preview figures, when the export cannot
// start, handle fields and the corrected-timeline loader.
#include "export/ExportSheetState.h"

#include "export/ExportPresetManager.h"
#include "model/AppState.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a clip group whose display name repeats its id, so the scope texts below can be read as
// lists of ids.
ClipGroup group(const QString& id, const QStringList& clipNames)
{
    ClipGroup g;
    g.id = id;
    g.displayName = id;
    g.browserClipNames = clipNames;
    return g;
}

// The five option defaults, put back as they were when the test ends.
class DefaultsGuard {
public:
    // Reads all five defaults once, at construction, before the test changes any of them.
    explicit DefaultsGuard(AppState& state)
        : m_state(state)
        , m_z(state.includeZusatztitelDefault())
        , m_a(state.includeActionCutDefault())
        , m_r(state.markRejectedOutsideActionCutDefault())
        , m_s(state.keywordHandleStartFramesDefault())
        , m_e(state.keywordHandleEndFramesDefault())
    {
    }
    ~DefaultsGuard()
    {
        m_state.setIncludeZusatztitelDefault(m_z);
        m_state.setIncludeActionCutDefault(m_a);
        m_state.setMarkRejectedOutsideActionCutDefault(m_r);
        m_state.setKeywordHandleStartFramesDefault(m_s);
        m_state.setKeywordHandleEndFramesDefault(m_e);
    }

private:
    AppState& m_state;
    // m_z, m_a and m_r hold the Zusatztitel, action-cut and reject-marking flags, and m_s and m_e
    // hold the start and end handle frames, as read by the constructor.
    bool m_z, m_a, m_r;
    int m_s, m_e;
};

// Members are built in declaration order, so dir exists before presets takes a file path inside
// it, and app exists before guard reads it. They are destroyed in reverse order, so guard restores
// the defaults while app is still alive.
struct Fixture {
    QTemporaryDir dir;
    AppState app;
    DefaultsGuard guard { app };
    ExportPresetManager presets { dir.filePath("export-presets.json") };
};

using Kind = ExportSheetState::MenuItem::Kind;

// Reduces the preset menu to its entry kinds so a whole layout can be compared in one expectation.
QList<Kind> kinds(const ExportSheetState& sheet)
{
    QList<Kind> list;
    for (const auto& item : sheet.presetMenuItems())
        list.append(item.kind);
    return list;
}

}   // namespace

TEST(ExportSheetStateTest, EveryShowingStartsFromTheAppDefaultsAndTheMenuLabelPresets)
{
    Fixture f;
    f.app.setIncludeZusatztitelDefault(false);
    f.app.setIncludeActionCutDefault(true);
    f.app.setMarkRejectedOutsideActionCutDefault(true);
    f.app.setKeywordHandleStartFramesDefault(6);
    f.app.setKeywordHandleEndFramesDefault(8);
    {
        // The inner block destroys this sheet before the second one is built, so the second
        // showing sees only what was written to the app defaults.
        ExportSheetState sheet(f.app, f.presets);
        sheet.appear({});
        EXPECT_FALSE(sheet.includeZusatztitel());
        EXPECT_TRUE(sheet.markRejectedOutsideActionCut());
        EXPECT_EQ(sheet.handleStartFrames(), 6);
        EXPECT_EQ(sheet.handleEndFrames(), 8);
        // Saving also selects the new preset, and the menu label then shows its name.
        ASSERT_TRUE(sheet.savePreset(QStringLiteral("  Dailies \n")));
        EXPECT_EQ(sheet.presetsMenuLabel(), QStringLiteral("Dailies"));   // trimmed
        sheet.setBothHandles(48);
        sheet.setIncludeZusatztitel(true);
        // Copies the sheet's current options, with Zusatztitel on and both handles at 48, into the
        // app defaults that the next showing reads.
        sheet.setCurrentAsAppDefault();
    }
    // A new presentation: the defaults just set, the label back to "Presets".
    ExportSheetState again(f.app, f.presets);
    again.appear({});
    EXPECT_TRUE(again.includeZusatztitel());
    EXPECT_EQ(again.handleStartFrames(), 48);
    EXPECT_EQ(again.handleEndFrames(), 48);
    EXPECT_EQ(again.presetsMenuLabel(), QStringLiteral("Presets"));
}

TEST(ExportSheetStateTest, PresetMenuSaveApplyUpdateAndDelete)
{
    Fixture f;
    ExportSheetState sheet(f.app, f.presets);
    sheet.appear({});
    // With no presets stored, the menu has only the save entry, a divider and the app-default
    // entry.
    EXPECT_EQ(kinds(sheet), (QList<Kind> { Kind::saveCurrent, Kind::divider, Kind::setAppDefault }));

    EXPECT_FALSE(sheet.savePreset(QStringLiteral("   ")));   // spaces only: nothing stored
    EXPECT_TRUE(f.presets.presets().isEmpty());

    sheet.setBothHandles(12);
    // Saving selects the new preset, so twelve holds the id of the first stored preset.
    ASSERT_TRUE(sheet.savePreset(QStringLiteral("Twelve")));
    const QUuid twelve = *sheet.selectedPresetId();
    // Names are not unique keys: each save with a name makes a new preset with its own id.
    ASSERT_TRUE(sheet.savePreset(QStringLiteral("Twelve")));   // same name: a second preset
    ASSERT_EQ(f.presets.presets().size(), 2);
    EXPECT_NE(f.presets.presets().at(0).id, f.presets.presets().at(1).id);
    // The saved preset records the sheet's reject option as an explicit false rather than leaving
    // it unset.
    EXPECT_EQ(f.presets.presets().at(0).markRejectedOutsideActionCut, std::optional<bool>(false));   // with a value

    // Once a preset is selected, the menu lists the stored presets first, then the update and
    // delete entries titled with the selected name in quotes; the delete entry is marked
    // destructive.
    const auto items = sheet.presetMenuItems();
    EXPECT_EQ(kinds(sheet), (QList<Kind> { Kind::preset, Kind::preset, Kind::divider, Kind::saveCurrent, Kind::update,
                                           Kind::remove, Kind::divider, Kind::setAppDefault }));
    EXPECT_EQ(items.at(4).title, QStringLiteral("Update \"Twelve\""));
    EXPECT_EQ(items.at(5).title, QStringLiteral("Delete \"Twelve\""));
    EXPECT_TRUE(items.at(5).destructive);

    // "Save Current as Preset…" then Cancel: no preset selected.
    sheet.beginSavePreset();
    EXPECT_EQ(sheet.presetsMenuLabel(), QStringLiteral("Presets"));
    EXPECT_FALSE(kinds(sheet).contains(Kind::update));

    // Applying a preset stored without the reject option turns it off.
    sheet.setMarkRejectedOutsideActionCut(true);
    // Fields in order: id, name, two flags that are off, 24 start and 6 end handle frames, and no
    // stored reject option.
    const ExportPreset old { QUuid::createUuid(), QStringLiteral("Old"), false, false, 24, 6, std::nullopt };
    f.presets.save(old);
    // A reject option that is unset in a preset is applied as off, overriding the true set just
    // before.
    sheet.applyPreset(old);
    EXPECT_FALSE(sheet.markRejectedOutsideActionCut());
    EXPECT_FALSE(sheet.includeZusatztitel());
    EXPECT_EQ(sheet.handleStartFrames(), 24);
    EXPECT_EQ(sheet.handleEndFrames(), 6);

    // Update keeps name and position.
    sheet.applyPreset(f.presets.presets().first());
    sheet.setBothHandles(48);
    // Update writes the sheet's current options into the selected preset in place, keeping its id,
    // its name and its first position.
    sheet.updateSelectedPreset();
    EXPECT_EQ(f.presets.presets().first().id, twelve);
    EXPECT_EQ(f.presets.presets().first().name, QStringLiteral("Twelve"));
    EXPECT_EQ(f.presets.presets().first().handleEndFrames, 48);

    // Delete removes it; the label returns to "Presets".
    sheet.deleteSelectedPreset();
    EXPECT_EQ(f.presets.presets().size(), 2);
    EXPECT_EQ(sheet.presetsMenuLabel(), QStringLiteral("Presets"));

    // A selected preset deleted elsewhere: the label falls back and Update/Delete go.
    sheet.applyPreset(old);
    // The preset is removed through the manager, not through the sheet, and the sheet's label and
    // menu still notice that it is gone.
    f.presets.remove(old);
    EXPECT_EQ(sheet.presetsMenuLabel(), QStringLiteral("Presets"));
    EXPECT_FALSE(kinds(sheet).contains(Kind::remove));
}

TEST(ExportSheetStateTest, HandleFieldsTakeWholeNumbersFromZeroUp)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Each row pairs a text and a locale with the expected parse; nullopt means the text is
    // refused.
    const struct {
        const char* text;
        const QLocale& locale;
        std::optional<int> value;
    } rows[] = {
        { "12", english, 12 }, { " 0 ", english, 0 }, { "1,200", english, 1200 }, { "1.200", german, 1200 },
        { "-3", english, std::nullopt }, { "2.5", english, std::nullopt }, { "", english, std::nullopt },
        { "abc", english, std::nullopt },
    };
    // Group separators follow the locale: a comma in English and a dot in German both read as
    // thousands, and surrounding spaces are ignored. Negative numbers, fractions, empty text and
    // letters all give nullopt.
    for (const auto& row : rows)
        EXPECT_EQ(ExportSheetState::parseHandle(QString::fromUtf8(row.text), row.locale), row.value) << row.text;

    Fixture f;
    ExportSheetState sheet(f.app, f.presets);
    // Unlike the parser, the setter does not refuse a negative count; it stores zero instead.
    sheet.setHandleStartFrames(-5);
    EXPECT_EQ(sheet.handleStartFrames(), 0);
}

TEST(ExportSheetStateTest, ScopeSeedsDoneGroupsOnceAndCountsItsClips)
{
    Fixture f;
    // "gone" matches no group passed in, so it cannot appear in the seeded selection.
    f.app.setCompletedClipGroups({ QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("gone") });
    const QList<ClipGroup> groups { group("A", { "a1", "a2" }), group("B", { "b1" }), group("C", { "c1", "a1" }) };
    ExportSheetState sheet(f.app, f.presets);
    // The first appearance with groups seeds the selection from the app's completed groups. The
    // scope itself still starts at all clips, which has no clip names, no note and no scope text.
    sheet.appear(groups);
    EXPECT_EQ(sheet.clipScope(), ExportClipScope::allClips);
    EXPECT_EQ(sheet.scopedClipNames(), std::nullopt);
    EXPECT_EQ(sheet.scopeNote(), QString());
    EXPECT_EQ(sheet.exportScopeText(), std::nullopt);
    EXPECT_EQ(sheet.selectedGroupIDs(), (QSet<QString> { "A", "C" }));   // the done id of no group is left out

    sheet.setClipScope(ExportClipScope::selectedGroups);
    // Clips are counted once across groups: A gives a1 and a2, and C gives c1 and a1 again, so
    // there are 3 distinct clips, not 4.
    EXPECT_EQ(sheet.scopeCountText(), QStringLiteral("2 of 3 groups \u00B7 3 clips"));
    EXPECT_FALSE(sheet.scopeCountIsWarning());
    EXPECT_EQ(sheet.scopeNote(), QStringLiteral(" (2 selected clip groups only)"));
    EXPECT_EQ(sheet.exportScopeText(), QStringLiteral("selected groups (A, C)"));

    // A later appearance keeps the scope and the selection; the options go back to the defaults.
    sheet.setSelectedGroupIDs({ "B" });
    sheet.setIncludeActionCut(!f.app.includeActionCutDefault());
    // An appearance with an empty list keeps the cached groups and does not seed again, so the
    // hand-chosen B survives while the options return to the app defaults.
    sheet.appear({});
    EXPECT_EQ(sheet.cachedGroups().size(), 3);
    EXPECT_EQ(sheet.selectedGroupIDs(), QSet<QString> { "B" });
    EXPECT_EQ(sheet.includeActionCut(), f.app.includeActionCutDefault());

    sheet.setSelectedGroupIDs({});
    // With no group chosen, the count reads zero and is flagged as a warning.
    EXPECT_EQ(sheet.scopeCountText(), QStringLiteral("0 of 3 groups \u00B7 0 clips"));
    EXPECT_TRUE(sheet.scopeCountIsWarning());
    // "All Clips" keeps the selection for a later switch back.
    sheet.setSelectedGroupIDs({ "B", "A" });
    sheet.setClipScope(ExportClipScope::allClips);
    sheet.setClipScope(ExportClipScope::selectedGroups);
    EXPECT_EQ(sheet.exportScopeText(), QStringLiteral("selected groups (A, B)"));
}

TEST(ExportSheetStateTest, StatsCountBlocksTitlesAndActionCuts)
{
    const QUuid line = QUuid::createUuid();
    // Every block uses one line id with high confidence; only its start and end vary.
    auto block = [&](double start, double end) { return EditorKeyword(line, start, end, ConfidenceLevel::high); };
    auto title = [](const QString& label) {
        ZusatztitelBlockData data;
        data.label = label;
        return data;
    };
    TimelineEditsMap edits;
    // Block equal to the crew-talk range: not counted; blocks reaching past either end: counted.
    edits.insert("a", ClipTimelineEdits({ block(1, 2), block(0.99, 2), block(1, 2.01) }, { title("Insert"), title("Insert") },
                                        { { 1, 2 } }, 0.0, 5.0));
    edits.insert("b", ClipTimelineEdits({ block(0, 1) }, { title("Insert") }, {}, 1.0, std::nullopt));
    edits.insert("c", ClipTimelineEdits({}, { title("Wide") }, { { 0, 10 } }, 2.0, 3.0));
    // Each row gives the scope, the title and action-cut switches, and the expected figures as
    // blocks, titles and action cuts.
    const struct {
        std::optional<QSet<QString>> scope;
        bool titles, actionCut;
        ExportStats expected;
    } rows[] = {
        { std::nullopt, true, true, { 3, 2, 2 } },
        { std::nullopt, false, false, { 3, 0, 0 } },
        { QSet<QString> { "a", "b" }, true, true, { 3, 1, 1 } },
        { QSet<QString> { "b" }, true, true, { 1, 1, 0 } },
        { QSet<QString> {}, true, true, { 0, 0, 0 } },
    };
    // Blocks: a counts 2, because its 1–2 block equals its range while 0.99–2 and 1–2.01 reach
    // past it, and b counts 1, for 3 in all. Titles count distinct labels, so Insert and Wide make
    // 2 even though Insert appears three times. An action cut counts only where the last argument
    // has a value, so a and c count and b does not. A switch that is off zeroes its figure.
    for (const auto& row : rows)
        EXPECT_EQ(ExportSheetFigures::computeExportStats(edits, row.scope, row.titles, row.actionCut), row.expected);
    // Both texts keep the plural form, for one and for zero alike.
    EXPECT_EQ(ExportSheetFigures::keywordsText(1), QStringLiteral("1 Keywords"));
    EXPECT_EQ(ExportSheetFigures::browserClipsText(0), QStringLiteral("0 Browser Clips"));
}

TEST(ExportSheetStateTest, BrowserClipCountReadsTheFirstEventOrFallsBack)
{
    // The first event holds seven entries of different element kinds, one of them without a name;
    // a second event follows it.
    const QString twoEvents = QStringLiteral(
        "<fcpxml version=\"1.11\"><library><event name=\"one\"><asset-clip name=\"a\"/><mc-clip name=\"b\"/>"
        "<sync-clip/><clip name=\"d\"/><ref-clip name=\"r\"/><audition/><keyword-collection name=\"k\"/>"
        "</event><event name=\"two\"><clip name=\"x\"/></event></library></fcpxml>");
    const QString topLevel = QStringLiteral("<fcpxml version=\"1.11\"><library/><event><clip name=\"t\"/></event></fcpxml>");
    const struct {
        std::optional<QString> xml;
        std::optional<QSet<QString>> scope;
        int expected;
    } rows[] = {
        { twoEvents, std::nullopt, 4 },
        { twoEvents, QSet<QString> { "a", "x", "r" }, 1 },
        { twoEvents, QSet<QString> { "" }, 1 },       // the nameless clip counts under ""
        { topLevel, std::nullopt, 1 },                // an empty library: the top-level event
        { std::nullopt, std::nullopt, 7 },            // the editor's clips
        { std::nullopt, QSet<QString> { "p", "q" }, 2 },
        { QStringLiteral("<fcpxml"), std::nullopt, 7 },
        { QStringLiteral("<!DOCTYPE x [<!ENTITY a \"b\">]><fcpxml/>"), std::nullopt, 7 },
        { QStringLiteral("<fcpxml version=\"1.11\"/>"), QSet<QString> { "p" }, 1 },
    };
    // Scoped counts take only clips whose names are in the scope, so x from the second event and
    // the ref-clip r give nothing, and the one nameless entry that counts matches "". When no text
    // is given, or the text is malformed, carries a DOCTYPE with an entity, or has no event, the
    // count falls back to the scope's size if there is a scope, and to the passed 7 otherwise.
    for (const auto& row : rows)
        EXPECT_EQ(ExportSheetFigures::countBrowserClips(row.xml, row.scope, 7), row.expected)
            << row.xml.value_or("(none)").toStdString();
}

TEST(ExportSheetStateTest, ExportIsUnavailableInItsFourCases)
{
    using A = ExportSheetFigures::Availability;
    // Each row gives the six Availability flags in declaration order and whether the export must
    // be refused.
    const struct {
        A state;
        bool unavailable;
    } rows[] = {
        { A { false, false, false, false, false, true }, false },   // autosequence present
        { A { true, false, false, false, false, true }, true },     // exporting
        { A { false, true, false, false, false, true }, true },     // event-direct without a result
        { A { false, true, true, true, false, true }, false },      // event-direct: an empty autosequence does not matter
        { A { false, false, false, true, false, true }, true },     // no autosequence outside event-direct
        { A { false, false, false, false, true, true }, true },     // selected groups, none chosen
        { A { false, false, false, false, true, false }, false },
    };
    // Across these rows, the first flag refuses. The second refuses unless the third is set, and
    // then the fourth no longer matters. The fourth refuses outside that case. The fifth refuses
    // only while the sixth is also set.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ExportSheetFigures::exportIsUnavailable(rows[i].state), rows[i].unavailable) << i;
    // The check reads the message text itself, so "Error" inside a saved file name is enough to
    // mark the message as an error.
    EXPECT_TRUE(ExportSheetFigures::resultIsError(QStringLiteral("Saved 1 keywords for 1 clips to Error.fcpxml.")));
    EXPECT_FALSE(ExportSheetFigures::resultIsError(QStringLiteral("Handed off 1 keywords")));
}

TEST(ExportSheetStateTest, CorrectedTimelineIsTakenOnlyWhenItParses)
{
    Fixture f;
    f.app.setAutoSequenceXML(QStringLiteral("<fcpxml version=\"1.11\"/>"));
    ExportSheetState sheet(f.app, f.presets);
    // Writes the bytes to a file in the fixture's temporary folder and returns its path; the QFile
    // closes when the lambda returns, before the sheet reads the file.
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = f.dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    const struct {
        QString path;
        const char* says;
    } refused[] = {
        { file("plain.xml", "<root/>"), "plain.xml is not an FCPXML timeline" },
        { file("broken.fcpxml", "<fcpxml version=\"1.11\"><library>"), "broken.fcpxml is not an FCPXML timeline" },
        { file("mention.xml", "<root><!-- <fcpxml --></root>"), "not an FCPXML timeline" },
        { f.dir.filePath("missing.fcpxml"), "Could not read missing.fcpxml" },
    };
    // Each refusal sets an "Error: " result naming the file or the cause, leaves the loaded flag
    // false and keeps the app's autosequence text unchanged. An fcpxml root that is unclosed, or
    // only mentioned inside a comment, is refused like any other root.
    for (const auto& row : refused) {
        EXPECT_FALSE(sheet.loadCorrectedTimeline(row.path));
        ASSERT_TRUE(sheet.exportResult());
        EXPECT_TRUE(sheet.exportResult()->startsWith(QStringLiteral("Error: "))) << sheet.exportResult()->toStdString();
        EXPECT_TRUE(sheet.exportResult()->contains(QString::fromUtf8(row.says))) << sheet.exportResult()->toStdString();
        EXPECT_FALSE(sheet.updatedXMLLoaded());
        EXPECT_EQ(f.app.autoSequenceXML(), QStringLiteral("<fcpxml version=\"1.11\"/>"));
    }
    const QByteArray corrected = "<?xml version=\"1.0\"?>\n<fcpxml version=\"1.11\"><project name=\"fixed\"/></fcpxml>\n";
    // The accepted file is stored byte for byte, with its declaration and trailing newline, not
    // reformatted.
    EXPECT_TRUE(sheet.loadCorrectedTimeline(file("fixed.fcpxml", corrected)));
    EXPECT_TRUE(sheet.updatedXMLLoaded());
    EXPECT_EQ(f.app.autoSequenceXML(), QString::fromUtf8(corrected));
}
