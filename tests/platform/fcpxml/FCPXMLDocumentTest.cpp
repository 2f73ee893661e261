/*
 * Exercises FCPXMLDocument against fixture files: loading single files, bundle folders and
 * in-memory text, the typed readers over resources, events, clips and annotations, in-place edits
 * followed by save and reload, building a new document, and reading paths out of bookmark data.
 * Each failure is checked by its exception type or FCPXMLError code, including the XMLSecurity
 * entity screen that runs on the very bytes being parsed. Round trips are compared as pugixml
 * trees through treeDifference and, where xmllint is installed, validated against the DTD.
 * copyFolder and writeTemp set up temporary inputs, and makeBookmark builds a synthetic bookmark
 * buffer.
 */
#include "fcpxml/FCPXMLDocument.h"
#include "fcpxml/XMLSecurity.h"

#include "platform/fcpxml/FCPXMLTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using fcpxmltest::fixturePath;

namespace {

// Copies only the regular files directly inside from, not subfolders, into to after creating it.
// It returns false at the first copy that fails; QFile::copy does not overwrite, so a target file
// that already exists also counts as a failure.
bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

// Writes data to a file called name inside dir and returns its path. WriteOnly truncates any
// earlier content, and the file is closed when file goes out of scope, before the caller reads it.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// The expected counts, ids and times below come from the content of the Event.fcpxml fixture, so
// editing that fixture means updating these numbers.
TEST(FCPXMLDocumentTest, LoadsAnEventFileWithTypedReads)
{
    const FCPXMLDocument doc = FCPXMLDocument::load(fixturePath(QStringLiteral("Event.fcpxml")));
    EXPECT_EQ(doc.version(), QStringLiteral("1.10"));
    EXPECT_TRUE(doc.sourcePath().endsWith(QStringLiteral("Event.fcpxml")));
    // A default load does not keep the source bytes, so sourceData is empty; only SourceText::Keep
    // fills it.
    EXPECT_TRUE(doc.sourceData().isEmpty());
    // Parsed in place or from a copy of the kept bytes, the tree is the same.
    FCPXMLDocument kept = FCPXMLDocument::load(fixturePath(QStringLiteral("Event.fcpxml")), QStringLiteral("test"),
                                               FCPXMLDocument::SourceText::Keep);
    EXPECT_FALSE(kept.sourceData().isEmpty());
    FCPXMLDocument inPlace = FCPXMLDocument::load(fixturePath(QStringLiteral("Event.fcpxml")));
    // Comparing the serialised output of both loads shows that keeping the bytes does not change
    // the parsed result.
    EXPECT_EQ(kept.toData(), inPlace.toData());

    // Resources in order, with kinds and look-ups.
    const std::vector<FCPXMLElement> resources = doc.resources();
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_EQ(resources[0].kind(), FCPXMLElementKind::Format);
    EXPECT_EQ(resources[3].kind(), FCPXMLElementKind::Media);
    EXPECT_EQ(resources[4].kind(), FCPXMLElementKind::Effect);
    // ExactTime(1001, 24000) is one frame at 24000/1001 frames per second, compared as an exact
    // fraction rather than a float.
    EXPECT_EQ(resources[0].frameDuration(), ExactTime(1001, 24000));
    EXPECT_EQ(doc.resourceIndex().size(), 5);
    // With the fixture's five resources, the expected next free id is r6.
    EXPECT_EQ(doc.nextResourceID(), QStringLiteral("r6"));

    const FCPXMLElement asset = doc.resource(QStringLiteral("r2"));
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset.hasVideo());
    EXPECT_TRUE(asset.hasAudio());
    // ExactTime(3600) is a whole number of seconds: 3600 s, a start one hour in.
    EXPECT_EQ(asset.start(), ExactTime(3600));
    const FCPXMLElement rep = asset.mediaRep();
    ASSERT_TRUE(rep);
    // src() returns an optional URL, hence the dereference once the rep itself has been checked.
    EXPECT_EQ(rep.src()->toLocalFile(), QStringLiteral("/Volumes/Media/Day 1/A001_C001.mov"));
    // The expected bytes contain NULs, so the length 8 is passed explicitly; without it the
    // literal would stop after the four letters.
    EXPECT_EQ(rep.bookmark(), QByteArray("book\0\0\0\0", 8));
    const FCPXMLElement sound = doc.resource(QStringLiteral("r3"));
    EXPECT_FALSE(sound.hasVideo());
    // An asset without a bookmark gives an empty optional, and asking for a media-rep kind the
    // asset lacks gives a null element.
    EXPECT_FALSE(sound.mediaRep().bookmark().has_value());
    EXPECT_FALSE(sound.mediaRep(QStringLiteral("proxy-media")));

