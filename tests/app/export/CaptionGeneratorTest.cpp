/*
 * Checks the caption generator's static helpers one at a time: frame-rate detection from a
 * frameDuration attribute, per-language configuration and roles, gap closing and overlap cutting,
 * and building a standalone caption timeline. The timeline tests feed captions timed in frames
 * through generateStandaloneCaptionTimeline and read the XML back with the project's own
 * FCPXMLDocument model, attribute by attribute. When xmllint is installed, the written file is
 * also validated. Several tests capture stdout around their calls so the generator's log lines can
 * be matched as exact text; each capture is started and read back within the same test.
 */
#include "export/CaptionGenerator.h"

#include "platform/fcpxml/FCPXMLTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds a caption from its text and its start and end frames only; every other field keeps its
// default, and the overlap test relies on the id carrying through closeGaps unchanged.
Caption caption(const QString& text, qint64 start, qint64 end)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    return c;
}

TEST(CaptionGeneratorTest, DetectsFrameRateFromTheFirstFrameDuration)
{
    struct Case {
        const char* label;
        QString xml;
        double expected;
    };
    // The rate comes from the first frameDuration written as a numerator/denominator fraction of
    // seconds: 1001/30000s gives 30000/1001, about 29.97 fps, and 100/2500s gives 25 fps even
    // though 1/24s follows it. A whole-second value with no slash is not read as a rate.
    const Case cases[] = {
        { "ntsc exact", QStringLiteral("<format frameDuration=\"1001/30000s\"/>"), 30000.0 / 1001.0 },
        { "first wins", QStringLiteral("<a frameDuration=\"100/2500s\"/><b frameDuration=\"1/24s\"/>"), 25.0 },
        { "none", QStringLiteral("<fcpxml/>"), 24.0 },
        // Zero duration and zero rate are never used; the known values and then 24 apply.
        { "zero duration", QStringLiteral("<format frameDuration=\"0/24s\"/>"), 24.0 },
        { "zero rate", QStringLiteral("<format frameDuration=\"24/0s\"/>"), 24.0 },
        { "zero duration then known value",
          QStringLiteral("<a frameDuration=\"0/1s\"/><b frameDuration=\"1/25s\"/>"), 25.0 },
        { "whole seconds are not a fraction", QStringLiteral("<a frameDuration=\"1s\"/>"), 24.0 },
    };
    // Besides the exact value, every rate must be finite and positive; the fallback of 24 fps is
    // what keeps that true for the rejected inputs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const double rate = CaptionGenerator::detectFrameRate(c.xml);
        EXPECT_TRUE(std::isfinite(rate) && rate > 0);
        EXPECT_DOUBLE_EQ(rate, c.expected);
    }
    // Stdout is captured around one detecting call and one failing call. The detected rate is
    // logged with full double precision, 30000/1001 printed as 29.97002997002997, so the match is
    // on the exact text.
    testing::internal::CaptureStdout();
    CaptionGenerator::detectFrameRate(QStringLiteral("<x frameDuration=\"1001/30000s\"/>"));
    CaptionGenerator::detectFrameRate(QStringLiteral("<x/>"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[CaptionGenerator] Detected frame rate from XML: 29.97002997002997 fps\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[CaptionGenerator] Could not detect frame rate, using default 24 fps\n"), std::string::npos);
}

TEST(CaptionGeneratorTest, ConfigForLanguageAndRoles)
{
    // The third argument sets includeSpeakerNames; closeGaps comes back on, and the timecode
    // format comes back non-drop-frame. The role has the form
    // iTT?captionFormat=ITT.<code>-<region>.
    const auto de = CaptionGenerator::configForLanguage(QStringLiteral("de"), 25.0, true);
    EXPECT_EQ(de.languageCode, QStringLiteral("de"));
    EXPECT_EQ(de.languageName, QStringLiteral("German"));
    EXPECT_EQ(de.captionRole(), QStringLiteral("iTT?captionFormat=ITT.de-DE"));
    EXPECT_TRUE(de.includeSpeakerNames);
    EXPECT_TRUE(de.closeGaps);
    EXPECT_EQ(de.tcFormat, FCPXMLTimecodeFormat::NonDropFrame);
    EXPECT_EQ(de.frameRate, 25.0);

    // A code missing from the name map falls back to its upper-cased form, both as the name and as
    // the region: sw gives SW and ITT.sw-SW.
    const auto sw = CaptionGenerator::configForLanguage(QStringLiteral("sw"), 24.0, false);
    EXPECT_EQ(sw.languageName, QStringLiteral("SW"));
    EXPECT_EQ(sw.captionRole(), QStringLiteral("iTT?captionFormat=ITT.sw-SW"));
    // nl takes its own code as the region but pt maps to BR, so the region comes from a lookup and
    // not always from the upper-cased code.
    EXPECT_EQ(CaptionGenerator::configForLanguage(QStringLiteral("nl"), 24, false).captionRole(),
              QStringLiteral("iTT?captionFormat=ITT.nl-NL"));
    EXPECT_EQ(CaptionGenerator::configForLanguage(QStringLiteral("pt"), 24, false).captionRole(),
              QStringLiteral("iTT?captionFormat=ITT.pt-BR"));
    // Pins the code map at 25 entries, so adding or removing a language means changing this count.
    EXPECT_EQ(CaptionGenerator::languageCodeMap().size(), 25);
    EXPECT_EQ(CaptionGenerator::languageNameMap().value(QStringLiteral("he")), QStringLiteral("Hebrew"));
}

TEST(CaptionGeneratorTest, ClosesGapsAndCutsOverlapsExceptForEqualStarts)
{
    // The input is unsorted, and the result is ordered by start time, stably. Traced: a (0–50) is
    // followed by c at 100, so its end grows to 100 and the gap closes; c (100–110) is followed by
    // b with the same start, so its end stays 110; b is last and keeps 120.
    const QList<Caption> closed = CaptionGenerator::closeGaps(
        { caption(QStringLiteral("c"), 100, 110), caption(QStringLiteral("a"), 0, 50), caption(QStringLiteral("b"), 100, 120) });
    ASSERT_EQ(closed.size(), 3);
    EXPECT_EQ(closed[0].text, QStringLiteral("a"));
    EXPECT_EQ(closed[0].endTime, 100);
    EXPECT_EQ(closed[1].text, QStringLiteral("c"));   // stable: c came before b
    EXPECT_EQ(closed[1].endTime, 110);
    EXPECT_EQ(closed[2].endTime, 120);

    // x (0–80) overlaps y, which starts at 50, so x is cut to end at 50 and keeps its id. A lone
    // caption has no successor, so it keeps its end of 80.
    const Caption overlapping = caption(QStringLiteral("x"), 0, 80);
    const QList<Caption> cut = CaptionGenerator::closeGaps({ overlapping, caption(QStringLiteral("y"), 50, 60) });
    EXPECT_EQ(cut[0].endTime, 50);
    EXPECT_EQ(cut[0].id, overlapping.id);
    EXPECT_EQ(CaptionGenerator::closeGaps({ overlapping }).first().endTime, 80);
}

// The generated timeline, read back by our own document model.
TEST(CaptionGeneratorTest, TimelineReadsBackWithItsConstantsAndPassesTheDTD)
{
    // At 23.976 fps the format resource is the 1080p 24 fps preset with a frameDuration of 1/24,
    // so caption frame counts become n/24 seconds. closeGaps is switched off so the overlap below
    // is written as given.
    auto config = CaptionGenerator::configForLanguage(QStringLiteral("en"), 23.976, false);
    config.closeGaps = false;
    const QList<Caption> captions = {
        caption(QStringLiteral("Second line"), 48, 96),
        caption(QStringLiteral("First & <best> line"), 0, 60),   // overlaps, kept with closeGaps off
    };
    // The success log line includes the caption count, so stdout is captured around the call.
    testing::internal::CaptureStdout();
    const QString xml = CaptionGenerator::generateStandaloneCaptionTimeline(captions, QStringLiteral("Scene 12"), config);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_NE(out.find("[CaptionGenerator] Generated standalone caption timeline with 2 captions using pugixml"),
              std::string::npos);

    const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(xml);
    EXPECT_EQ(doc.version(), QStringLiteral("1.11"));
    const std::vector<FCPXMLElement> resources = doc.resources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].id(), QStringLiteral("r1"));
    EXPECT_EQ(resources[0].name(), QStringLiteral("FFVideoFormat1080p24"));
    EXPECT_EQ(resources[0].frameDuration(), ExactTime(1, 24));
    EXPECT_EQ(resources[0].attribute("width"), QStringLiteral("1920"));
    EXPECT_EQ(resources[0].attribute("height"), QStringLiteral("1080"));
    EXPECT_EQ(resources[0].attribute("colorSpace"), QStringLiteral("1-1-1 (Rec. 709)"));
    // The format carries width, height and colour space but no fieldOrder attribute.
    EXPECT_FALSE(resources[0].hasAttribute("fieldOrder"));

    ASSERT_TRUE(doc.library());
    // The event uid is compared with its upper-cased self and has 36 characters; the project gets
    // a different uid and no modification date.
    EXPECT_TRUE(doc.library().location()->endsWith(QStringLiteral("fcpbundle/")));
    ASSERT_EQ(doc.events().size(), 1u);
    const FCPXMLElement event = doc.events()[0];
    EXPECT_EQ(event.name(), QStringLiteral("03 Transcribe Captions"));
    EXPECT_EQ(event.uid()->size(), 36);
    EXPECT_EQ(*event.uid(), event.uid()->toUpper());
    const FCPXMLElement project = event.projects().at(0);
    EXPECT_EQ(project.name(), QStringLiteral("Scene 12"));
    EXPECT_NE(project.uid(), event.uid());
    EXPECT_FALSE(project.hasAttribute("modDate"));

    const FCPXMLElement sequence = project.sequence();
    // Here that is 96 frames, 4 s at 24 fps; tcStart is 3600 s.
    EXPECT_EQ(sequence.duration(), ExactTime(96, 24));   // end of the caption that starts last
    EXPECT_EQ(sequence.attribute("format"), QStringLiteral("r1"));
    EXPECT_EQ(sequence.tcStart(), ExactTime(3600));
    EXPECT_EQ(sequence.attribute("tcFormat"), QStringLiteral("NDF"));
    EXPECT_EQ(sequence.attribute("audioLayout"), QStringLiteral("stereo"));
    EXPECT_EQ(sequence.attribute("audioRate"), QStringLiteral("48k"));

    // The spine holds a single gap spanning the whole sequence, with no start attribute and no
    // markers. Every caption hangs off it as an anchored item.
    const std::vector<FCPXMLElement> spineItems = sequence.spine().storyItems();
    ASSERT_EQ(spineItems.size(), 1u);
    const FCPXMLElement gap = spineItems[0];
    EXPECT_EQ(gap.kind(), FCPXMLElementKind::Gap);
    EXPECT_EQ(gap.name(), QStringLiteral("gap"));
    EXPECT_EQ(gap.offset(), ExactTime(0));
    EXPECT_FALSE(gap.start().has_value());
    EXPECT_EQ(gap.duration(), ExactTime(96, 24));
    EXPECT_TRUE(gap.markers().empty());

    const std::vector<FCPXMLElement> items = gap.anchoredItems();
    ASSERT_EQ(items.size(), 2u);
    struct Expected {
        const char* text;
        ExactTime offset;
        ExactTime duration;
        const char* style;
    };
    // Captions come out sorted by start, so First (start 0) comes first with style ts1 and Second
    // (start 48) gets ts2. Offsets are the start frame over 24, and durations are end minus start:
    // 60/24 and 48/24. The ampersand and angle brackets round-trip through escaping unchanged.
    const Expected expected[] = {
        { "First & <best> line", ExactTime(0), ExactTime(60, 24), "ts1" },
        { "Second line", ExactTime(48, 24), ExactTime(48, 24), "ts2" },
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const FCPXMLElement item = items[i];
        EXPECT_EQ(item.kind(), FCPXMLElementKind::Caption);
        EXPECT_EQ(item.lane(), 1);
        EXPECT_EQ(item.offset(), expected[i].offset);
        EXPECT_EQ(item.name(), QString::fromUtf8(expected[i].text));
        // Each caption's start is 3600 s, the sequence's tcStart; its position on the timeline is
        // held only in offset.
        EXPECT_EQ(item.start(), ExactTime(3600));
        EXPECT_EQ(item.duration(), expected[i].duration);
        EXPECT_EQ(item.attribute("enabled"), QStringLiteral("1"));
        EXPECT_EQ(item.attribute("role"), QStringLiteral("iTT?captionFormat=ITT.en-US"));
        const FCPXMLElement text = item.firstChild("text");
        EXPECT_EQ(text.attributeNames(), QStringList{ QStringLiteral("placement") });
        EXPECT_EQ(text.attribute("placement"), QStringLiteral("bottom"));
        const FCPXMLElement run = text.firstChild("text-style");
        EXPECT_EQ(run.attribute("ref"), QString::fromUtf8(expected[i].style));
        EXPECT_EQ(run.text(), QString::fromUtf8(expected[i].text));
        // Each caption carries its own text-style-def whose id matches the run's ref, and the
        // definition's attributes are compared as an ordered list.
        const FCPXMLElement definition = item.firstChild("text-style-def");
        EXPECT_EQ(definition.id(), QString::fromUtf8(expected[i].style));
        const FCPXMLElement style = definition.firstChild("text-style");
        EXPECT_EQ(style.attributes(), (QList<std::pair<QString, QString>>{
                                          { QStringLiteral("font"), QStringLiteral(".AppleSystemUIFont") },
                                          { QStringLiteral("fontSize"), QStringLiteral("13") },
                                          { QStringLiteral("fontFace"), QStringLiteral("Regular") },
                                          { QStringLiteral("fontColor"), QStringLiteral("1 1 1 1") },
                                          { QStringLiteral("backgroundColor"), QStringLiteral("0 0 0 1") },
                                      }));
    }

    // The XML is written as UTF-8 to a temporary file for xmllint. Without the tool the test is
    // skipped, but only after all the read-back checks have run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("captions.fcpxml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    const fcpxmltest::XmllintResult lint = fcpxmltest::runXmllint(file.fileName());
    if (!lint.available)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
}

