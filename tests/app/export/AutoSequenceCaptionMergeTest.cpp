/*
 * Checks how captions timed in frames are merged into an autosequence FCPXML text, and how clips
 * and scene numbers are read from FCPXML files. A fixed 24 fps autosequence is built as a string
 * and merged. The result is written out for xmllint when that tool is installed, then parsed back
 * with FCPXMLDocument. The tests inspect where each caption landed and which style id it got. The
 * fixture points KESTRUNE_HOME at a temporary folder for each test.
 */
#include "export/AutoSequenceGenerator.h"

#include "../../platform/fcpxml/FCPXMLTestSupport.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Start and end are in frames. The merge divides by the frame rate it is given, so 48 at 24 fps
// becomes 2 s.
Caption caption(const QString& text, qint64 start, qint64 end)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    return c;
}

// An autosequence at 24 fps: a take at 3600 s (its own time from 36000 s) for 60 s, a gap of
// 10 s, a second take for 30 s; the second take already carries a caption with style "ts1".
QString autosequence(const QString& projectName = QStringLiteral("Day 3 - Kestrune Pro \u2705"),
                     const QString& tcStart = QStringLiteral(" tcStart=\"3600s\""))
{
    // %1 and %2 let tests change the project name or drop tcStart. The title at 3670 s sits beside
    // the second take, so the merge has to pick the clip rather than the title.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\">"
        "<resources><format id=\"r1\" frameDuration=\"1/24s\" width=\"1920\" height=\"1080\"/>"
        "<effect id=\"r2\" name=\"Basic Title\" uid=\"title\"/></resources>"
        "<library location=\"file:///x/\"><event name=\"Kestrune Pro\"><project name=\"%1\">"
        "<sequence format=\"r1\" duration=\"100s\"%2 tcFormat=\"NDF\"><spine>"
        "<clip name=\"1_01\" offset=\"3600s\" start=\"36000s\" duration=\"60s\"><metadata><md key=\"k\" value=\"v\"/></metadata></clip>"
        "<gap name=\"Gap\" offset=\"3660s\" start=\"3660s\" duration=\"10s\"/>"
        "<title ref=\"r2\" name=\"t\" offset=\"3670s\" duration=\"1s\"/>"
        "<clip name=\"1_02\" offset=\"3670s\" start=\"500s\" duration=\"30s\">"
        "<caption lane=\"1\" offset=\"501s\" name=\"old\" duration=\"1s\"><text><text-style ref=\"ts1\">old</text-style></text>"
        "<text-style-def id=\"ts1\"><text-style font=\"Helvetica\"/></text-style-def></caption></clip>"
        "</spine></sequence></project></event></library></fcpxml>")
        .arg(projectName, tcStart);
}

std::vector<FCPXMLElement> captionsOf(const FCPXMLElement& item)
{
    return item.children(FCPXMLElementKind::Caption);
}

}   // namespace

class AutoSequenceCaptionMergeTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    // Keeps files the generator places under its home in the test's temporary folder for the
    // fixture's lifetime.
    ScopedEnv m_home{"KESTRUNE_HOME", m_dir.filePath("home").toUtf8()};
};