    // Multicam media.
    const FCPXMLElement multicam = doc.resource(QStringLiteral("r4")).multicam();
    ASSERT_TRUE(multicam);
    EXPECT_EQ(multicam.tcStart(), ExactTime(3600));
    const std::vector<FCPXMLElement> angles = multicam.angles();
    ASSERT_EQ(angles.size(), 2u);
    // attribute() reads any attribute by name when no typed getter exists.
    EXPECT_EQ(angles[1].attribute("angleID"), QStringLiteral("angleS"));
    // The second angle's primary item refers back to the audio-only asset r3.
    EXPECT_EQ(angles[1].primaryItem().ref(), QStringLiteral("r3"));
    ASSERT_EQ(multicam.metadata().size(), 1u);
    EXPECT_EQ(multicam.metadata()[0].stringValue(), QStringLiteral("12"));

    // Library, event, items.
    ASSERT_TRUE(doc.library());
    // location() returns the attribute text as written, percent-encoding included, not a local
    // path.
    EXPECT_EQ(doc.library().location(), QStringLiteral("file:///Volumes/Media/Day%201.fcpbundle/"));
    const std::vector<FCPXMLElement> events = doc.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name(), QStringLiteral("Day 1"));
    const std::vector<FCPXMLElement> items = events[0].items();
    // items() returns the event's children in document order; the kind checks below pin that
    // order, which later tests rely on.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind(), FCPXMLElementKind::AssetClip);
    EXPECT_EQ(items[1].kind(), FCPXMLElementKind::SyncClip);
    EXPECT_EQ(items[2].kind(), FCPXMLElementKind::MCClip);
    EXPECT_EQ(items[3].kind(), FCPXMLElementKind::Clip);
    EXPECT_EQ(items[4].kind(), FCPXMLElementKind::KeywordCollection);
    EXPECT_EQ(items[5].kind(), FCPXMLElementKind::Project);

    // Annotations with exact times.
    const FCPXMLElement assetClip = items[0];
    ASSERT_EQ(assetClip.keywords().size(), 1u);
    EXPECT_EQ(assetClip.keywords()[0].value(), QStringLiteral("12/1 Anna"));
    // 120120/24000 s is exactly 120 frames of 1001/24000 s (120 × 1001 = 120120).
    EXPECT_EQ(assetClip.keywords()[0].duration(), ExactTime(120120, 24000));
    ASSERT_EQ(assetClip.markers().size(), 1u);
    // 3601 s is one second after the asset's 3600 s start.
    EXPECT_EQ(assetClip.markers()[0].start(), ExactTime(3601));
    ASSERT_EQ(assetClip.ratings().size(), 1u);
    EXPECT_EQ(assetClip.ratings()[0].value(), QStringLiteral("reject"));
    const std::vector<FCPXMLMetadataItem> metadata = assetClip.metadata();
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_EQ(metadata[0].key, QStringLiteral("com.apple.proapps.studio.scene"));
    EXPECT_EQ(metadata[0].type, FCPXMLMetadataItem::Type::String);
    EXPECT_EQ(metadata[0].stringValue(), QStringLiteral("12"));
    // An event-level clip carries no offset attribute, so offset() is an empty optional rather
    // than zero.
    EXPECT_FALSE(assetClip.offset().has_value());

    // Sync-clip: primary asset-clip with time map and an anchored sound clip.
    const FCPXMLElement syncClip = items[1];
    EXPECT_TRUE(syncClip.conformRate());
    const FCPXMLElement primary = syncClip.primaryItem();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary.kind(), FCPXMLElementKind::AssetClip);
    EXPECT_EQ(primary.offset(), ExactTime(3600));
    // timePoints() reads the time map of the primary clip; its second point maps time 10 s to
    // value 20 s.
    const std::vector<FCPXMLTimePoint> points = primary.timePoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].time, ExactTime(10));
    EXPECT_EQ(points[1].value, ExactTime(20));
    const std::vector<FCPXMLElement> anchored = primary.anchoredItems();
    ASSERT_EQ(anchored.size(), 1u);
    // lane() is read as a signed integer, so a negative lane comes back as -1.
    EXPECT_EQ(anchored[0].lane(), -1);
    // The anchored item holds its own primary item, here an audio element.
    const FCPXMLElement audio = anchored[0].primaryItem();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio.kind(), FCPXMLElementKind::Audio);
    // srcCh() parses the attribute's list of channel numbers into integers.
    EXPECT_EQ(audio.srcCh(), (QList<int>{ 3, 4 }));
    EXPECT_EQ(primary.markers().size(), 1u);
    // Markers are read per element: the primary clip and the sync-clip each report only their own,
    // and the sync-clip's anchored items sit under its primary, so its own list is empty.
    EXPECT_EQ(syncClip.markers().size(), 1u);
    EXPECT_EQ(syncClip.markers()[0].kind(), FCPXMLElementKind::ChapterMarker);
    EXPECT_TRUE(syncClip.anchoredItems().empty());

    EXPECT_EQ(items[2].ref(), QStringLiteral("r4"));
    // With no srcCh attribute the list is empty rather than an error.
    EXPECT_TRUE(items[3].primaryItem().srcCh().isEmpty());

    // Projects and spines.
    ASSERT_EQ(doc.projects().size(), 1u);
    // Each step of project, sequence, spine returns an element; storyItems() are the spine's
    // children, the second of which carries one anchored item.
    const FCPXMLElement spine = doc.projects()[0].sequence().spine();
    ASSERT_EQ(spine.storyItems().size(), 2u);
    EXPECT_EQ(spine.storyItems()[1].anchoredItems().size(), 1u);
}

