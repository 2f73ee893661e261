/*
 * Runs AutoSequenceGenerator end to end. Small FCPXML files are written into a temporary folder
 * and turned into an autosequence. Each result is checked with xmllint where available and read
 * back to inspect its spine. Besides layout, the tests cover scene prefixes, grouping of takes,
 * timecode format and frame-rate detection, multicam attachment, finding the first project, and
 * the errors and debug log the generator produces. SetUp points KESTRUNE_HOME at a folder inside
 * the temporary directory for each test.
 */
#include "export/AutoSequenceGenerator.h"
#include "fcpxml/XMLSecurity.h"

#include "../../platform/fcpxml/FCPXMLTestSupport.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AutoSequenceGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { m_home = std::make_unique<ScopedEnv>("KESTRUNE_HOME", m_dir.filePath("home").toUtf8()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        // Creates missing parent folders first, so names such as out/1.fcpxml work.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A document with one 25 fps format and the given library contents.
    static QByteArray document(const QString& libraryItems, const QString& resources = QString())
    {
        // %1 adds resources after the 25 fps format r1, and %2 fills the library.
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\">\n"
                               "<resources><format id=\"r1\" frameDuration=\"1/25s\" width=\"1920\" height=\"1080\"/>%1</resources>\n"
                               "<library location=\"file:///x/\">%2</library></fcpxml>\n")
                    .arg(resources, libraryItems))
            .toUtf8();
    }
    static QString project(const QString& name, const QString& spine, const QString& sequenceAttributes = QString())
    {
        // A browser asset-clip sits in the event beside the project, so tests can check that it is
        // dropped. A null name leaves the project without a name attribute.
        return QStringLiteral("<event name=\"E\"><asset-clip name=\"browser\" ref=\"r2\" duration=\"1s\"/><project%1>"
                              "<sequence format=\"r1\"%2><spine>%3</spine></sequence></project></event>")
            .arg(name.isNull() ? QString() : QStringLiteral(" name=\"%1\"").arg(name), sequenceAttributes, spine);
    }
    static QString clip(const QString& name, const QString& start, const QString& duration)
    {
        // Every offset is 0 s. The expectations place takes by their start, the source time.
        return QStringLiteral("<clip name=\"%1\" offset=\"0s\" start=\"%2\" duration=\"%3\"/>").arg(name, start, duration);
    }

    // Validates a text against the DTD and reads it back into the model.
    FCPXMLDocument validated(const QString& text)
    {
        // Each call writes a new numbered file, so outputs earlier in the same test are kept.
        const QString path = write(QStringLiteral("out/%1.fcpxml").arg(++m_outputs), text.toUtf8());
        const fcpxmltest::XmllintResult lint = fcpxmltest::runXmllint(path);
        if (lint.available) {
            EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
        }
        return FCPXMLDocument::load(path);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnv> m_home;
    int m_outputs = 0;
};

std::vector<FCPXMLElement> spineOf(const FCPXMLDocument& document)
{
    return AutoSequenceGenerator::findFirstProject(document).sequence().spine().storyItems();
}

}   // namespace

TEST_F(AutoSequenceGeneratorTest, ScenePrefixes)
{
    // Expected prefixes: a single letter after the digits is dropped (12A, 7-B), while two letters
    // or a leading letter stay (12AB, SC4, A). The name is cut at the first underscore or space, a
    // leading underscore is passed over, and blank names come back unchanged.
    const std::pair<QString, QString> cases[] = {
        {"12A_03 Cam B", "12"}, {"12A", "12"}, {"7-B", "7-"}, {"SC4", "SC4"}, {"12AB", "12AB"},
        {"A", "A"}, {"", ""}, {"   ", "   "}, {"_12A", "12"}, {"40.2-12-1 Cam A", "40.2-12-1"},
    };
    for (const auto& [name, prefix] : cases)
        EXPECT_EQ(AutoSequenceGenerator::scenePrefix(name), prefix) << name.toStdString();
}