TEST_F(AutoSequenceCaptionMergeTest, PlacesCaptionsOnHalfOpenRangesWithUniqueStyleIds)
{
    // Out of time order on purpose. The two captions at frame 1680 (70 s) share a start and come
    // out in input order, A before B.
    const QList<Caption> captions = {
        caption("three seconds", 1440, 1464),      // at 3660 s: the end of the first take → the gap
        caption("first", 48, 96),                  // 3602 s: the worked example
        caption("same start A", 1680, 1700),       // 3670 s: the second take
        caption("same start B", 1680, 1690),
        caption("after the end", 24 * 200, 24 * 201),
    };
    // Frame 1440 is 60 s, that is 3660 s on the sequence, exactly where the first take ends.
    // Ranges are half-open, so it lands on the gap. Frame 4800 is 3800 s, past the sequence end at
    // 3700 s, so it is dropped.
    const QString merged = AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(autosequence(), captions, 24);

    QTemporaryDir dir;
    const QString path = dir.filePath("merged.fcpxml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(merged.toUtf8());
    file.close();
    // xmllint validates against the DTD only where it is installed; otherwise this step checks
    // nothing.
    const fcpxmltest::XmllintResult lint = fcpxmltest::runXmllint(path);
    if (lint.available) {
        EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
    }

    const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(merged);
    const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(doc);
    // The merge replaces the check mark in the project name with the memo mark.
    EXPECT_EQ(project.name(), QStringLiteral("Day 3 - Kestrune Pro \U0001F4DD"));
    const std::vector<FCPXMLElement> items = project.sequence().spine().storyItems();
    ASSERT_EQ(items.size(), 4u);

    const std::vector<FCPXMLElement> onFirst = captionsOf(items[0]);
    ASSERT_EQ(onFirst.size(), 1u);
    EXPECT_EQ(onFirst[0].name(), QStringLiteral("first"));
    // The offset is on the clip's own clock. Its start of 36000 s plus the 2 s between the take's
    // sequence position (3600 s) and the caption (3602 s) gives 36002.
    EXPECT_EQ(onFirst[0].offset(), ExactTime(36002));
    EXPECT_EQ(onFirst[0].duration(), ExactTime(2));
    EXPECT_EQ(onFirst[0].start(), ExactTime(3600));
    EXPECT_EQ(onFirst[0].lane(), 1);
    EXPECT_EQ(onFirst[0].attribute("role"), QStringLiteral("iTT?captionFormat=ITT.en-US"));
    // The caption goes before the clip's metadata (document type order).
    EXPECT_TRUE(items[0].children().back().is(FCPXMLElementKind::Metadata));

    const std::vector<FCPXMLElement> onGap = captionsOf(items[1]);
    ASSERT_EQ(onGap.size(), 1u);
    EXPECT_EQ(onGap[0].offset(), ExactTime(3660));   // the gap's start is the reference

    const std::vector<FCPXMLElement> onSecond = captionsOf(items[3]);
    ASSERT_EQ(onSecond.size(), 3u);   // the existing caption stays first
    EXPECT_EQ(onSecond[1].name(), QStringLiteral("same start A"));
    EXPECT_EQ(onSecond[2].name(), QStringLiteral("same start B"));
    // The second take starts at 500 s on its own clock, and the caption begins right at its 3670 s
    // sequence position, so the offset is 500.
    EXPECT_EQ(onSecond[1].offset(), ExactTime(500));

    // Spine order numbering, skipping the id the document already uses.
    QStringList ids;
    for (const FCPXMLElement& definition : doc.root().descendants("text-style-def"))
        ids << definition.attributeOr("id");
    // New ids are numbered in spine order, and ts1 is skipped because the existing caption already
    // uses it. Read in document order, that existing ts1 falls between the gap's ts3 and the new
    // ts4.
    EXPECT_EQ(ids, (QStringList{"ts2", "ts3", "ts1", "ts4", "ts5"}));
    EXPECT_FALSE(merged.contains(QStringLiteral("after the end")));

    // The same input gives the same bytes.
    EXPECT_EQ(AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(autosequence(), captions, 24), merged);
}

TEST_F(AutoSequenceCaptionMergeTest, RenamesTheProjectAndDefaultsTheCaptionStart)
{
    const std::pair<QString, QString> names[] = {
        {"Day 3 \u2705", "Day 3 \U0001F4DD"},
        {"Cut \U0001F4DD", "Cut \U0001F4DD"},
        {"Plain", "Plain \U0001F4DD"},
        {"A \u2705 B \u2705", "A B \U0001F4DD"},
    };
    // Every check mark is removed, the space around it collapses, and one memo mark is appended. A
    // name already ending with the memo mark stays as it is.
    for (const auto& [before, after] : names) {
        const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(
            AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(autosequence(before), {}, 24));
        EXPECT_EQ(AutoSequenceGenerator::findFirstProject(doc).name(), after) << before.toStdString();
    }
    // Without tcStart in the sequence, the caption's start still comes out as 3600 s.
    const FCPXMLDocument noStart = FCPXMLDocument::fromXmlString(AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(
        autosequence(QStringLiteral("P"), QString()), {caption("x", 0, 24)}, 24));
    const std::vector<FCPXMLElement> items = AutoSequenceGenerator::findFirstProject(noStart).sequence().spine().storyItems();
    EXPECT_EQ(captionsOf(items[0]).at(0).start(), ExactTime(3600));
}

TEST_F(AutoSequenceCaptionMergeTest, CountsClipsAndReadsSceneNumbers)
{
    const auto write = [this](const QString& name, const QString& text) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    };
    // Five clip kinds sit directly in the event. The clip inside the audition and the keyword
    // collection do not count, as the fallback total below shows.
    const QString fiveInEvent = QStringLiteral("<clip name=\"a\"/><asset-clip name=\"b\"/><sync-clip name=\"c\"/>"
                                               "<mc-clip name=\"d\"/><ref-clip name=\"e\"/><audition><clip/></audition>"
                                               "<keyword-collection name=\"k\"/>");
    const QString spineWins = write("spine.fcpxml", QStringLiteral(
        "<fcpxml version=\"1.11\"><library><event>%1<project><sequence><spine><sync-clip/><gap/><sync-clip><clip lane=\"1\"/></sync-clip>"
        "</spine></sequence></project></event></library><event><clip/></event></fcpxml>").arg(fiveInEvent));
    // The spine holds clips, so only its two top-level sync-clips count. The gap, the lane-1 clip
    // inside the second sync-clip and the event clips are all left out.
    EXPECT_EQ(AutoSequenceGenerator::shared().countClips(spineWins), 2);
    const QString fallback = write("fallback.fcpxml", QStringLiteral(
        "<fcpxml version=\"1.11\"><library><event>%1<project><sequence><spine><gap/><title/></spine></sequence></project>"
        "</event></library><event><clip/></event></fcpxml>").arg(fiveInEvent));
    // With no clips on the spine, the count falls back to the events: five in the first event plus
    // one in the second.
    EXPECT_EQ(AutoSequenceGenerator::shared().countClips(fallback), 6);   // both places add up
    EXPECT_EQ(AutoSequenceGenerator::shared().countClips(write("empty.fcpxml", "<fcpxml version=\"1.11\"/>")), 0);

    // Builds one scene metadata entry. An empty type leaves the type attribute out.
    const auto scene = [](const QString& value, const QString& type = QStringLiteral("string")) {
        return QStringLiteral("<metadata><md key=\"com.apple.proapps.studio.scene\"%1 value=\"%2\"/></metadata>")
            .arg(type.isEmpty() ? QString() : QStringLiteral(" type=\"%1\"").arg(type), value);
    };
    const QString scenes = write("scenes.fcpxml", QStringLiteral(
        "<fcpxml version=\"1.11\"><resources>"
        "<asset id=\"a1\" name=\"4B-2-1 boom\" hasAudio=\"1\"/><asset id=\"a2\" name=\"14a-2-1\" hasAudio=\"1\"/>"
        "<asset id=\"a3\" name=\"Sc12-3-1\" hasAudio=\"1\"/><asset id=\"a4\" name=\"9-2-1\" hasAudio=\"1\" hasVideo=\"1\"/>"
        "</resources><library><event>"
        "<clip name=\"a\">%1</clip><sync-clip name=\"b\">%2</sync-clip><asset-clip name=\"c\">%3</asset-clip>"
        "<clip name=\"d\">%4</clip><clip name=\"e\">%5</clip><mc-clip name=\"f\">%6</mc-clip>"
        "<audition><clip name=\"g\">%7</clip></audition>"
        "<project><sequence><spine><mc-clip>%7</mc-clip><sync-clip>%8</sync-clip></spine></sequence></project>"
        "</event></library><event><clip>%7</clip></event></fcpxml>")
        .arg(scene("12A-3"), scene(" 007 "), scene("4b"), scene("12A"), scene("99", QString()), scene("55", "integer"),
             scene("77"), scene("3-1")));
    // Expected results: 12A-3 gives 12A, " 007 " gives 7, 4b gives 4B, the second 12A collapses
    // into the first, and 3-1 on the spine gives 3. The untyped 99 and the integer 55 are left
    // out. So is 77, which appears only in an audition, a spine mc-clip and the second event.
    // Asset names in the resources add nothing.
    QStringList found = QStringList(AutoSequenceGenerator::shared().extractSceneMetadata(scenes).values());
    found.sort();
    EXPECT_EQ(found, (QStringList{"12A", "3", "4B", "7"}));
}