TEST(FCPXMLDocumentTest, LoadsABundleByItsFolderInAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension shows that bundle detection ignores letter case.
    const QString upper = dir.filePath(QStringLiteral("Copy.FCPXMLD"));
    ASSERT_TRUE(copyFolder(fixturePath(QStringLiteral("EventBundle.fcpxmld")), upper));

    // The three paths are the fixture folder, the same folder with a trailing slash, and the
    // upper-case copy; each must resolve to its Info.fcpxml.
    for (const QString& path : { fixturePath(QStringLiteral("EventBundle.fcpxmld")),
                                 fixturePath(QStringLiteral("EventBundle.fcpxmld/")), upper }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(FCPXMLDocument::isBundlePath(path));
        const FCPXMLDocument doc = FCPXMLDocument::load(path);
        EXPECT_TRUE(doc.sourcePath().endsWith(QStringLiteral("/Info.fcpxml")));
        // The bundle's Info.fcpxml has no library element, so library() is null while the event is
        // still found at top level.
        EXPECT_FALSE(doc.library());
        ASSERT_EQ(doc.events().size(), 1u);
        EXPECT_EQ(doc.topLevelEvents()[0].name(), QStringLiteral("Day 2"));
        EXPECT_EQ(doc.events()[0].items()[0].keywords()[0].value(), QStringLiteral("Bundle Keyword"));
    }
    // The URL form loads too; a URL that is not a file URL is refused.
    EXPECT_NO_THROW(FCPXMLDocument::load(QUrl::fromLocalFile(upper)));
    // try, ADD_FAILURE and catch are used instead of EXPECT_THROW so the thrown error's code can
    // also be checked.
    try {
        FCPXMLDocument::load(QUrl(QStringLiteral("https://example.com/a.fcpxml")));
        ADD_FAILURE() << "not refused";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.code(), FCPXMLError::Code::NotAFileURL);
    }
}

