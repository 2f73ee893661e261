// A synthetic shooting day: a screenplay of three scenes, the day's autosequence, and captions
// made from the script lines with the damage real transcripts show (dropped and changed words,
// an improvised line, a repeated take, crew talk). Every placed line must land on the caption
// span that holds it, and the improvised line (an ad-lib between two script lines) must stay
// unmatched.
#include "matching/CaptionMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace matchertest;

namespace {

// One screenplay line: scene and character pick its clip and fill its DialogueKeyword, and
// dialogue is the script text.
struct ScriptLine {
    const char* scene;
    const char* character;
    const char* dialogue;
    const char* spoken;   // what the caption says; nullptr: said as written
};

// After line 3/3 the actor improvises a line that is in no script.
const char* kImprovisedText = "Keine Ahnung, frag doch den Hausmeister.";
// Fifteen lines, five per scene, in screenplay order. The order matters because buildDay indexes
// day.lines and kScript with the same i.
const ScriptLine kScript[] = {
    {"1", "ANNA", "Wo warst du gestern Abend so lange?", "Wo warst du gestern so lange?"},
    {"1", "BEN", "Ich musste noch ins Büro, die Präsentation war nicht fertig.",
     "Ich musste noch ins Büro, die Präsentation war noch nicht fertig."},
    {"1", "ANNA", "Du hättest wenigstens anrufen können.", "Du hättest wenigstens mal anrufen können."},
    {"1", "BEN", "Mein Akku war leer, das weißt du doch.", "Mein Handy war leer, das weißt du doch."},
    {"1", "ANNA", "Immer diese Ausreden, ich kann sie nicht mehr hören.", nullptr},
    {"2", "CARLA", "Haben Sie den Mann auf dem Foto schon einmal gesehen?", "Haben Sie den Mann auf dem Foto schon mal gesehen?"},
    {"2", "WIRT", "Der war letzte Woche zweimal hier und hat nur Kaffee getrunken.",
     "Der war letzte Woche zweimal hier, hat nur Kaffee getrunken."},
    {"2", "CARLA", "Hat er mit jemandem gesprochen?", nullptr},
    {"2", "WIRT", "Mit einer Frau mit roten Haaren, sie saßen da hinten am Fenster.",
     "Mit einer Frau mit roten Haaren, die saßen da hinten am Fenster."},
    {"2", "CARLA", "Rufen Sie mich an, wenn er wieder auftaucht.", nullptr},
    {"3", "JONAS", "Der Schlüssel passt nicht, jemand hat das Schloss ausgetauscht.",
     "Der Schlüssel passt nicht, irgendwer hat das Schloss ausgetauscht."},
    {"3", "MIRA", "Dann nehmen wir den Weg über den Hinterhof.", nullptr},
    {"3", "JONAS", "Da ist der Hund vom Nachbarn, der bellt sofort los.", "Da ist der Hund vom Nachbarn, der bellt sofort."},
    {"3", "MIRA", "Vertrau mir einfach, ich kenne den Hund seit Jahren.", "Vertrau mir, ich kenne den Hund seit Jahren."},
    {"3", "JONAS", "Gut, aber wenn er bellt, rennen wir sofort zurück zum Auto.", nullptr},
};
// A zero-based index into kScript. Index 12 is the third scene-3 line, so the improvised caption
// falls between it and index 13.
constexpr int kImprovisedAfter = 12;

// Everything one test needs: the screenplay lines, the same captions on two timelines, and the
// expected placement of each line.
struct Day {
    QList<DialogueKeyword> lines;
    QList<Caption> captions;                        // on the autosequence timeline, no clip names
    QHash<QString, QList<Caption>> perClip;         // from each clip's own start
    QHash<QUuid, QList<Caption>> expected;          // line -> the captions that hold it
    QUuid improvisedCaption;                        // said between two script lines
};

// Offsets are in seconds on the autosequence timeline. Scene 2 has two takes, so each scene-2 line
// is spoken twice.
const struct { const char* name; const char* scene; qint64 offsetSeconds; } kClips[] = {
    {"1-1-1 Cam A", "1", 3600}, {"2-1-1 Cam A", "2", 3700}, {"2-1-2 Cam A", "2", 3800}, {"3-1-1 Cam A", "3", 3900},
};

// Builds each clip's captions from time 48 on, with crew talk before and after the dialogue, then
// copies them onto the autosequence timeline.
Day buildDay()
{
    Day day;
    QHash<QString, qint64> counters;
    for (const ScriptLine& s : kScript) {
        // The counter restarts in each scene, so every scene's lines are numbered 1 to 5, and the
        // scene is stored on the keyword.
        DialogueKeyword k = line(++counters[u(s.scene)], u(s.dialogue), u(s.character), u(s.scene));
        day.lines.append(k);
    }
    for (const auto& clip : kClips) {
        // Times are in units of 1/24 second, so the first clip's 3600 seconds become 86400.
        const qint64 offset = clip.offsetSeconds * 24;
        qint64 t = 2 * 24;
        QList<Caption> own;
        // Each caption lasts the given number of seconds and is followed by a one-second gap. For
        // example, "Ton läuft" covers 48–72, "Und bitte!" covers 96–120, and the first script line
        // covers 144–216.
        auto say = [&](const QString& text, qint64 seconds) {
            own.append(caption(text, t, t + seconds * 24));
            t += (seconds + 1) * 24;
            return own.last();
        };
        say(u("Ton läuft"), 1);
        say(u("Und bitte!"), 1);
        // Only the clip's own scene is spoken. Both scene-2 clips append to the same expected
        // lists, so those lines get two expected captions each.
        for (int i = 0; i < int(std::size(kScript)); ++i) {
            if (qstrcmp(kScript[i].scene, clip.scene) != 0)
                continue;
            const char* text = kScript[i].spoken ? kScript[i].spoken : kScript[i].dialogue;
            // The expected caption keeps clip-relative times; checkDay adds the clip shift itself.
            day.expected[day.lines[i].id].append(say(u(text), 3));
            if (i == kImprovisedAfter)
                day.improvisedCaption = say(u(kImprovisedText), 3).id;
        }
        say(u("Danke, aus!"), 1);
        day.perClip.insert(u(clip.name), own);
        // Copying each caption by value lets the shifted copy go to day.captions while own stays
        // clip-relative.
        for (Caption c : own) {
            c.startTime += offset;
            c.endTime += offset;
            day.captions.append(c);
        }
        // perClip keeps the clip-relative times; expected captions are compared by id.
    }
    return day;
}

// This uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
// returning void.
QString fixture()
{
    QFile file(QStringLiteral(KESTRUNE_FIXTURES_DIR "/matching/autosequence_day.fcpxml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Results must come back in line order, each carrying its line's id. Each match is compared with
// the expected caption at the same index, after shifting that caption by its clip's offset.
void checkDay(const Day& day, const QList<MatchResult>& results, qint64 shiftOf(const QString& clip))
{
    ASSERT_EQ(results.size(), day.lines.size());
    for (int i = 0; i < day.lines.size(); ++i) {
        const MatchResult& r = results[i];
        EXPECT_EQ(r.keywordId, day.lines[i].id);
        for (const CaptionMatch& m : r.matches)
            EXPECT_FALSE(m.caption.text.contains(u(kImprovisedText))) << "line " << i << " took the improvised line";
        const QList<Caption> expected = day.expected.value(day.lines[i].id);
        ASSERT_EQ(r.matches.size(), expected.size()) << "line " << i << ": " << qPrintable(day.lines[i].dialogue);
        for (int m = 0; m < expected.size(); ++m) {
            const Caption& placed = r.matches[m].caption;
            // A caption without a clip name is looked up as an empty name, which both callers map
            // to a shift of 0.
            const qint64 shift = shiftOf(placed.clipName.value_or(QString()));
            EXPECT_EQ(placed.startTime, expected[m].startTime + shift) << "line " << i;
            // The end is only a lower bound, since a placed caption may reach further than the
            // expected one; its text must still contain the expected text.
            EXPECT_GE(placed.endTime, expected[m].endTime + shift) << "line " << i;
            EXPECT_TRUE(placed.text.contains(expected[m].text)) << "line " << i;
        }
    }
}

}

// The parameter becomes QXR_USE_DP for one test and is removed afterwards, so later tests see no
// value. The instantiation names "1" DP and "0" SlidingWindow.
class CaptionMatcherEndToEndTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { qputenv("QXR_USE_DP", GetParam()); }
    void TearDown() override { qunsetenv("QXR_USE_DP"); }
};

TEST_P(CaptionMatcherEndToEndTest, AutosequenceDay)
{
    const Day day = buildDay();
    CaptionMatcher& matcher = CaptionMatcher::shared();
    matcher.setAutoSequenceXML(fixture());
    const auto results = matcher.match(day.lines, day.captions, 0.4, MatchingMode::perClip, false, false, false);
    // Captions were built on the autosequence timeline: compare with the clip's offset added.
    checkDay(day, results, [](const QString& clip) -> qint64 {
        for (const auto& c : kClips) {
            if (u(c.name) == clip)
                return c.offsetSeconds * 24;
        }
        return 0;
    });
    // The repeated take gives scene 2 two matches.
    EXPECT_EQ(results[5].note, u("Gefunden in 2 Takes"));
    // There is one diagnostic record per clip in kClips, and none has unmatched lines, since the
    // improvised caption belongs to no line.
    ASSERT_EQ(matcher.lastDiagnostics().size(), 4);
    for (const auto& d : matcher.lastDiagnostics())
        EXPECT_TRUE(d.unmatchedKeywords.isEmpty()) << qPrintable(d.clipName);
    // Three is the number of crew captions in the first clip.
    EXPECT_EQ(matcher.lastDiagnostics()[0].nonDialogueFiltered, 3);
    // Clip 3-1-1 holds three crew captions, five script lines and the improvised caption.
    EXPECT_EQ(matcher.lastDiagnostics()[3].totalCaptionsAssigned, 3 + 5 + 1);
}

// Here each clip takes its captions in clip-relative time plus its own offset of i*100000, so the
// expected shift is that offset.
TEST_P(CaptionMatcherEndToEndTest, EventDirectDay)
{
    const Day day = buildDay();
    QList<SyncClipData> clips;
    for (int i = 0; i < int(std::size(kClips)); ++i) {
        SyncClipData clip;
        clip.clipName = u(kClips[i].name);
        clip.sceneNumber = u(kClips[i].scene);
        clip.clipOffset = i * 100000;
        // Sixty seconds is 1440 units, which is past the latest caption; that caption ends at 744
        // in clip 3-1-1, after the improvised line.
        clip.clipDuration = 60 * 24;
        clips.append(clip);
    }
    const auto results = CaptionMatcher::shared().matchWithClips(day.lines, clips, day.perClip, 0.4, false, u("de"));
    checkDay(day, results, [](const QString& clip) -> qint64 {
        for (int i = 0; i < int(std::size(kClips)); ++i) {
            if (u(kClips[i].name) == clip)
                return i * 100000;
        }
        return 0;
    });
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CaptionMatcherEndToEndTest, ::testing::Values("0", "1"),
                         [](const auto& info) { return std::string(info.param[0] == '1' ? "DP" : "SlidingWindow"); });