TEST_F(AutoSequenceGeneratorTest, GroupsTakesOfOneSceneThatOverlapOrNearlyMeet)
{
    // 12A and 12 share the prefix 12. Takes 1 to 3 overlap from 100 to 130 s. 12_04 starts 9.5 s
    // after that end and joins, moving the group's end to 144.5 s. 12_05, exactly 10 s later,
    // starts a new group, so the join limit is strict. 13_01 overlaps 12_05 but has another
    // prefix.
    const FCPXMLDocument doc = FCPXMLDocument::fromData(document(project("P",
        clip("12A_01", "100s", "20s") + clip("12A_02 B", "110s", "20s") + clip("12A_03", "115s", "15s")
        + clip("12_04", "139500/1000s", "5s")        // 9.5 s after the group's end (130 s): joins
        + clip("12_05", "154500/1000s", "5s")        // exactly 10 s after 144.5 s: new group
        + clip("13_01", "155s", "5s")                // overlaps, other scene: new group
        + "<ref-clip ref=\"r9\" offset=\"0s\" start=\"300s\" duration=\"1s\"/>" + clip("", "300500/1000s", "1s"))));
    std::vector<SpineClipInfo> records;
    for (const FCPXMLElement& item : spineOf(doc))
        records.push_back(*SpineClipInfo::from(item));
    const auto groups = AutoSequenceGenerator::groupClipsByOverlappingRanges(records);
    std::vector<int> sizes;
    for (const auto& group : groups)
        sizes.push_back(int(group.size()));
    EXPECT_EQ(sizes, (std::vector<int>{4, 1, 1, 2}));   // unnamed takes and ref-clips share ""
}

TEST_F(AutoSequenceGeneratorTest, LaysOutAProjectWithLanesGapsAndTailGaps)
{
    // At 25 fps, 12A_01 covers 100 to 120 s and 12A_02 covers 110 to 122 s. 14_01 starts at 627/5
    // = 125.4 s and runs 10 s. The title is not a take.
    const QString path = write("project.fcpxml", document(project("Day 3",
        clip("12A_01", "100s", "20s") + clip("12A_02 B", "110s", "12s")        // outlasts the primary by 2 s
        + clip("14_01", "627/5s", "10s")                                     // 3 s 10 frames after 122 s
        + "<title name=\"t\" offset=\"0s\" duration=\"1s\"/>",
        " tcFormat=\"NDF\" audioLayout=\"stereo\" audioRate=\"48k\""), "<asset id=\"r2\" name=\"a\"><media-rep kind=\"original-media\" src=\"file:///x/a.mov\"/></asset>"));

    const FCPXMLDocument doc = validated(AutoSequenceGenerator::shared().generateAutosequence(path, false, false));
    const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(doc);
    EXPECT_EQ(project.name(), QStringLiteral("Day 3 \u2705"));
    EXPECT_EQ(project.parent().name(), QStringLiteral("Kestrune Pro"));
    EXPECT_EQ(doc.library().children().size(), 1u);   // the browser clip is gone
    const FCPXMLElement sequence = project.sequence();
    EXPECT_EQ(sequence.tcStart(), ExactTime(100));
    // The sequence runs from the first take's start to 14_01's end: 125.4 + 10 = 135.4 s, minus
    // 100, is 35.4 s.
    EXPECT_EQ(sequence.duration(), ExactTime(1354, 10) - ExactTime(100));
    EXPECT_EQ(sequence.attribute("tcFormat"), QStringLiteral("NDF"));
    EXPECT_EQ(sequence.attribute("audioLayout"), QStringLiteral("stereo"));

    const std::vector<FCPXMLElement> items = spineOf(doc);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name(), QStringLiteral("12A_01"));
    EXPECT_EQ(items[0].offset(), ExactTime(100));
    const std::vector<FCPXMLElement> connected = items[0].anchoredItems();
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].lane(), 1);
    // The overlapping take is connected on lane 1. Its offset of 110 is on the primary's own
    // clock, which starts at 100 s.
    EXPECT_EQ(connected[0].offset(), ExactTime(110));
    EXPECT_EQ(items[1].name(), QStringLiteral("Gap"));        // tail gap: 2 s after the primary
    EXPECT_EQ(items[1].offset(), ExactTime(120));
    EXPECT_EQ(items[1].duration(), ExactTime(2));
    EXPECT_EQ(items[2].name(), QStringLiteral("Gap"));        // the pause: exactly 85/25 s
    EXPECT_EQ(items[2].offset(), ExactTime(122));
    EXPECT_EQ(items[2].duration(), ExactTime(85, 25));
    EXPECT_EQ(items[3].offset(), ExactTime(627, 5));

    // Removing gaps keeps the tail gap; a fixed start puts the first group at 01:00:00:00.
    const FCPXMLDocument fixed = validated(AutoSequenceGenerator::shared().generateAutosequence(path, true, true));
    // With both flags set, 12A_01 sits at 3600 s and the 2 s tail gap at 3620 s. 14_01 follows
    // straight after at 3622 s, because the 3.4 s pause is gone.
    const std::vector<FCPXMLElement> packed = spineOf(fixed);
    ASSERT_EQ(packed.size(), 3u);
    EXPECT_EQ(packed[0].offset(), ExactTime(3600));
    EXPECT_EQ(packed[1].name(), QStringLiteral("Gap"));
    EXPECT_EQ(packed[2].offset(), ExactTime(3622));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(fixed).sequence().tcStart(), ExactTime(3600));
}