TEST(FCPXMLDocumentTest, ReportsEachLoadFailureWithItsOwnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file fails at the screened read with FileReadError, not with an FCPXMLError.
    EXPECT_THROW(FCPXMLDocument::load(dir.filePath(QStringLiteral("missing.fcpxml"))), XMLSecurity::FileReadError);
    // A bundle without Info.fcpxml is a read failure of that file.
    QDir().mkpath(dir.filePath(QStringLiteral("Empty.fcpxmld")));
    EXPECT_THROW(FCPXMLDocument::load(dir.filePath(QStringLiteral("Empty.fcpxmld"))), XMLSecurity::FileReadError);

    // codeOf maps a fromData call to the thrown FCPXMLError code, or to 0 when the data loads;
    // other exception types escape and fail the test.
    const auto codeOf = [](const QByteArray& data) {
        try {
            FCPXMLDocument::fromData(data);
        } catch (const FCPXMLError& error) {
            return int(error.code());
        }
        return 0;
    };
    // The resources element is never closed, so the XML is malformed and parsing fails.
    EXPECT_EQ(codeOf("<fcpxml version=\"1.11\"><resources></fcpxml>"), int(FCPXMLError::Code::ParseFailed));
    // Empty input is a parse failure too, not NotFCPXML.
    EXPECT_EQ(codeOf(QByteArray()), int(FCPXMLError::Code::ParseFailed));
    // Well-formed XML whose root is not fcpxml is reported as NotFCPXML instead.
    EXPECT_EQ(codeOf("<?xml version=\"1.0\"?><plist version=\"1.0\"/>"), int(FCPXMLError::Code::NotFCPXML));

    // The load path screens the very bytes it parses.
    const QString entity = writeTemp(dir, QStringLiteral("entity.fcpxml"),
                                     "<!DOCTYPE fcpxml [<!ENTITY a \"b\">]><fcpxml version=\"1.11\"/>");
    try {
        // The second argument is the context string that the rejection carries back.
        FCPXMLDocument::load(entity, QStringLiteral("importEvent"));
        ADD_FAILURE() << "not refused";
    } catch (const XMLSecurity::EntityDeclarationRejected& error) {
        EXPECT_EQ(error.context(), QStringLiteral("importEvent"));
    }
}

TEST(FCPXMLDocumentTest, DocumentFromStringAppliesRefusalAndReportsItsErrors)
{
    try {
        FCPXMLDocument::fromXmlString(QStringLiteral("<!DOCTYPE fcpxml [<!ENTITY a \"b\">]><fcpxml version=\"1.11\"/>"));
        ADD_FAILURE() << "not refused";
    } catch (const XMLSecurity::EntityDeclarationRejected& error) {
        // For string input, what() is the context FCPXML(xmlString:) followed by the fixed
        // rejection sentence.
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("FCPXML(xmlString:): this XML file declares a custom entity (<!ENTITY), which "
                                 "FCPXML never legitimately needs. Rejected for safety."));
    }
    try {
        QString text = QStringLiteral("<fcpxml version=\"1.11\" name=\"x\"/>");
        // Index 20 falls inside the version value; the lone U+D800 makes the conversion to UTF-8
        // fail before any parsing.
        text.insert(20, QChar(0xD800));   // a lone surrogate cannot become UTF-8
        FCPXMLDocument::fromXmlString(text);
        ADD_FAILURE() << "not refused";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.code(), FCPXMLError::Code::InvalidUTF8);
        // This pins InvalidUTF8 to the numeric value 1, so reordering the enum breaks this check.
        EXPECT_EQ(int(error.code()), 1);
        EXPECT_EQ(FCPXMLError::domain(), QStringLiteral("FCPXML"));
        EXPECT_EQ(error.message(), QStringLiteral("Invalid UTF-8 string"));
    }
    // Well-formed XML that is not FCPXML fails in the model, not in the parser.
    try {
        FCPXMLDocument::fromXmlString(QStringLiteral("<library/>"));
        ADD_FAILURE() << "accepted";
    } catch (const FCPXMLError& error) {
        EXPECT_EQ(error.code(), FCPXMLError::Code::NotFCPXML);
    }
    // A document with version 1.9 and a non-ASCII event name loads, and the Ä survives the
    // conversion to UTF-8.
    const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(QStringLiteral("<fcpxml version=\"1.9\"><event name=\"Ä\"/></fcpxml>"));
    EXPECT_EQ(doc.events()[0].name(), QStringLiteral("Ä"));
}

