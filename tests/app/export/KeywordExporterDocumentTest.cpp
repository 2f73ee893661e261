/*
 * Exercises the keyword exporter end to end on FCPXML text. A small event with one browser clip is
 * patched with a dialogue line, Action Cut zones and reject ratings, then parsed back and checked
 * for element order, renaming, pruning and validity against the DTD. The shared helpers build the
 * edits for clip A, export at 24 fps with no scope, and turn a thrown KeywordExportError into its
 * code and message. Further tests cover refusals, handle clamping, inheriting entries between
 * camera clips of one take, scope pruning and imported event fixtures, and they run the self-check
 * harnesses for scope, rejects and sync-clip markers.
 */
#include "export/KeywordExporter.h"
#include "import/EventImporter.h"
#include "selfchecks/export/ExportScopeTests.h"
#include "selfchecks/export/KeywordExportInheritanceTests.h"
#include "selfchecks/export/RejectedRatingExportTests.h"
#include "selfchecks/import/SyncClipRejectMarkerTests.h"

#include "fcpxml/XMLSecurity.h"
#include "platform/fcpxml/FCPXMLTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

namespace {

// The event holds a top-level clip A that already carries one keyword and a favorite rating, a
// sync-clip wrapping a second clip also named A, a keyword collection and a project, so the tests
// can see which of these the export keeps, patches or drops.
const QString kSource = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <format id="r1" name="FFVideoFormat1080p24" frameDuration="1/24s" width="1920" height="1080"/>
        <asset id="r2" name="A" start="0s" duration="100s" hasVideo="1" format="r1">
            <media-rep kind="original-media" src="file:///media/A.mov"/>
        </asset>
    </resources>
    <library location="file:///media/Day.fcpbundle/">
        <event name="Day 12" uid="EVENT-UID">
            <asset-clip name="A" ref="r2" offset="0s" start="0s" duration="10s" format="r1">
                <keyword start="0s" duration="1s" value="old"/>
                <rating start="0s" duration="2s" value="favorite"/>
            </asset-clip>
            <sync-clip name="S" start="0s" duration="10s" format="r1">
                <asset-clip name="A" ref="r2" offset="0s" start="0s" duration="10s"/>
            </sync-clip>
            <keyword-collection name="Selects"/>
            <project name="Cut">
                <sequence format="r1" duration="10s" tcStart="0s">
                    <spine/>
                </sequence>
            </project>
        </event>
    </library>
</fcpxml>
)");

// Times are whole seconds, and the defaults give the 10 s span that clip A has in the source.
EventClipInfo clip(const QString& name, int64_t start = 0, int64_t duration = 10)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sourceStartTC = ExactTime(start);
    init.duration = ExactTime(duration);
    return EventClipInfo(init);
}

// The edits refer to the line by its id, so the store that holds the line is kept with them.
struct Fixture {
    KeywordStore store;
    TimelineEditsMap edits;
};

Fixture clipAEdits()
{
    DialogueKeyword line;
    line.number = 1;
    line.character = QStringLiteral("ANNA");
    line.dialogue = QStringLiteral("Hi");
    Fixture f;
    f.store.insert(line.id, line);
    f.edits.insert(QStringLiteral("A"), ClipTimelineEdits({EditorKeyword(line, 2.5, 3, ConfidenceLevel::high)}, {},
                                                          {{3, 4}}, 2.0, 7.0, true));
    return f;
}

// Adds reject ratings outside the Action Cut zone to the default options, which already write the
// Action Cut zones.
KeywordExporter::Options allOn()
{
    KeywordExporter::Options options;
    options.includeRejectedOutsideActionCut = true;
    return options;
}

// Passing an earlier result as the source lets a test export an already exported document again.
KeywordExporter::ExportResult exportA(const QString& source = kSource)
{
    const Fixture f = clipAEdits();
    return KeywordExporter::exportKeywordsFromEventDirect(source, {clip(QStringLiteral("A"))}, f.edits, f.store,
                                                          allOn(), 24.0, std::nullopt);
}

// Validation goes through a file because the lint helper takes a path. A failed ASSERT returns
// only from this helper but still fails the test, and a missing xmllint counts as a failure, not a
// skip.
void expectValid(const QString& xml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.fcpxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    const auto lint = fcpxmltest::runXmllint(path);
    ASSERT_TRUE(lint.available);
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
}

// Returns the code of a KeywordExportError thrown by run and copies its message when asked. If run
// returns normally the result is Code(0), and any other exception passes through to the caller.
KeywordExportError::Code errorCode(const std::function<void()>& run, QString* message = nullptr)
{
    try {
        run();
    } catch (const KeywordExportError& error) {
        if (message)
            *message = error.message();
        return error.code();
    }
    return KeywordExportError::Code(0);
}

}   // namespace

