/*
 * Checks how buildEntries turns one clip's timeline edits into keyword and reject-rating entries,
 * on a 10 s clip at 24 fps that starts at zero unless a test says otherwise. A Clip value gathers
 * the edits and switches, and the two build helpers pass them in a fixed order, so each test
 * states only what it changes. ranges then picks out the start and length of one kind of entry,
 * optionally of one value. Further tests cover the frame-duration table, dialogue keyword text
 * under different settings, and whether the title parity harness restores the settings it changes.
 */
#include "export/KeywordExporter.h"
#include "selfchecks/export/AdditionalTitleExportParityTests.h"
#include "selfchecks/PinnedSettings.h"

#include <gtest/gtest.h>

namespace {

// In seconds and compared exactly; the expected values are all whole frames at 24 fps.
struct Range {
    double start;
    double length;
    friend bool operator==(const Range&, const Range&) = default;
};

// Lets gtest print ranges in failure messages.
std::ostream& operator<<(std::ostream& os, const Range& r)
{
    return os << "[" << r.start << " +" << r.length << "]";
}

// A null value matches any value, while an empty but non-null string would match only empty
// values. The result keeps the entries' order.
std::vector<Range> ranges(const QList<KWEntry>& entries, KWEntry::Kind kind, const QString& value = QString())
{
    std::vector<Range> result;
    for (const KWEntry& e : entries) {
        if (e.kind == kind && (value.isNull() || e.value == value))
            result.push_back({e.start.toSeconds(), e.duration.toSeconds()});
    }
    return result;
}

// The Action Cut keyword value starts with a space, and comparisons against it are exact.
const QString kCut = QStringLiteral(" Action Cut");

// crew ranges act as Discards, and in and out are the In and Out triggers in seconds. cut, rejects
// and titlesOn turn on the Action Cut zones, the reject ratings and the title keywords.
struct Clip {
    QList<EditorKeyword> keywords;
    QList<ZusatztitelBlockData> titles;
    QList<TimeRange> crew;
    std::optional<double> in;
    std::optional<double> out;
    int handleFrames = 0;
    bool cut = false;
    bool rejects = false;
    bool titlesOn = false;
};

QList<KWEntry> build(const Clip& clip, const KeywordStore& store = {})
{
    // Handles are handleFrames frames of 1/24 s each, the same on both sides.
    const ExactTime handle = ExactTime(1, 24) * clip.handleFrames;
    return KeywordExporter::buildEntries(ExactTime(), ExactTime(10), ClipTimelineEdits(clip.keywords, clip.titles, clip.crew, clip.in, clip.out),
                                         store, handle, handle, 24.0, clip.titlesOn, clip.cut, clip.rejects);
}

// The same with the fields in order, the rest left at their defaults.
QList<KWEntry> build(QList<EditorKeyword> keywords, QList<ZusatztitelBlockData> titles = {}, QList<TimeRange> crew = {},
                     std::optional<double> in = std::nullopt, std::optional<double> out = std::nullopt,
                     int handleFrames = 0, bool cut = false, bool rejects = false)
{
    // titlesOn cannot be set through this form and stays off.
    Clip clip;
    clip.keywords = keywords;
    clip.titles = titles;
    clip.crew = crew;
    clip.in = in;
    clip.out = out;
    clip.handleFrames = handleFrames;
    clip.cut = cut;
    clip.rejects = rejects;
    return build(clip);
}

EditorKeyword block(double start, double end, QUuid line = QUuid::createUuid())
{
    return EditorKeyword(line, start, end, ConfidenceLevel::high);
}

ZusatztitelBlockData title(const QString& label, double start, double end)
{
    ZusatztitelBlockData t;
    t.label = label;
    t.startSeconds = start;
    t.endSeconds = end;
    return t;
}

}   // namespace