TEST_F(AutoSequenceGeneratorTest, CutsTakesToTheFrameGridButNotTheSequenceStart)
{
    // 10.01 s is frame 250.25 at 25 fps. The offset and start are cut to frame 250, which is 10 s,
    // while tcStart keeps 1001/100. A project without a name gets the default Project.
    const QString path = write("grid.fcpxml", document(project(QString(), clip("1_01", "1001/100s", "3s"))));
    const FCPXMLDocument doc = validated(AutoSequenceGenerator::shared().generateAutosequence(path, false, false));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(doc).name(), QStringLiteral("Project \u2705"));
    EXPECT_EQ(spineOf(doc)[0].offset(), ExactTime(250, 25));   // 10.01 s → frame 250
    EXPECT_EQ(spineOf(doc)[0].start(), ExactTime(10));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(doc).sequence().tcStart(), ExactTime(1001, 100));
}

TEST_F(AutoSequenceGeneratorTest, TimecodeFormatAndFrameRate)
{
    // Detection works on raw text. Here a later DF outweighs the sequence's NDF. 1001/30000 s
    // frames count as drop frame only at a nominal 30 fps. Text starting with a UTF-16 byte order
    // mark gives non-drop even though it spells DF.
    EXPECT_EQ(AutoSequenceGenerator::detectTCFormat("<sequence tcFormat=\"NDF\"/> tcFormat=\"DF\"", 25), FCPXMLTimecodeFormat::DropFrame);
    EXPECT_EQ(AutoSequenceGenerator::detectTCFormat("frameDuration=\"1001/30000s\"", 30), FCPXMLTimecodeFormat::DropFrame);
    EXPECT_EQ(AutoSequenceGenerator::detectTCFormat("frameDuration=\"1001/30000s\"", 25), FCPXMLTimecodeFormat::NonDropFrame);
    EXPECT_EQ(AutoSequenceGenerator::detectTCFormat(QByteArray("\xff\xfe tcFormat=\"DF\""), 30), FCPXMLTimecodeFormat::NonDropFrame);
    // When generating, the sequence's declared tcFormat is kept, and a DF inside a comment does
    // not change it.
    const QString declared = write("ndf.fcpxml", document(project("P", clip("1_01", "0s", "1s"), " tcFormat=\"NDF\"")
                                                          + "<!-- tcFormat=\"DF\" -->"));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(FCPXMLDocument::fromXmlString(
                  AutoSequenceGenerator::shared().generateAutosequence(declared, false, false))).sequence().attribute("tcFormat"),
              QStringLiteral("NDF"));

    // The first format has no frameDuration and is passed over. 1001/24000 s rounds to 24 fps, and
    // a document with no format also gives 24.
    const FCPXMLDocument ntsc = FCPXMLDocument::fromData(
        "<fcpxml version=\"1.11\"><resources><format id=\"r1\"/><format id=\"r2\" frameDuration=\"1001/24000s\"/></resources></fcpxml>");
    EXPECT_EQ(AutoSequenceGenerator::extractFrameRateFromFCPXML(ntsc), 24);
    EXPECT_EQ(AutoSequenceGenerator::extractFrameRateFromFCPXML(FCPXMLDocument::fromData("<fcpxml version=\"1.11\"/>")), 24);
}