TEST(KeywordExporterDocumentTest, PatchesTheFirstEventsTopLevelClipsOnly)
{
    const auto result = exportA();
    EXPECT_EQ(result.keywordCount, 3);   // the line and two Action Cut zones; ratings do not count
    EXPECT_EQ(result.clipCount, 1);
    expectValid(result.xml);

    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(result.xml);
    const FCPXMLElement event = document.library().events().front();
    // The event gains the export suffix and loses its uid, and the project is dropped, while the
    // keyword collection and both resources stay.
    EXPECT_EQ(event.name(), QStringLiteral("Day 12 - Kestrune Pro"));
    EXPECT_FALSE(event.uid());
    EXPECT_TRUE(document.projects().empty());
    EXPECT_TRUE(event.firstChild("keyword-collection"));
    EXPECT_EQ(document.resources().size(), 2u);

    const FCPXMLElement a = event.firstChild(FCPXMLElementKind::AssetClip);
    QStringList order;
    for (const FCPXMLElement& child : a.children())
        order.append(child.tagName() + QLatin1Char(':') + child.value().value_or(QString()));
    // Ratings (the old favourite first) before keywords (the old one first), each in its order.
    EXPECT_EQ(order, (QStringList {QStringLiteral("rating:favorite"), QStringLiteral("rating:reject"),
                                   QStringLiteral("rating:reject"), QStringLiteral("rating:reject"),
                                   QStringLiteral("keyword:old"), QStringLiteral("keyword:001 ANNA Hi"),
                                   QStringLiteral("keyword: Action Cut"), QStringLiteral("keyword: Action Cut")}));
    // The first added reject, second after the kept favorite, carries no name attribute.
    EXPECT_FALSE(a.ratings()[1].hasAttribute("name"));
    // The clip nested in the sync-clip has the same name but is not a browser clip.
    const FCPXMLElement nested = event.firstChild(FCPXMLElementKind::SyncClip).firstChild(FCPXMLElementKind::AssetClip);
    EXPECT_TRUE(nested.children().empty());
}

TEST(KeywordExporterDocumentTest, SameInputGivesSameBytesAndTheNameKeepsOneSuffix)
{
    const auto first = exportA();
    // Two exports of the same input must give identical strings, not merely equivalent documents.
    EXPECT_EQ(exportA().xml, first.xml);
    // Exporting the exported event again keeps one suffix (and adds the markers once more).
    const auto second = exportA(first.xml);
    EXPECT_TRUE(second.xml.contains(QStringLiteral("name=\"Day 12 - Kestrune Pro\"")));
    EXPECT_FALSE(second.xml.contains(QStringLiteral("Kestrune Pro - Kestrune Pro")));

    // An absent or empty name falls back to Event, and a name that already ends with the suffix
    // comes back unchanged.
    const struct {
        std::optional<QString> name;
        QString expected;
    } names[] = {{std::nullopt, QStringLiteral("Event - Kestrune Pro")},
                 {QString(), QStringLiteral("Event - Kestrune Pro")},
                 {QStringLiteral("Day 12"), QStringLiteral("Day 12 - Kestrune Pro")},
                 {QStringLiteral("Day 12 - Kestrune Pro"), QStringLiteral("Day 12 - Kestrune Pro")}};
    for (const auto& n : names)
        EXPECT_EQ(KeywordExporter::distinctExportEventName(n.name), n.expected);
}

