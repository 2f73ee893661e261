/*
 * Exports dialogue keywords onto the matching clips of a source event, from editor edits keyed by
 * autosequence clip name, and builds such edits from caption match results. The autosequence fixes
 * where each take sits and which clips are stacked inside a take; the source event holds the clips
 * that receive the keywords. Results report keyword and clip counts along with the new XML. A
 * KeywordExportError with a message is thrown when there is nothing to export.
 */
#include "export/KeywordExporter.h"

#include <gtest/gtest.h>

namespace {

// An autosequence of two takes at 24 fps: A012_C003 (with a second camera stacked inside it)
// from 0 s, and B001 from 10 s.
const QString kAutosequence = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <format id="r1" frameDuration="1/24s" width="1920" height="1080"/>
    </resources>
    <library>
        <event name="Kestrune Pro">
            <project name="Day ✅">
                <sequence format="r1" duration="20s" tcStart="0s">
                    <spine>
                        <sync-clip name="A012_C003" offset="0s" start="100s" duration="10s">
                            <asset-clip name="A012_C003 Cam B" ref="r2" offset="100s" start="200s" duration="10s"/>
                        </sync-clip>
                        <sync-clip name="B001" offset="10s" start="50s" duration="10s"/>
                    </spine>
                </sequence>
            </project>
        </event>
    </library>
</fcpxml>
)");

// The source event holds the take's own clip, its second camera, and a Conform clip whose name
// only begins with the take's name; all three refer to one asset.
const QString kSource = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <format id="r1" frameDuration="1/24s" width="1920" height="1080"/>
        <asset id="r2" name="m" start="0s" duration="1000s" hasVideo="1" format="r1"/>
    </resources>
    <library>
        <event name="Day">
            <asset-clip name="A012_C003" ref="r2" offset="0s" start="100s" duration="10s"/>
            <asset-clip name="A012_C003 Cam B" ref="r2" offset="0s" start="200s" duration="10s"/>
            <asset-clip name="A012_C003_Conform" ref="r2" offset="0s" start="100s" duration="10s"/>
        </event>
    </library>
</fcpxml>
)");

// Action cuts are off in every export below unless a test builds its own options.
KeywordExporter::Options options()
{
    KeywordExporter::Options o;
    o.includeActionCut = false;
    return o;
}

// Lists each item of the first event with the start, in seconds, of each keyword on it; every item
// is assumed to have a name.
QList<std::pair<QString, double>> keywordStarts(const QString& xml)
{
    QList<std::pair<QString, double>> result;
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
    for (const FCPXMLElement& item : document.library().events().front().items()) {
        for (const FCPXMLElement& keyword : item.keywords())
            result.append({*item.name(), keyword.start()->toSeconds()});
    }
    return result;
}

}   // namespace

TEST(KeywordExporterAutosequenceTest, WritesByExactNameIncludingStackedClips)
{
    DialogueKeyword line;
    line.number = 2;
    line.character = QStringLiteral("B");
    const TimelineEditsMap edits = {
        {QStringLiteral("A012_C003"), ClipTimelineEdits({EditorKeyword(line, 1, 2, ConfidenceLevel::high)})}};
    const auto result = KeywordExporter::exportKeywordsToEvent(kSource, kAutosequence, edits, {{line.id, line}},
                                                               options(), 24, std::nullopt);
    EXPECT_EQ(result.keywordCount, 1);   // the stacked camera is not counted again
    EXPECT_EQ(result.clipCount, 2);
    // A keyword 1–2 s into the take lands 1 s into each clip, measured from that clip's own start:
    // 100 + 1 = 101 on A012_C003 and 200 + 1 = 201 on the stacked camera. The Conform clip gets
    // none, because names must match exactly.
    EXPECT_EQ(keywordStarts(result.xml),
              (QList<std::pair<QString, double>> {{QStringLiteral("A012_C003"), 101}, {QStringLiteral("A012_C003 Cam B"), 201}}));
    // A second run with the same input gives identical XML.
    EXPECT_EQ(KeywordExporter::exportKeywordsToEvent(kSource, kAutosequence, edits, {{line.id, line}}, options(), 24,
                                                     std::nullopt).xml,
              result.xml);
}