TEST_F(AutoSequenceGeneratorTest, RefusesAFrameRateBelowOneFrame)
{
    QByteArray text = document(project("P", clip("1_01", "0s", "1s")));
    // 100/1 s per frame is 0.01 fps, which becomes 0 and is refused with invalidFrameRate. The
    // merge likewise refuses a rate of 0 passed to it directly.
    text.replace("frameDuration=\"1/25s\"", "frameDuration=\"100/1s\"");
    const QString path = write("slow.fcpxml", text);
    try {
        AutoSequenceGenerator::shared().generateAutosequence(path, false, false);
        FAIL() << "a zero frame rate was accepted";
    } catch (const AutosequenceError& error) {
        EXPECT_EQ(error.errorCase(), AutosequenceError::Case::invalidFrameRate);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Invalid frame rate: 0")));
    }
    EXPECT_THROW(AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(QString::fromUtf8(text), {}, 0), AutosequenceError);
}

TEST_F(AutoSequenceGeneratorTest, ErrorsOfLoadingAndBuilding)
{
    // Turns any std::exception into its what() text and success into "no error", so each case
    // compares one string.
    const auto caseOf = [](const std::function<void()>& run) -> QString {
        try {
            run();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("no error");
    };
    AutoSequenceGenerator& generator = AutoSequenceGenerator::shared();
    // A bundle folder with no document inside cannot be parsed. An upper-case .FCPXMLD bundle
    // holding Info.FCPXML still loads.
    QDir().mkpath(m_dir.filePath("Empty.fcpxmld"));
    write("Empty.fcpxmld/notes.txt", "x");
    write("Caps.FCPXMLD/Info.FCPXML", document(project("P", clip("1_01", "0s", "1s"))));
    // A UTF-16 little-endian byte order mark followed by the 15 code units of an entity
    // declaration, 30 bytes without the terminator. The entity check has to catch it in this
    // encoding too.
    QByteArray utf16 = QByteArray("\xff\xfe") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"<!ENTITY x \"y\">"), 30);
    const QString entity = write("entity.fcpxml", utf16);
    // Holds only a title and a gap, so there are no takes.
    const QString titlesOnly = write("titles.fcpxml", document(project("P", "<title name=\"t\" offset=\"0s\" duration=\"1s\"/><gap offset=\"1s\" duration=\"1s\"/>")));

    EXPECT_EQ(caseOf([&] { generator.generateAutosequence(m_dir.filePath("Empty.fcpxmld"), false, false); }),
              QStringLiteral("Failed to parse FCPXML"));
    EXPECT_EQ(caseOf([&] { generator.countClips(m_dir.filePath("Caps.FCPXMLD")); }), QStringLiteral("no error"));
    EXPECT_EQ(caseOf([&] { generator.countClips(entity); }),
              XMLSecurity::EntityDeclarationRejected::describe(QStringLiteral("loadFCPXML")));
    EXPECT_EQ(caseOf([&] { generator.generateAutosequence(titlesOnly, false, false); }),
              QStringLiteral("No clips found in the FCPXML"));
    EXPECT_NE(caseOf([&] { generator.generateAutosequence(m_dir.filePath("missing.fcpxml"), false, false); }),
              QStringLiteral("no error"));
    // Empty input, a library with no project, and a project with an empty spine each fail before
    // any caption is merged.
    EXPECT_EQ(caseOf([&] { generator.mergeCaptionsIntoAutosequence(QString(), {}, 25); }), QStringLiteral("Invalid FCPXML input"));
    EXPECT_EQ(caseOf([&] { generator.mergeCaptionsIntoAutosequence(QString::fromUtf8(document("<event name=\"E\"/>")), {}, 25); }),
              QStringLiteral("Failed to parse FCPXML"));
    EXPECT_EQ(caseOf([&] { generator.mergeCaptionsIntoAutosequence(QString::fromUtf8(document(project("P", ""))), {}, 25); }),
              QStringLiteral("Failed to parse FCPXML"));
    EXPECT_EQ(AutosequenceError::exportFailed("x").description(), QStringLiteral("Export failed: x"));

    // The debug log: "[<UTC ISO-8601>] message" in the logs folder.
    QFile log(AutoSequenceGenerator::debugLogPath());
    // The countClips calls above have written their Starting entries into this log, each stamped
    // with UTC time in brackets.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] countClips: Starting"),
                                   QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(log.readAll())).hasMatch());
}