TEST(KeywordExporterDocumentTest, RefusalsComeWithTheirCodesAndMessages)
{
    using Code = KeywordExportError::Code;
    const Fixture f = clipAEdits();
    // Returns a closure instead of exporting at once, so that errorCode and EXPECT_THROW can call
    // it. The inner closure copies its arguments, so it can still run after run has returned.
    const auto run = [&](const QString& source, const TimelineEditsMap& edits, double fps,
                         const std::optional<QSet<QString>>& scope = std::nullopt) {
        return [=]() {
            KeywordExporter::exportKeywordsFromEventDirect(source, {clip(QStringLiteral("A"))}, edits, f.store, allOn(),
                                                           fps, scope);
        };
    };
    QString message;
    // Nothing to export is found before the source is read, whatever it holds.
    EXPECT_EQ(errorCode(run(QStringLiteral("not xml"), {}, 24), &message), Code::NothingToExport);
    EXPECT_EQ(message, QStringLiteral("No keywords to export"));
    // An empty scope, unlike no scope, selects no clip groups and has its own message.
    EXPECT_EQ(errorCode(run(kSource, f.edits, 24, QSet<QString> {}), &message), Code::NothingToExport);
    EXPECT_EQ(message, QStringLiteral("No keywords to export in the selected clip groups"));
    // A document with a library but no event parses and is then refused with NoEvent.
    EXPECT_EQ(errorCode(run(QStringLiteral("<fcpxml version=\"1.11\"><library/></fcpxml>"), f.edits, 24), &message),
              Code::NoEvent);
    EXPECT_EQ(message, QStringLiteral("No event found in source FCPXML"));
    // 0.01 fps has no usable frame duration, as the frame table test shows, so it is refused as
    // invalid input.
    EXPECT_EQ(errorCode(run(kSource, f.edits, 0.01), &message), Code::InvalidInput);
    EXPECT_TRUE(message.contains(QStringLiteral("frame rate")));
    // Malformed XML and entity declarations are not wrapped in KeywordExportError; they surface as
    // the parser's and XMLSecurity's own exception types.
    EXPECT_THROW(run(QStringLiteral("<fcpxml"), f.edits, 24)(), FCPXMLError);
    EXPECT_THROW(run(QStringLiteral("<!DOCTYPE x [<!ENTITY a \"b\">]><fcpxml/>"), f.edits, 24)(),
                 XMLSecurity::EntityDeclarationRejected);
}

TEST(KeywordExporterDocumentTest, HandlesAreClampedToTheClip)
{
    const Fixture f = clipAEdits();
    // Action Cut is off, so the last keyword on clip A is the line, which comes after the old
    // keyword.
    const auto keywordSpan = [&](int handleFrames) {
        KeywordExporter::Options options;
        options.includeActionCut = false;
        options.handleStartFrames = handleFrames;
        options.handleEndFrames = handleFrames;
        const auto xml = KeywordExporter::exportKeywordsFromEventDirect(kSource, {clip(QStringLiteral("A"))}, f.edits,
                                                                        f.store, options, 24, std::nullopt)
                             .xml;
        // The document owns its elements: it must outlive the keyword read from it.
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        const FCPXMLElement keyword =
            document.library().events().front().firstChild(FCPXMLElementKind::AssetClip).keywords().back();
        return std::pair {keyword.start()->toSeconds(), keyword.duration()->toSeconds()};
    };
    // The line spans 2.5 to 3 s, so with no handles it is 0.5 s long, and a negative handle counts
    // as none.
    EXPECT_EQ(keywordSpan(0), (std::pair {2.5, 0.5}));
    EXPECT_EQ(keywordSpan(-48), (std::pair {2.5, 0.5}));
    // 24 frames at 24 fps add 1 s on each side, giving 1.5 to 4 s, which is 2.5 s long.
    EXPECT_EQ(keywordSpan(24), (std::pair {1.5, 2.5}));
    // INT_MAX frames are clamped to the whole clip, 0 to 10 s.
    EXPECT_EQ(keywordSpan(INT_MAX), (std::pair {0.0, 10.0}));
}

TEST(KeywordExporterDocumentTest, InheritanceTakesTheFirstDonorThatMapsWholly)
{
    EXPECT_TRUE(KeywordExportInheritanceTests::runAll());

    // Clips are 20 s long. One made with soundIn gets the shared sound asset and an in point on
    // it, and one made without gets neither.
    const auto withSound = [](const QString& name, std::optional<int64_t> soundIn) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.duration = ExactTime(20);
        if (soundIn) {
            init.soundAssetRef = QStringLiteral("snd");
            init.soundInPoint = ExactTime(*soundIn);
        }
        return EventClipInfo(init);
    };
    QMap<QString, EventClipInfo> clips;
    for (const EventClipInfo& c : {withSound(QStringLiteral("12-3-1 Cam A"), std::nullopt),
                                   withSound(QStringLiteral("12-3-1 Cam B"), 100),
                                   withSound(QStringLiteral("12-3-1 Cam C"), 102),
                                   withSound(QStringLiteral("13-1-1 Cam A"), 100)})
        clips.insert(c.clipName, c);
    const KWEntry entry {ExactTime(5), ExactTime(2), QStringLiteral("001 X y"), KWEntry::Kind::keyword};
    const QMap<QString, QList<KWEntry>> map = {{QStringLiteral("12-3-1 Cam A"), {entry}},
                                               {QStringLiteral("12-3-1 Cam C"), {entry}},
                                               {QStringLiteral("13-1-1 Cam A"), {entry}}};
    // Cam A comes first in the map but has no sound in point. The entry that reaches Cam B is Cam
    // C's, shifted by the 2 s between their in points, 102 and 100, and at 7 to 9 s it fits inside
    // Cam B's 20 s. The last argument is one frame at 24 fps.
    const auto onB = KeywordExporter::inheritedEntries(QStringLiteral("12-3-1 Cam B"), map, clips, ExactTime(1, 24));
    ASSERT_TRUE(onB);
    ASSERT_EQ(onB->size(), 1);
    EXPECT_EQ(onB->first().start, ExactTime(7));   // Cam C's 5 s is Cam B's 7 s
    EXPECT_EQ(onB->first().duration, ExactTime(2));
    // Another take never donates, even as the only clip with entries.
    EXPECT_FALSE(KeywordExporter::inheritedEntries(QStringLiteral("12-3-1 Cam B"),
                                                   {{QStringLiteral("13-1-1 Cam A"), {entry}}}, clips, ExactTime(1, 24)));
}

