/*
 * Tests EventDirectEvalHelpers: reading FCPXML from a bundle folder or file, mapping an event clip
 * onto the synthetic sync timeline, and counting how many phrases a transcript covers.
 */
#include "evaluation/EventDirectEvalHelpers.h"

#include "app/evaluation/EvaluationTestSupport.h"

#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

TEST(EventDirectEvalHelpersTest, ReadsFilesAndBundles)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u("Event.fcpxmld")));
    QFile bundle(dir.filePath(u("Event.fcpxmld/Info.fcpxml")));
    ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
    bundle.write("<fcpxml/>");
    bundle.close();
    // A bundle folder is read through the Info.fcpxml inside it.
    EXPECT_EQ(EventDirectEvalHelpers::readFCPXML(dir.filePath(u("Event.fcpxmld"))), u("<fcpxml/>"));
    QDir().mkpath(dir.filePath(u("Other.FCPXMLD")));
    // A bundle folder with no Info.fcpxml inside yields nothing.
    EXPECT_FALSE(EventDirectEvalHelpers::readFCPXML(dir.filePath(u("Other.FCPXMLD"))).has_value());
    EXPECT_FALSE(EventDirectEvalHelpers::readFCPXML(QString()).has_value());
    QFile broken(dir.filePath(u("broken.fcpxml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xfe<x");
    broken.close();
    // Bytes that are not valid UTF-8 make the read fail instead of returning text.
    EXPECT_FALSE(EventDirectEvalHelpers::readFCPXML(broken.fileName()).has_value());
}

TEST(EventDirectEvalHelpersTest, SyncClipOnTheSyntheticTimeline)
{
    EventClipInfo clip;
    clip.clipName = u("15-1-1");
    clip.sceneNumber = u("15");
    clip.sourceStartTC = ExactTime(3600);
    clip.duration = ExactTime(401, 25);
    // Clip index 2 lands at offset 200000, a source timecode of 3600 seconds at 25 fps becomes
    // start frame 90000, and 401/25 seconds becomes 401 frames.
    const SyncClipData data = EventDirectEvalHelpers::syncClip(clip, 2, 25);
    EXPECT_EQ(data.clipOffset, 200000);
    EXPECT_EQ(data.clipStart, 90000);
    EXPECT_EQ(data.clipDuration, 401);
    EXPECT_EQ(data.sceneNumber, u("15"));
    EXPECT_TRUE(data.groupLabel.isEmpty());
    EXPECT_EQ(data.clipStartTime, ExactTime(3600));
}

TEST(EventDirectEvalHelpersTest, PhraseCoverage)
{
    EXPECT_EQ(EventDirectEvalHelpers::normText(u("Hallo, Welt!  2x")), u("hallo welt 2x"));
    const QStringList phrases = { u("Wait -- what?"), u("art"), u("?!"), u("missing words") };
    // "Wait -- what?" is found as "wait what" and "art" inside "party", so matching is on
    // normalised substrings; "?!" normalises to nothing and is not counted.
    EXPECT_EQ(EventDirectEvalHelpers::coverage(u("ok wait what now, party"), phrases), 2);
    EXPECT_EQ(EventDirectEvalHelpers::coverage(QString(), phrases), 0);
}