TEST_F(AutoSequenceGeneratorTest, FindsTheFirstProject)
{
    // A project directly under fcpxml wins over one inside the library. Otherwise the first
    // project in document order is taken, skipping events that have none.
    const FCPXMLDocument topLevel = FCPXMLDocument::fromData(
        "<fcpxml version=\"1.11\"><library><event><project name=\"lib\"/></event></library><project name=\"top\"/></fcpxml>");
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(topLevel).name(), QStringLiteral("top"));
    const FCPXMLDocument second = FCPXMLDocument::fromData(
        "<fcpxml version=\"1.11\"><library><event><clip/></event><event><project name=\"a\"/><project name=\"b\"/></event></library></fcpxml>");
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(second).name(), QStringLiteral("a"));
}

TEST_F(AutoSequenceGeneratorTest, BuildsFromAnEventExportAndConnectsMulticamClips)
{
    // m1's angle starts with a gap, so its sync-clip, with start 500 s, is the one that counts.
    // m2's only sync-clip has no start.
    const QString resources = QStringLiteral(
        "<media id=\"m1\" name=\"mc\"><multicam format=\"r1\"><mc-angle name=\"A\" angleID=\"a\">"
        "<gap offset=\"0s\" duration=\"1s\"/><sync-clip offset=\"0s\" start=\"500s\" duration=\"9s\"/></mc-angle></multicam></media>"
        "<media id=\"m2\" name=\"none\"><multicam format=\"r1\"><mc-angle name=\"A\" angleID=\"a\"><sync-clip offset=\"0s\" duration=\"9s\"/>"
        "</mc-angle></multicam></media>");
    // The first event holds only a keyword collection and is passed over; the second gives its
    // escaped name to the project. The multicam named 12A-3-1 must not attach to 12A-3-10. The
    // asset-clip without a duration is expected to be dropped, and the one without a start to be
    // placed at zero.
    const QString events = QStringLiteral(
        "<event name=\"Keywords only\"><keyword-collection name=\"k\"/></event>"
        "<event name=\"Day &amp; &quot;Night&quot;\">"
        "<sync-clip name=\"12A-3-10\" start=\"100s\" duration=\"5s\"><clip name=\"x\" offset=\"100s\" duration=\"5s\"/></sync-clip>"
        "<sync-clip name=\"12A-3-1 (2)\" start=\"200s\" duration=\"5s\"><clip name=\"x\" offset=\"200s\" duration=\"5s\"/>"
        "<clip name=\"l1\" lane=\"1\" offset=\"200s\" duration=\"1s\"/><clip name=\"l3\" lane=\"3\" offset=\"200s\" duration=\"1s\"/></sync-clip>"
        "<sync-clip name=\"12A-3-1_cam\" start=\"300s\" duration=\"5s\"><clip name=\"x\" offset=\"300s\" duration=\"5s\"/></sync-clip>"
        "<asset-clip name=\"no duration\" ref=\"r1\" start=\"50s\"/>"
        "<asset-clip name=\"no start\" ref=\"r1\" duration=\"2s\"/>"
        "<mc-clip name=\"12A-3-1 multicam\" ref=\"m1\" start=\"7/3s\" duration=\"4s\"/>"
        "<mc-clip name=\"12A-3-1\" ref=\"m2\" duration=\"4s\"/>"
        "</event><smart-collection name=\"s\" match=\"all\"/>");
    const QString path = write("event.fcpxml", document(events, resources));
    const QString text = AutoSequenceGenerator::shared().generateAutosequence(path, true, false);
    // The output carries no DOCTYPE, and its takes move into a new event with the generator's
    // fixed name.
    EXPECT_FALSE(text.contains(QStringLiteral("<!DOCTYPE")));
    EXPECT_TRUE(text.contains(QStringLiteral("<event name=\"Kestrune Pro\">")));
    const FCPXMLDocument doc = validated(text);
    ASSERT_EQ(doc.library().events().size(), 1u);
    // The format r1 and both multicam media are kept.
    EXPECT_EQ(doc.resources().size(), 3u);
    const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(doc);
    EXPECT_EQ(project.name(), QStringLiteral("Day & \"Night\" - Kestrune Pro \u2705"));
    const FCPXMLElement sequence = project.sequence();
    EXPECT_EQ(sequence.attribute("format"), QStringLiteral("r1"));
    EXPECT_EQ(sequence.attribute("audioRate"), QStringLiteral("48k"));
    EXPECT_EQ(sequence.tcStart(), ExactTime(0));   // the clip without a start is placed at zero

    const std::vector<FCPXMLElement> items = spineOf(doc);
    QStringList names;
    for (const FCPXMLElement& item : items)
        names << item.name().value_or(QString());
    // Ordered by start: 0, 100, 200 and 300 s. Neither mc-clip nor the asset-clip without a
    // duration is on the spine.
    EXPECT_EQ(names, (QStringList{"no start", "12A-3-10", "12A-3-1 (2)", "12A-3-1_cam"}));
    // The first matching take in spine order takes the multicam clip, one lane above lane 3,
    // at its first angle's sync-clip start; the mc-clip keeps its own start.
    const std::vector<FCPXMLElement> taken = items[2].children(FCPXMLElementKind::MCClip);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].lane(), 4);
    EXPECT_EQ(taken[0].offset(), ExactTime(500));
    EXPECT_EQ(taken[0].start(), ExactTime(7, 3));
    // m2's mc-clip, whose angle's sync-clip has no start, is on none of the checked takes.
    EXPECT_TRUE(items[1].children(FCPXMLElementKind::MCClip).empty());
    EXPECT_TRUE(items[3].children(FCPXMLElementKind::MCClip).empty());

    // Only multicam clips: nothing to lay out.
    const QString onlyMulticam = write("mc.fcpxml", document("<event><mc-clip name=\"a\" ref=\"m1\" duration=\"1s\"/></event>", resources));
    // With only an mc-clip there are no takes, so generation throws.
    EXPECT_THROW(AutoSequenceGenerator::shared().generateAutosequence(onlyMulticam, false, false), AutosequenceError);
    // No name and no format: "Auto Sequence" and "r1".
    const QString unnamed = write("unnamed.fcpxml",
        "<fcpxml version=\"1.11\"><event><clip name=\"1_1\" start=\"3600s\" duration=\"600s\"/></event></fcpxml>");
    // With no event name, the project is called Auto Sequence. With a fixed start, the single 600
    // s take fills the whole sequence.
    const FCPXMLDocument plain = FCPXMLDocument::fromXmlString(AutoSequenceGenerator::shared().generateAutosequence(unnamed, false, true));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(plain).name(), QStringLiteral("Auto Sequence - Kestrune Pro \u2705"));
    EXPECT_EQ(AutoSequenceGenerator::findFirstProject(plain).sequence().duration(), ExactTime(600));
}