// Every real export loads, round-trips through our writer with every node, attribute and
// attribute order kept, and the written text passes the DTD.
TEST(FCPXMLDocumentTest, RealExportsLoadRoundTripAndValidate)
{
    const QDir folder(fixturePath(QStringLiteral("real-exports")));
    const QStringList files = folder.entryList({ QStringLiteral("*.fcpxml") }, QDir::Files, QDir::Name);
    // At least 13 exports must be present, so an empty or misplaced folder cannot pass silently.
    ASSERT_GE(files.size(), 13);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing xmllint does not fail the loop; it marks the whole test skipped at the end, after
    // every other check has run.
    bool xmllintMissing = false;
    int identical = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        FCPXMLDocument doc = FCPXMLDocument::load(folder.filePath(name), QStringLiteral("test"),
                                                  FCPXMLDocument::SourceText::Keep);
        EXPECT_FALSE(doc.resources().empty());
        EXPECT_FALSE(doc.events().empty());

        const QByteArray written = doc.toData();
        // The writer's layout is the editing application's own: an untouched export comes
        // back byte for byte (apart from exports whose own layout differs).
        if (written == doc.sourceData())
            ++identical;
        const FCPXMLDocument reread = FCPXMLDocument::fromData(written);
        // The written bytes, parsed again, must give the same tree as the loaded document.
        EXPECT_EQ(fcpxmltest::treeDifference(doc.root().node(), reread.root().node()), "");

        // The original tree, parsed once more, equals what we wrote.
        const FCPXMLDocument original = FCPXMLDocument::fromData(doc.sourceData());
        EXPECT_EQ(fcpxmltest::treeDifference(original.root().node(), reread.root().node()), "");

        // Each export is written under its own name into the temporary folder, where xmllint reads
        // it.
        const QString out = writeTemp(dir, name, written);
        const fcpxmltest::XmllintResult lint = fcpxmltest::runXmllint(out);
        if (!lint.available) {
            xmllintMissing = true;
            continue;
        }
        EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    }
    // At least 11 exports must come back byte for byte; the rest may differ only in layout, which
    // the tree checks above cover.
    EXPECT_GE(identical, 11);
    if (xmllintMissing)
        GTEST_SKIP() << "xmllint is not installed";
}