TEST(KeywordExporterAutosequenceTest, RefusesWhenNothingIsExported)
{
    const TimelineEditsMap edits = {{QStringLiteral("A012_C003"), ClipTimelineEdits({EditorKeyword(QUuid(), 1, 2, ConfidenceLevel::high)})}};
    // Returns the KeywordExportError message, or an empty string if the export does not throw.
    const auto message = [&](const QString& source, const QString& autosequence, const std::optional<QSet<QString>>& scope) {
        try {
            KeywordExporter::exportKeywordsToEvent(source, autosequence, edits, {}, options(), 24, scope);
        } catch (const KeywordExportError& error) {
            return error.message();
        }
        return QString();
    };
    // An empty scope, or a scope naming only a take without edits, gives the selected-groups
    // message; with no scope, the message has no suffix.
    EXPECT_EQ(message(kSource, kAutosequence, QSet<QString> {}), QStringLiteral("No keywords to export in the selected clip groups"));
    EXPECT_EQ(message(QStringLiteral("garbage"), QStringLiteral("<fcpxml/>"), std::nullopt), QStringLiteral("No keywords to export"));
    EXPECT_EQ(message(kSource, kAutosequence, QSet<QString> {QStringLiteral("B001")}),
              QStringLiteral("No keywords to export in the selected clip groups"));
    // Only reject ratings: written, counted as no keyword, not an error.
    KeywordExporter::Options rejectsOnly;
    rejectsOnly.includeZusatztitel = false;
    rejectsOnly.includeActionCut = false;
    rejectsOnly.includeRejectedOutsideActionCut = true;
    // No keywords and no titles, only 2.0 and 8.0 as the last two arguments; with the reject
    // option on, these give two reject ratings in the XML.
    const TimelineEditsMap triggered = {{QStringLiteral("B001"), ClipTimelineEdits({}, {}, {}, 2.0, 8.0)}};
    // Renaming the Conform clip to B001 gives the source a clip for that take.
    const QString source = QString(kSource).replace(QStringLiteral("A012_C003_Conform"), QStringLiteral("B001"));
    const auto result = KeywordExporter::exportKeywordsToEvent(source, kAutosequence, triggered, {}, rejectsOnly, 24,
                                                               std::nullopt);
    EXPECT_EQ(result.keywordCount, 0);
    EXPECT_EQ(result.clipCount, 1);
    EXPECT_EQ(result.xml.count(QStringLiteral("value=\"reject\"")), 2);
}

TEST(KeywordExporterAutosequenceTest, EditsFromMatchResults)
{
    // Builds a match holding one caption on a named clip, with whole-number start and end and a
    // similarity score.
    const auto match = [](const QString& clip, qint64 start, qint64 end, double similarity) {
        CaptionMatch m;
        m.caption.clipName = clip;
        m.caption.startTime = start;
        m.caption.endTime = end;
        m.similarity = similarity;
        return m;
    };
    const QUuid one = QUuid::createUuid(), two = QUuid::createUuid(), three = QUuid::createUuid();
    MatchResult first;
    first.keywordId = one;
    first.matches = {match(QStringLiteral("B001"), 230, 260, 0.8)};   // 10 frames before the clip's offset
    MatchResult second;
    second.keywordId = two;
    second.matches = {match(QStringLiteral("B001"), 288, 300, 0.5), match(QStringLiteral("elsewhere"), 0, 10, 1)};
    MatchResult third;
    third.keywordId = three;
    third.matches = {match(QStringLiteral("B001"), 288, 290, 0.49)};
    // 230 / 24 is about 9.58 s, before B001's 10 s offset, so the first block starts at 0; 288 /
    // 24 = 12 s, so the later blocks start 2 s in. The match on "elsewhere", a name not in the
    // autosequence, yields no entry.
    const TimelineEditsMap edits =
        KeywordExporter::timelineEditsFromMatchResults({first, second, third}, kAutosequence, 24);
    ASSERT_EQ(edits.keys(), QStringList {QStringLiteral("B001")});
    const QList<EditorKeyword>& blocks = edits[QStringLiteral("B001")].keywords;
    // There is one block per result, in order of start. Similarity 0.8 gives high, 0.5 gives
    // medium and 0.49 gives low, so exactly 0.5 sits on the medium side.
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].keywordId, one);
    EXPECT_DOUBLE_EQ(blocks[0].startSeconds, 0);
    EXPECT_DOUBLE_EQ(blocks[0].endSeconds, 2);   // chained to the next start
    EXPECT_EQ(blocks[0].confidence, ConfidenceLevel::high);
    // Two lines on one start share the span up to the clip end (10 s after the start at most).
    EXPECT_EQ(blocks[1].confidence, ConfidenceLevel::medium);
    EXPECT_EQ(blocks[2].confidence, ConfidenceLevel::low);
    EXPECT_DOUBLE_EQ(blocks[1].startSeconds, 2);
    EXPECT_DOUBLE_EQ(blocks[1].endSeconds, blocks[2].startSeconds);
    EXPECT_DOUBLE_EQ(blocks[2].endSeconds, 10);
    EXPECT_FALSE(edits[QStringLiteral("B001")].userEdited);
    // With 0 in place of 24, no edits are produced.
    EXPECT_TRUE(KeywordExporter::timelineEditsFromMatchResults({first}, kAutosequence, 0).isEmpty());
}