TEST(KeywordExporterDocumentTest, ScopeRejectAndSyncClipHarnessesPass)
{
    EXPECT_TRUE(ExportScopeTests::runAll());
    EXPECT_TRUE(RejectedRatingExportTests::runAll());
    EXPECT_TRUE(SyncClipRejectMarkerTests::runAll());
    // The scope harness's exports are documents the DTD accepts, and a scope keeps non-clip items.
    const QString xml = ExportScopeTests::exportScope(QSet<QString> {QStringLiteral("12-1-1 Cam A")}).xml;
    expectValid(xml);
    FCPXMLDocument document = FCPXMLDocument::fromXmlString(kSource);
    // An empty scope removes both top-level clips, the sync-clip included, but leaves the keyword
    // collection and the project.
    KeywordExporter::pruneToScope(document, {});
    const FCPXMLElement event = document.library().events().front();
    EXPECT_FALSE(event.firstChild(FCPXMLElementKind::AssetClip));
    EXPECT_FALSE(event.firstChild(FCPXMLElementKind::SyncClip));
    EXPECT_TRUE(event.firstChild("keyword-collection"));
    EXPECT_TRUE(event.firstChild(FCPXMLElementKind::Project));
}

TEST(KeywordExporterDocumentTest, ImportedEventsExportValidAndInheritAcrossCameras)
{
    // The event fixtures that are valid documents themselves.
    // The conform variants and cameras of take 40.2-13-1 inherit the edited clip's line.
    const std::pair<const char*, int> fixtures[] = {
        {"synced-clips.fcpxml", 1}, {"reject-ratings.fcpxml", 1}, {"conform-variants.fcpxml", 4}};
    // patched is the number of clips the export is expected to write to in each fixture.
    for (const auto& [fixture, patched] : fixtures) {
        SCOPED_TRACE(fixture);
        const QString path = QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/") + QString::fromLatin1(fixture);
        const EventImportResult event = EventImporter::shared().importEvent(QUrl::fromLocalFile(path));
        ASSERT_FALSE(event.clips.isEmpty());
        DialogueKeyword line;
        line.number = 7;
        line.character = QStringLiteral("Ida");
        line.dialogue = QStringLiteral("Over here, quick");
        const QString first = event.clips.first().clipName;
        // The line goes on whichever clip the importer lists first, at 1 to 3 s, with a Discard at
        // 4 to 5 s and In and Out at 0.5 and 8 s. The frame rate comes from the imported event.
        const TimelineEditsMap edits = {
            {first, ClipTimelineEdits({EditorKeyword(line, 1, 3, ConfidenceLevel::high)}, {}, {{4, 5}}, 0.5, 8.0, true)}};
        const auto result = KeywordExporter::exportKeywordsFromEventDirect(event.sourceEventXML, event.clips, edits,
                                                                           {{line.id, line}}, allOn(), event.frameRate,
                                                                           std::nullopt);
        expectValid(result.xml);
        EXPECT_EQ(result.clipCount, patched);
        // Every clip written carries the line once, with the text unchanged.
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(result.xml);
        int carrying = 0;
        for (const FCPXMLElement& item : KeywordExporter::allEvents(document).front().items()) {
            int lines = 0;
            // The expected text has the number padded to three digits, the name upper-cased and
            // the comma replaced by U+201A, as the default settings give.
            for (const FCPXMLElement& keyword : item.keywords())
                lines += keyword.value() == QStringLiteral("007 IDA Over here\u201A quick");
            EXPECT_LE(lines, 1);
            carrying += lines;
        }
        // The number of items holding the line must equal clipCount.
        EXPECT_EQ(carrying, result.clipCount);
    }
}