TEST(FCPXMLDocumentTest, EditsInPlaceKeepAttributeOrderAndSurviveSaveAndReload)
{
    FCPXMLDocument doc = FCPXMLDocument::load(fixturePath(QStringLiteral("Event.fcpxml")));
    FCPXMLElement clip = doc.events()[0].items()[0];
    // The attribute order before any edit, used to build the expected order after the edits.
    const QStringList before = clip.attributeNames();

    // The ampersand, quotes and angle brackets must be escaped on write and read back unchanged
    // after reload.
    clip.setAttribute("name", QStringLiteral("Renamed & \"quoted\" <clip>"));   // in place
    // Five frames of 1001/24000 s is 5005/24000 s, which the writer reduces by 5 to 1001/4800s.
    clip.setTimeAttribute("duration", ExactTime(1001, 24000) * 5);            // in place
    clip.setAttribute("lane", QStringLiteral("2"));                             // appended
    // offset goes directly after ref; the expected list keeps ref first and drops only before[0]
    // through mid(1), so ref must be the first attribute already.
    clip.setAttributeAfter("offset", QStringLiteral("0s"), "ref");              // after ref
    EXPECT_EQ(clip.attributeNames(),
              QStringList({ QStringLiteral("ref"), QStringLiteral("offset") }) + before.mid(1) + QStringList{ QStringLiteral("lane") });
    EXPECT_EQ(clip.attribute("duration"), QStringLiteral("1001/4800s"));

    FCPXMLElement keyword = clip.appendChild("keyword");
    keyword.setTimeAttribute("start", ExactTime(3600));
    keyword.setTimeAttribute("duration", ExactTime(1));
    keyword.setAttribute("value", QStringLiteral("Neu\nZeile\tTab"));
    // removeAttribute returns true only when the attribute existed, so the second call gives
    // false.
    EXPECT_TRUE(clip.removeAttribute("audioRole"));
    EXPECT_FALSE(clip.removeAttribute("audioRole"));
    FCPXMLElement event = doc.events()[0];
    event.removeAttribute("uid");
    // Index 4 relies on the item order pinned in the first test; removing it shifts later items
    // down, and the copy added next becomes the last item.
    EXPECT_TRUE(event.removeChild(event.items()[4]));   // the keyword collection

    // A copy from another document.
    const FCPXMLDocument other = FCPXMLDocument::load(fixturePath(QStringLiteral("EventBundle.fcpxmld")));
    // The element copied from the other document is what the reread later finds as the event's
    // last item, with its Bundle Keyword.
    event.appendCopy(other.events()[0].items()[0]);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Saving under a .fcpxmld name must produce the bundle layout, checked after the loop by the
    // Info.fcpxml file inside it.
    for (const QString& target : { dir.filePath(QStringLiteral("out.fcpxml")), dir.filePath(QStringLiteral("Out.fcpxmld")) }) {
        SCOPED_TRACE(target.toStdString());
        // The version argument replaces the loaded 1.10, so the reread reports 1.11.
        doc.save(target, QStringLiteral("1.11"));
        const FCPXMLDocument reread = FCPXMLDocument::load(target);
        EXPECT_EQ(reread.version(), QStringLiteral("1.11"));
        // The reread tree must equal the edited in-memory tree, so every edit, the removed uid
        // included, must reach the file.
        EXPECT_EQ(fcpxmltest::treeDifference(doc.root().node(), reread.root().node()), "");
        const FCPXMLElement readClip = reread.events()[0].items()[0];
        EXPECT_EQ(readClip.name(), QStringLiteral("Renamed & \"quoted\" <clip>"));
        EXPECT_EQ(readClip.keywords().back().value(), QStringLiteral("Neu\nZeile\tTab"));
        EXPECT_EQ(reread.events()[0].items().back().keywords()[0].value(), QStringLiteral("Bundle Keyword"));
        EXPECT_FALSE(reread.events()[0].uid().has_value());
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Out.fcpxmld/Info.fcpxml"))));
}

TEST(FCPXMLDocumentTest, CreatesADocumentWithDeclarationAndDoctype)
{
    FCPXMLDocument doc = FCPXMLDocument::create(QStringLiteral("1.11"));
    FCPXMLElement format = doc.ensureResources().appendChild("format");
    // With no resources yet, nextResourceID gives r1, as the written format element shows.
    format.setAttribute("id", doc.nextResourceID());
    // 100/2500 s is written reduced to 1/25s.
    format.setTimeAttribute("frameDuration", ExactTime(100, 2500));
    FCPXMLElement event = doc.ensureLibrary(QStringLiteral("file:///tmp/L.fcpbundle/")).appendChild("event");
    event.setAttribute("name", "E");
    // Once a library exists, ensureLibrary returns that same element.
    EXPECT_EQ(doc.ensureLibrary(QString()), doc.library());
    const QString xml = doc.toXmlString();
    // The prologue is the UTF-8 declaration, the bare doctype and a blank line before the root.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n\n<fcpxml version=\"1.11\">")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<format id=\"r1\" frameDuration=\"1/25s\"/>")));
    // Eight spaces of indent are two levels of four, under fcpxml and library.
    EXPECT_TRUE(xml.contains(QStringLiteral("\n        <event name=\"E\"/>")));

    // A clone is independent of its original.
    FCPXMLDocument copy = doc.clone();
    copy.events()[0].setAttribute("name", "F");
    EXPECT_EQ(doc.events()[0].name(), QStringLiteral("E"));

    // A UTF-16 input is written back as UTF-8 with a declaration that says so.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><fcpxml version=\"1.10\"/>");
    for (const QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    FCPXMLDocument wide = FCPXMLDocument::fromData(utf16);
    // Output is always written as UTF-8, so the declaration must no longer say UTF-16.
    EXPECT_TRUE(wide.toXmlString().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
}

}

namespace {

// A minimal bookmark in the editing application's "book" layout: header, one table of
// contents with the path-components entry, an array item and its string items.
QByteArray makeBookmark(const QStringList& components)
{
    // u32 appends value as four bytes, least significant first.
    const auto u32 = [](QByteArray& out, quint32 value) {
        for (int i = 0; i < 4; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    // headerSize is the fixed length of the header that precedes data; the header is padded with
    // zeros to this size.
    const quint32 headerSize = 48;
    QByteArray data;   // offsets below are relative to the start of data
    u32(data, 0);      // offset of the first table, patched below
    QList<quint32> stringOffsets;
    // Each component becomes one item: a length word, a fixed type word, the UTF-8 bytes, then NUL
    // padding to a 4-byte boundary. Its start offset is recorded for the array.
    for (const QString& component : components) {
        const QByteArray utf8 = component.toUtf8();
        stringOffsets.append(quint32(data.size()));
        u32(data, quint32(utf8.size()));
        u32(data, 0x0101);
        data.append(utf8);
        while (data.size() % 4)
            data.append('\0');
    }
    // The array item's length word is four bytes per listed offset, followed by one offset word
    // for each string item.
    const quint32 arrayOffset = quint32(data.size());
    u32(data, quint32(stringOffsets.size() * 4));
    u32(data, 0x0601);
    for (const quint32 offset : stringOffsets)
        u32(data, offset);
    // The table is written after the items so that arrayOffset is already known; each of its two
    // entries is an id word, the array offset and a zero word.
    const quint32 tocOffset = quint32(data.size());
    u32(data, 32);
    u32(data, 0xFFFFFFFE);
    u32(data, 1);
    u32(data, 0);
    u32(data, 2);
    u32(data, 0x1005);   // an unrelated entry first
    u32(data, arrayOffset);
    u32(data, 0);
    u32(data, 0x1004);
    u32(data, arrayOffset);
    u32(data, 0);
    // Only the low two bytes of the first word are patched, which is enough while tocOffset stays
    // below 65536.
    data[0] = char(tocOffset & 0xFF);
    data[1] = char((tocOffset >> 8) & 0xFF);

    QByteArray header("book");
    // The second header word is the total size, header plus data.
    u32(header, quint32(headerSize + data.size()));
    u32(header, 0x10040000);
    u32(header, headerSize);
    header.append(QByteArray(int(headerSize) - header.size(), '\0'));
    return header + data;
}

TEST(FCPXMLDocumentTest, ReadsThePathOfABookmark)
{
    const QByteArray bookmark = makeBookmark({ QStringLiteral("Volumes"), QStringLiteral("Media"), QStringLiteral("Tag 1"),
                                               QStringLiteral("A001.mov") });
    // The components are joined behind a leading slash into an absolute path.
    EXPECT_EQ(FCPXMLDocument::bookmarkPath(bookmark), QStringLiteral("/Volumes/Media/Tag 1/A001.mov"));
    // resolveBookmark gives the same path as a local file URL.
    EXPECT_EQ(FCPXMLDocument::resolveBookmark(bookmark), QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/Tag 1/A001.mov")));
    // Truncated or foreign data gives no result and never reads out of bounds.
    for (qsizetype cut = 0; cut < bookmark.size() - 4; cut += 7)   // the last 4 bytes are reserved
        EXPECT_FALSE(FCPXMLDocument::bookmarkPath(bookmark.left(cut)).has_value()) << cut;
    // Data with a different four-byte signature is not read as a bookmark.
    EXPECT_FALSE(FCPXMLDocument::bookmarkPath(QByteArray("alis0000000000000000")).has_value());
    // A correct signature with nothing after it also gives no path.
    EXPECT_FALSE(FCPXMLDocument::bookmarkPath(QByteArray("book\0\0\0\0", 8)).has_value());
}

}