TEST(CaptionGeneratorTest, ClosesGapsWhenAskedAndFailsWithEmptyText)
{
    auto config = CaptionGenerator::configForLanguage(QStringLiteral("en"), 25.0, false);
    // With this config closeGaps is on, so a (0–10) is stretched to b's start at frame 50, which
    // is 2 s at 25 fps; the format preset follows the rate as 1080p25.
    const QString xml = CaptionGenerator::generateStandaloneCaptionTimeline(
        { caption(QStringLiteral("a"), 0, 10), caption(QStringLiteral("b"), 50, 75) }, QStringLiteral("P"), config);
    const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(xml);
    const auto items = doc.projects()[0].sequence().spine().storyItems()[0].anchoredItems();
    EXPECT_EQ(items[0].duration(), ExactTime(2));   // 0..50 at 25 fps
    EXPECT_EQ(doc.resources()[0].name(), QStringLiteral("FFVideoFormat1080p25"));

    // Both failure paths return an empty string and log an error, and one capture of stdout spans
    // all of them.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CaptionGenerator::generateStandaloneCaptionTimeline({}, QStringLiteral("P"), config).isEmpty());
    // config is reused, so each rate overwrites the last. Zero, 0.4, a negative value, NaN,
    // infinity and 1e300 each give an empty result and the "Failed to generate" log line.
    for (const double rate : { 0.0, 0.4, -24.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e300 }) {
        config.frameRate = rate;
        EXPECT_TRUE(CaptionGenerator::generateStandaloneCaptionTimeline({ caption(QStringLiteral("a"), 0, 10) },
                                                                        QStringLiteral("P"), config)
                        .isEmpty())
            << rate;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[CaptionGenerator] ERROR: No captions to generate\n"), std::string::npos);
    EXPECT_NE(out.find("[CaptionGenerator] ERROR: Failed to generate FCPXML: "), std::string::npos);
}

}
