/*
 * Covers the static clip helpers of SyncClipMatcher, so no matcher object is built. They derive
 * take keys and scene numbers from clip names, read sync clips out of a sequence XML document,
 * assign captions to clips by time or by name, and number script lines into ordinals. Table-driven
 * cases print the failing input.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

TEST(SyncClipMatcherClipsTest, TakeKeys)
{
    // The cases fix the rules by example: a take letter after digits is dropped ("29T3-1-1a"), a
    // space or underscore ends the key ("Scene_7B more" gives "Scene"), leading underscores are
    // skipped ("__12_3" gives "12"), and names without digits come back unchanged ("ATMO", "___",
    // blanks).
    struct Case { const char* name; const char* key; } cases[] = {
        {"29T3-1-1a", "29T3-1-1"}, {"29T3-1-1b", "29T3-1-1"}, {"29T3-1-1", "29T3-1-1"},
        {"19-2-1 A", "19-2-1"},    {"29T3-3-3 PU", "29T3-3-3"}, {"29T3-8-1 NK", "29T3-8-1"},
        {"40.2-13-2 Cam A 24FPS", "40.2-13-2"}, {"ATMO", "ATMO"}, {"a", "a"}, {"12-A", "12-"},
        {"Scene_7B more", "Scene"}, {"_7B", "7"}, {"__12_3", "12"}, {"___", "___"}, {"   ", "   "}, {"", ""},
        {"7\u00B2a", "7\u00B2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncClipMatcher::scenePrefix(u(c.name)), u(c.key)) << c.name;
}

TEST(SyncClipMatcherClipsTest, SceneNumbersAndOverlap)
{
    // The result is the first digit run without leading zeros; text without digits is trimmed and
    // upper-cased ("ab" gives "AB").
    struct Case { const char* scene; const char* base; } cases[] = {
        {" 012A ", "12"}, {"Szene 4b", "4"}, {"EXT", "EXT"}, {"ab", "AB"}, {"", ""}, {"\t7\t", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyncClipMatcher::baseSceneNumber(u(c.scene)), u(c.base)) << c.scene;

    // A comma list splits into trimmed base numbers.
    EXPECT_EQ(SyncClipMatcher::baseScenes(u("57, 58")), (QSet<QString>{u("57"), u("58")}));
    EXPECT_TRUE(SyncClipMatcher::sceneKeysOverlap(u("57, 58"), {u("58")}));
    // Blank entries never overlap, even when both sides have one.
    EXPECT_FALSE(SyncClipMatcher::sceneKeysOverlap(u(" , "), {u("58"), u("")}));
    EXPECT_TRUE(SyncClipMatcher::sceneKeysOverlap(u("12A"), {u("12")}));
    // Whole scene numbers are compared: 38 meets neither 3 nor 8, while 12A reduces to 12 and does
    // meet it.
    EXPECT_FALSE(SyncClipMatcher::sceneKeysOverlap(u("38"), {u("3"), u("8")}));
}

namespace {

// A sequence with each kind the parser must handle: a sync clip holding camera and audio clips, a
// lane title and scene metadata; a second take with the same key; a gap; an mc-clip; a lane-1 sync
// clip overlapping the first; and a clip with no name.
const char* kAutosequence = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.10">
  <resources><format id="r1" frameDuration="1/24s"/></resources>
  <library>
    <event name="Day 1">
      <project name="Autosequence">
        <sequence format="r1">
          <spine>
            <sync-clip name="29T3-1-1a" offset="3600s" duration="1001/2000s" start="3610s">
              <asset-clip name="Cam A" offset="3600s" start="0s" duration="20s"/>
              <asset-clip name="Boom" lane="-1" offset="3605s" start="1s" duration="20s"/>
              <title name="Not stacked" lane="1" offset="3600s" duration="5s"/>
              <metadata><md key="com.apple.proapps.studio.scene" value="29"/></metadata>
            </sync-clip>
            <sync-clip name="29T3-1-1b" offset="3610s" duration="20s"/>
            <gap name="Gap" offset="3630s" duration="1s"/>
            <mc-clip name="T3-12" offset="3611/1s" duration="1/48s"/>
            <sync-clip name="ATMO" lane="1" offset="3601s" start="2s" duration="5s"/>
            <sync-clip offset="4000s" duration="5s"/>
          </spine>
        </sequence>
      </project>
    </event>
  </library>
</fcpxml>
)";

}

TEST(SyncClipMatcherClipsTest, ExtractSyncClipsReadsClipsStacksAndGroups)
{
    // At 24 fps, seconds become frames: an offset of 3600 s gives 86400.
    const QList<SyncClipData> clips = SyncClipMatcher::extractSyncClips(u(kAutosequence), 24);
    // The gap and the lane-1 item are not clips of their own, which leaves four.
    ASSERT_EQ(clips.size(), 4);

    const SyncClipData& first = clips[0];
    EXPECT_EQ(first.clipName, u("29T3-1-1a"));
    EXPECT_EQ(first.sceneNumber, u("29"));
    EXPECT_EQ(first.clipOffset, 86400);
    EXPECT_EQ(first.clipDuration, 12);    // 0.5005 s × 24 = 12.012
    // 3610 s × 24 = 86640.
    EXPECT_EQ(first.clipStart, 86640);
    EXPECT_EQ(first.clipDurationTime, ExactTime(1001, 2000));
    // The camera held inside: 0 s + (3610 s - 3600 s) = 10 s; the lane item ATMO (1 s from the
    // clip's offset) is stacked with its own start.
    EXPECT_EQ(first.stackedClipNames, (QStringList{u("Cam A"), u("Boom"), u("ATMO")}));
    EXPECT_EQ(first.stackedClipStartTimes.value(u("Cam A")), ExactTime(10));
    // Boom starts 5 s after the clip's offset at a source time of 1 s, so 1 + (3610 − 3605) = 6 s.
    EXPECT_EQ(first.stackedClipStartTimes.value(u("Boom")), ExactTime(6));
    EXPECT_EQ(first.stackedClipStartTimes.value(u("ATMO")), ExactTime(2));
    EXPECT_EQ(first.groupLabel, u("29T3-1-1"));

    // 10 s (= 10 × fps frames) later with the same take key: same group; ATMO is 9 s away.
    EXPECT_EQ(clips[1].groupIndex, 0);
    EXPECT_EQ(clips[1].sceneNumber, u("29"));   // first digit run of the name
    EXPECT_TRUE(clips[1].stackedClipNames.contains(u("ATMO")));

    // An mc-clip: scene from the name's first digits, no held clips, a new take key.
    EXPECT_EQ(clips[2].clipName, u("T3-12"));
    EXPECT_EQ(clips[2].sceneNumber, u("3"));
    EXPECT_EQ(clips[2].clipDuration, 1);       // half a frame rounds away from zero
    // T3-12 has a different take key from 29T3-1-1, so a new group starts.
    EXPECT_EQ(clips[2].groupIndex, 1);

    // A clip without a name is called Untitled and, with no digits or metadata, gets no scene
    // number.
    EXPECT_EQ(clips[3].clipName, u("Untitled"));
    EXPECT_FALSE(clips[3].sceneNumber.has_value());
    EXPECT_EQ(clips[3].groupIndex, 2);
}

TEST(SyncClipMatcherClipsTest, ExtractSyncClipsGivesNothingForBadInput)
{
    // Non-XML text, a document without clips, a zero frame rate and a DOCTYPE that declares an
    // entity each give an empty list.
    EXPECT_TRUE(SyncClipMatcher::extractSyncClips(u("not xml"), 24).isEmpty());
    EXPECT_TRUE(SyncClipMatcher::extractSyncClips(u("<fcpxml version=\"1.10\"/>"), 24).isEmpty());
    EXPECT_TRUE(SyncClipMatcher::extractSyncClips(u(kAutosequence), 0).isEmpty());
    QString withEntity = u(kAutosequence);
    withEntity.replace(u("<!DOCTYPE fcpxml>"), u("<!DOCTYPE fcpxml [<!ENTITY x \"y\">]>"));
    EXPECT_TRUE(SyncClipMatcher::extractSyncClips(withEntity, 24).isEmpty());
}

TEST(SyncClipMatcherClipsTest, CaptionsByTimeAndByName)
{
    // A covers frames 100 to 150 and B covers 150 to 200.
    SyncClipData a;
    a.clipName = u("A");
    a.clipOffset = 100;
    a.clipDuration = 50;
    SyncClipData b;
    b.clipName = u("B");
    b.clipOffset = 150;
    b.clipDuration = 50;

    const Caption early = caption(u("early"), 98, 110);        // 2 frames before A
    const Caption tooEarly = caption(u("too early"), 97, 110);
    const Caption edge = caption(u("edge"), 151, 400);         // within A's tolerance and inside B
    const Caption late = caption(u("late"), 130, 120);
    const Caption afterB = caption(u("after"), 202, 210);      // exactly 2 frames after B's end
    // A start 2 frames before a clip still counts (98 goes to A, 97 to nothing). edge starts 1
    // frame past A's end and inside B, so it goes to both. late ends before it starts and still
    // goes to A by its start. afterB, 2 frames past B's end, goes nowhere. Each list is sorted by
    // start.
    const auto byTime = SyncClipMatcher::assignCaptionsToClips({edge, late, early, tooEarly, afterB}, {a, b});
    EXPECT_EQ(byTime.value(u("A")), (QList<Caption>{early, late, edge}));
    EXPECT_EQ(byTime.value(u("B")), (QList<Caption>{edge}));

    // By name only when every caption carries one.
    const Caption named = caption(u("x"), 0, 10, u("B"));
    const Caption otherNamed = caption(u("y"), 120, 130, u("B"));
    const auto byName = SyncClipMatcher::assignCaptionsToClips({otherNamed, named}, {a, b});
    EXPECT_FALSE(byName.contains(u("A")));
    EXPECT_EQ(byName.value(u("B")), (QList<Caption>{named, otherNamed}));
    // One unnamed caption switches the whole list to timing: otherNamed at 120 lands in A despite
    // naming B, and named at 0 fits no clip.
    const auto mixed = SyncClipMatcher::assignCaptionsToClips({otherNamed, named, early}, {a, b});
    EXPECT_EQ(mixed.value(u("A")), (QList<Caption>{early, otherNamed}));
    EXPECT_TRUE(SyncClipMatcher::assignCaptionsToClips({}, {a, b}).isEmpty());
}

TEST(SyncClipMatcherClipsTest, OrdinalsWithOverridesAndSuffixes)
{
    // Reads each line's ordinal in input order; a line missing from the map would show as 0.
    auto ordinalsOf = [](const QList<DialogueKeyword>& lines) {
        const auto map = SyncClipMatcher::scriptOrdinals(lines);
        QList<int> values;
        for (const DialogueKeyword& k : lines)
            values.append(map.value(k.id));
        return values;
    };

    DialogueKeyword one = line(1, u("a")), two = line(2, u("b")), three = line(3, u("c"));
    EXPECT_EQ(ordinalsOf({one, two, three}), (QList<int>{1, 2, 3}));
    two.numberOverride = 12;
    EXPECT_EQ(ordinalsOf({one, two, three}), (QList<int>{1, 2, 3}));
    // A variant after the overridden line shares its ordinal.
    DialogueKeyword variant = line(2, u("b2"), u("ANNA"), u("1"), u("a"));
    EXPECT_EQ(ordinalsOf({one, two, variant, three}), (QList<int>{1, 2, 2, 3}));

    // A scene beginning with an overridden line before line 5: the overridden line counts 4.
    DialogueKeyword overridden = line(99, u("x"), u("BEN"), u("2"));
    overridden.numberOverride = 1;
    DialogueKeyword five = line(5, u("y"), u("BEN"), u("2"));
    EXPECT_EQ(SyncClipMatcher::positionalNumbers({overridden, five}), (QList<qint64>{4, 5}));

    // Only overridden lines: 1, 2, 3.
    QList<DialogueKeyword> allOverridden;
    for (int i = 0; i < 3; ++i) {
        DialogueKeyword k = line(40 + i, u("z"));
        k.numberOverride = 7;
        allOverridden.append(k);
    }
    EXPECT_EQ(SyncClipMatcher::positionalNumbers(allOverridden), (QList<qint64>{1, 2, 3}));

    // Two scenes numbering from 1: the second continues above the highest so far.
    const QList<DialogueKeyword> twoScenes = {line(1, u("a")), line(2, u("b")), line(1, u("c"), u("BEN"), u("2")),
                                              line(2, u("d"), u("BEN"), u("2"))};
    EXPECT_EQ(ordinalsOf(twoScenes), (QList<int>{1, 2, 3, 4}));
    // A line numbered 0 counts as 1.
    EXPECT_EQ(ordinalsOf({line(0, u("a"))}), (QList<int>{1}));
    EXPECT_TRUE(SyncClipMatcher::scriptOrdinals({}).isEmpty());
}