// Rates near NTSC values map to exact 1001-based durations, and others round to the nearest whole
// rate. So 24.5 gives 1/25 and 0.5 gives 1 s, while 0.49 rounds to zero and is refused.
TEST(KeywordExporterEntriesTest, FrameDurationTable)
{
    const struct {
        double rate;
        std::optional<ExactTime> expected;
    } cases[] = {
        {23.976, ExactTime(1001, 24000)}, {23.98, ExactTime(1001, 24000)}, {24, ExactTime(1, 24)},
        {24.5, ExactTime(1, 25)},         {25, ExactTime(1, 25)},           {29.97, ExactTime(1001, 30000)},
        {30, ExactTime(1, 30)},           {47.952, ExactTime(1001, 48000)}, {59.94, ExactTime(1001, 60000)},
        {119.88, ExactTime(1001, 120000)}, {0.5, ExactTime(1, 1)},
        // Rates that give no usable frame are refused, never divided by.
        {0.49, std::nullopt}, {0, std::nullopt}, {-24, std::nullopt}, {std::nan(""), std::nullopt},
        {INFINITY, std::nullopt}, {0.01, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeywordExporter::exactFrameDuration(c.rate), c.expected) << c.rate;
    // requireFrameDuration turns a missing duration into a thrown KeywordExportError.
    EXPECT_THROW(KeywordExporter::requireFrameDuration(0.01), KeywordExportError);
}

TEST(KeywordExporterEntriesTest, ActionCutDiscardsHandlesAndRejectGaps)
{
    using K = KWEntry::Kind;
    const TimeRange discard34 {3, 4};
    // The clip-level examples: 10 s at 24 fps.
    EXPECT_EQ(ranges(build({}, {}, {discard34}, 2.0, 7.0, 0, false, true), K::rejectedRating),
              (std::vector<Range> {{0, 2}, {3, 1}, {7, 3}}));
    // With Action Cut on, the same edits give zones at 2 to 3 and 4 to 7 s, which is exactly what
    // the rejects leave uncovered.
    const auto withCut = build({}, {}, {discard34}, 2.0, 7.0, 0, true, true);
    EXPECT_EQ(ranges(withCut, K::keyword, kCut), (std::vector<Range> {{2, 1}, {4, 3}}));
    EXPECT_EQ(withCut.first().value, kCut);   // Action Cut before the rejects
    // With no triggers, blocks or Discards, the whole clip is rejected.
    EXPECT_EQ(ranges(build({}, {}, {}, {}, {}, 0, false, true), K::rejectedRating), (std::vector<Range> {{0, 10}}));
    // With only an In point, the zone runs to the clip end, 2 to 10 s, and only the lead-in is
    // rejected.
    const auto inOnly = build({}, {}, {}, 2.0, {}, 0, true, true);
    EXPECT_EQ(ranges(inOnly, K::keyword, kCut), (std::vector<Range> {{2, 8}}));
    EXPECT_EQ(ranges(inOnly, K::rejectedRating), (std::vector<Range> {{0, 2}}));
    // An In point a third of a frame in: the leading gap rounds to no frame.
    EXPECT_TRUE(build({}, {}, {}, 1.0 / 72.0, 10.0, 0, false, true).isEmpty());

    // Handles of 24 frames: the keyword and the zone widen, the gaps shrink, a Discard stays rejected.
    const auto handled = build({block(3, 4)}, {}, {}, 2.5, 8.5, 24, true, true);
    // Handles of 1 s a side widen block 3 to 4 into 2 to 5 s and the zone 2.5 to 8.5 into 1.5 to
    // 9.5 s, leaving rejects at 0 to 1.5 and 9.5 to 10 s.
    EXPECT_EQ(ranges(handled, K::keyword).front(), (Range {2, 3}));
    EXPECT_EQ(ranges(handled, K::keyword, kCut), (std::vector<Range> {{1.5, 8}}));
    EXPECT_EQ(ranges(handled, K::rejectedRating), (std::vector<Range> {{0, 1.5}, {9.5, 0.5}}));
    // A Discard at 6 to 7 s splits the widened zone into 1.5 to 6 and 7 to 9.5 s, and the handles
    // do not narrow it.
    const auto handledDiscard = build({block(3, 4)}, {}, {{6, 7}}, 2.5, 8.5, 24, true, true);
    EXPECT_EQ(ranges(handledDiscard, K::keyword, kCut), (std::vector<Range> {{1.5, 4.5}, {7, 2.5}}));
    EXPECT_EQ(ranges(handledDiscard, K::rejectedRating), (std::vector<Range> {{0, 1.5}, {6, 1}, {9.5, 0.5}}));

    // No triggers: the blocks are the zone; handles that make them touch merge them.
    EXPECT_EQ(ranges(build({block(1, 2), block(4, 5)}, {}, {}, {}, {}, 0, false, true), K::rejectedRating),
              (std::vector<Range> {{0, 1}, {2, 2}, {5, 5}}));
    // Blocks at 1 to 2 and 4 to 5 leave gaps at 0 to 1, 2 to 4 and 5 to 10. With 1 s handles the
    // blocks become 0 to 3 and 3 to 6, which merge into one zone from 0 to 6.
    EXPECT_EQ(ranges(build({block(1, 2), block(4, 5)}, {}, {}, {}, {}, 24, true, false), K::keyword, kCut),
              (std::vector<Range> {{0, 6}}));
    // With neither cut nor rejects on, triggers and Discards alone write nothing.
    EXPECT_TRUE(build({}, {}, {discard34}, 2.0, 7.0, 0, false, false).isEmpty());
}

// A block that starts past the clip's end, or ends before it starts, makes no Action Cut zone:
// nothing is written with a negative duration, and the reject ratings tile the clip once.
TEST(KeywordExporterEntriesTest, InvertedOrOutsideBlocksMakeNoZone)
{
    using K = KWEntry::Kind;
    // 12 to 10 is inverted and past the end, 11 to 12 lies past the end, and 6 to 5 is inverted.
    for (const EditorKeyword& odd : {block(12, 10), block(11, 12), block(6, 5)}) {
        SCOPED_TRACE(odd.startSeconds);
        const auto entries = build({block(1, 2), odd}, {}, {}, {}, {}, 0, true, true);
        for (const KWEntry& e : entries)
            EXPECT_FALSE(e.duration.isNegative()) << e.value.toStdString() << " at " << e.start.toSeconds();
        EXPECT_EQ(ranges(entries, K::keyword, kCut), (std::vector<Range> {{1, 1}}));
        EXPECT_EQ(ranges(entries, K::rejectedRating), (std::vector<Range> {{0, 1}, {2, 8}}));
    }
    // Triggers past the clip's end are taken at the end.
    const auto late = build({}, {}, {}, 4.0, 12.0, 0, true, true);
    // The Out at 12 s is taken as 10 s, so the zone is 4 to 10 s and only 0 to 4 s is rejected.
    EXPECT_EQ(ranges(late, K::keyword, kCut), (std::vector<Range> {{4, 6}}));
    EXPECT_EQ(ranges(late, K::rejectedRating), (std::vector<Range> {{0, 4}}));
    // With both triggers past the end, there is no zone at all.
    EXPECT_TRUE(ranges(build({}, {}, {}, 11.0, 12.0, 0, true, false), K::keyword, kCut).empty());
}

TEST(KeywordExporterEntriesTest, KeywordEdgesAndDiscards)
{
    using K = KWEntry::Kind;
    // A start handle larger than the block start stops at the clip start; an end handle stops at
    // the clip end; a block past the clip end has zero duration.
    EXPECT_EQ(ranges(build({block(0.5, 1)}, {}, {}, {}, {}, 24), K::keyword), (std::vector<Range> {{0, 2}}));
    // Block 9.5 to 9.8 with 1 s handles would end at 10.8 s and is cut to 10 s, giving start 8.5
    // and length 1.5. Block 11 to 12 keeps its start and gets zero length.
    EXPECT_EQ(ranges(build({block(9.5, 9.8)}, {}, {}, {}, {}, 24), K::keyword), (std::vector<Range> {{8.5, 1.5}}));
    EXPECT_EQ(ranges(build({block(11, 12)}), K::keyword), (std::vector<Range> {{11, 0}}));
    // Wholly inside a Discard (inclusive bounds) is skipped; sticking out by a frame is kept whole.
    EXPECT_TRUE(build({block(3, 4)}, {}, {{3, 4}}).isEmpty());
    EXPECT_EQ(ranges(build({block(3, 4.5)}, {}, {{3, 4}}), K::keyword), (std::vector<Range> {{3, 1.5}}));
    // A negative handle counts as none: no shortened or negative keyword is written.
    const ExactTime negative = ExactTime(-24, 24);
    const auto entries = KeywordExporter::buildEntries(ExactTime(), ExactTime(10), ClipTimelineEdits({block(3, 4)}), {},
                                                       negative, negative, 24.0, false, false, false);
    EXPECT_EQ(ranges(entries, K::keyword), (std::vector<Range> {{3, 1}}));
    // Lengths are rounded as a difference, positions on the exact NTSC grid.
    const auto ntsc = KeywordExporter::buildEntries(ExactTime(3600), ExactTime(60), ClipTimelineEdits({block(1.0, 2.0)}), {},
                                                    ExactTime(), ExactTime(), 23.976, false, false, false);
    // 1 s rounds to 24 frames of 1001/24000 s, so the start lands at 3601.001 s. The length is the
    // 48 rounded frames at 2 s minus the 24 at 1 s, which is also 24 frames.
    ASSERT_EQ(ntsc.size(), 1);
    EXPECT_EQ(ntsc[0].start, ExactTime(3600) + ExactTime(1001, 24000) * 24);
    EXPECT_EQ(ntsc[0].duration, ExactTime(1001, 24000) * 24);
}

TEST(KeywordExporterEntriesTest, TitlesAreClampedAndKeepOutOfDiscards)
{
    // Commas in title labels also follow the alternative-comma setting, which is on here.
    const PinnedSettings settings({{QStringLiteral("useAlternativeCommas"), QJsonValue(true)}});
    using K = KWEntry::Kind;
    Clip clip;
    clip.titlesOn = true;
    // late ends past the clip and is cut to 9 to 10 s, and beyond starts past it and is dropped.
    // early is cut to 0 to 0.5 s, and discarded lies wholly inside the Discard 4.5 to 6.5 s, so it
    // is skipped.
    clip.titles = {title(QStringLiteral("Hello, World"), 1, 2), title(QStringLiteral("late"), 9, 12),
                   title(QStringLiteral("beyond"), 10.5, 11), title(QStringLiteral("early"), -1, 0.5),
                   title(QStringLiteral("discarded"), 5, 6)};
    clip.crew = {{4.5, 6.5}};
    const auto entries = build(clip);
    QStringList values;
    for (const KWEntry& e : entries)
        values.append(e.value);
    // Entries keep the titles' given order, not their time order.
    EXPECT_EQ(values, (QStringList {QStringLiteral("Hello\u201A World"), QStringLiteral("late"), QStringLiteral("early")}));
    EXPECT_EQ(ranges(entries, K::keyword), (std::vector<Range> {{1, 1}, {9, 1}, {0, 0.5}}));
    // Titles off: none, even though they still shape the Action Cut zone.
    clip.titlesOn = false;
    clip.cut = true;
    clip.crew = {};
    clip.titles = {title(QStringLiteral("t"), 2, 3)};
    // With no value filter this catches every keyword, so the only one is the Action Cut zone the
    // title made at 2 to 3 s.
    EXPECT_EQ(ranges(build(clip), K::keyword), (std::vector<Range> {{2, 1}}));
}

TEST(KeywordExporterEntriesTest, DialogueTextFollowsTheSettings)
{
    DialogueKeyword line;
    line.number = 4;
    line.character = QStringLiteral("tilda marsh");
    line.dialogue = QStringLiteral("Yes, now.");
    DialogueKeyword suffixed = line;
    suffixed.id = QUuid::createUuid();
    suffixed.number = 12;
    suffixed.suffix = QStringLiteral("A");
    const KeywordStore store = {{line.id, line}, {suffixed.id, suffixed}};
    // A null setting, an unknown case name or a non-bool comma value falls back to upper-case
    // names and alternative commas, while asis with false keeps both as typed. The suffix follows
    // the padded number, as in 012A, and an unknown id gives the placeholder text.
    const struct {
        QJsonValue caseSetting;
        QJsonValue commas;
        QUuid id;
        QString expected;
    } cases[] = {
        {QJsonValue(), QJsonValue(), line.id, QStringLiteral("004 TILDA MARSH Yes\u201A now.")},
        {QStringLiteral("titlecase"), true, line.id, QStringLiteral("004 Tilda Marsh Yes\u201A now.")},
        {QStringLiteral("asis"), false, line.id, QStringLiteral("004 tilda marsh Yes, now.")},
        {QStringLiteral("shouting"), QStringLiteral("no"), line.id, QStringLiteral("004 TILDA MARSH Yes\u201A now.")},
        {QJsonValue(), QJsonValue(), suffixed.id, QStringLiteral("012A TILDA MARSH Yes\u201A now.")},
        {QJsonValue(), QJsonValue(), QUuid::createUuid(), QStringLiteral("? ? ")},
    };
    for (const auto& c : cases) {
        const PinnedSettings settings({{QStringLiteral("characterNameCase"), c.caseSetting},
                                       {QStringLiteral("useAlternativeCommas"), c.commas}});
        EXPECT_EQ(KeywordExporter::dialogueKeywordText(c.id, store), c.expected);
    }
}

TEST(KeywordExporterEntriesTest, TitleParityHarnessPassesAndRestoresSettings)
{
    // UserDefaults::shared keeps its values across tests, so the test sets one known value and
    // removes the other, then checks that the harness puts both back as it found them.
    UserDefaults::shared().set(QStringLiteral("characterNameCase"), QStringLiteral("asis"));
    UserDefaults::shared().remove(QStringLiteral("useAlternativeCommas"));
    EXPECT_TRUE(AdditionalTitleExportParityTests::runAll());
    EXPECT_EQ(UserDefaults::shared().string(QStringLiteral("characterNameCase")), QStringLiteral("asis"));
    EXPECT_FALSE(UserDefaults::shared().contains(QStringLiteral("useAlternativeCommas")));
    // Removing the key afterwards keeps the asis value from reaching later tests.
    UserDefaults::shared().remove(QStringLiteral("characterNameCase"));
}