TEST_F(AutoSequenceGeneratorTest, MulticamClipsNeverLandOnTheStorylineOfATakeWithAudioBelow)
{
    const QString resources = QStringLiteral(
        "<media id=\"m1\" name=\"mc\"><multicam format=\"r1\"><mc-angle name=\"A\" angleID=\"a\">"
        "<sync-clip offset=\"0s\" start=\"10s\" duration=\"9s\"/></mc-angle></multicam></media>");
    const QString events = QStringLiteral(
        "<event name=\"E\"><sync-clip name=\"5-1-1\" start=\"10s\" duration=\"5s\"><clip name=\"v\" offset=\"10s\" duration=\"5s\"/>"
        "<clip name=\"boom\" lane=\"-1\" offset=\"10s\" duration=\"5s\"/></sync-clip>"
        "<mc-clip name=\"5-1-1\" ref=\"m1\" duration=\"5s\"/></event>");
    const FCPXMLDocument doc = validated(AutoSequenceGenerator::shared().generateAutosequence(
        write("below.fcpxml", document(events, resources)), false, false));
    const std::vector<FCPXMLElement> taken = spineOf(doc).at(0).children(FCPXMLElementKind::MCClip);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].lane(), 1);
}

TEST_F(AutoSequenceGeneratorTest, InjectionRefusesEntitiesAndEmptyDocuments)
{
    FCPXMLDocument scratch = FCPXMLDocument::create();
    const FCPXMLElement project = scratch.root().appendChild("project");
    // Entity declarations raise the security exception rather than an AutosequenceError.
    // Whitespace-only text has no root element and ends in an exportFailed error.
    EXPECT_THROW(AutoSequenceGenerator::injectProjectIntoOriginalFCPXML("<!ENTITY x \"y\"><fcpxml/>", project, "E"),
                 XMLSecurity::EntityDeclarationRejected);
    try {
        AutoSequenceGenerator::injectProjectIntoOriginalFCPXML("  ", project, "E");
        FAIL();
    } catch (const AutosequenceError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Export failed: No root element in original FCPXML"));
    }
}
