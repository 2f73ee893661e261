// JSON forms of the shared records: required and optional keys, what is written, and the exact
// decoding failures.
#include "model/CaptionMatch.h"
#include "model/ClipTimelineEdits.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/event/FCPXMLData.h"
#include "model/JsonCoding.h"
#include "model/MatchResult.h"
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"
#include "model/WorkflowPhase.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// A parse error is recorded as a non-fatal failure that prints the input, and the object from the
// document is still returned.
QJsonObject parseObject(const char* json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// Decodes and answers the failure text, or "" when decoding succeeded.
template <typename T>
QString decodeError(const QJsonObject& object)
{
    try {
        // Called only for its throw; any exception other than JsonDecodingError propagates and
        // fails the test.
        T::fromJson(object);
    } catch (const JsonDecodingError& e) {
        return e.description();
    }
    return QString();
}

// Sorted, so the expected key lists below can be written in alphabetical order.
QStringList keysOf(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

const char* kLineId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Holds only the keys that decoding requires; every optional key is left out, so each test can add
// or remove exactly one thing.
QJsonObject minimalLine()
{
    QJsonObject o;
    // Stored in lower case so the test can check that reading accepts it and writing produces the
    // upper-case form.
    o["id"] = QString::fromLatin1(kLineId).toLower();
    o["number"] = 3;
    o["suffix"] = "";
    o["character"] = "ANNA";
    o["dialogue"] = "Hello";
    o["isSelected"] = true;
    return o;
}

} // namespace

TEST(DialogueKeywordJsonTest, MinimalLineReadsDefaultsAndWritesIsManuallyAdded)
{
    const DialogueKeyword line = DialogueKeyword::fromJson(minimalLine());
    EXPECT_EQ(line.id, QUuid(QString::fromLatin1(kLineId)));
    EXPECT_FALSE(line.isManuallyAdded);
    EXPECT_FALSE(line.sceneNumber);
    EXPECT_FALSE(line.provenance);
    EXPECT_FALSE(line.numberOverride);
    EXPECT_EQ(line.suffix, "");

    const QJsonObject written = line.toJson();
    // isManuallyAdded is written even though the input lacked it, while the unset optionals are
    // not.
    EXPECT_EQ(keysOf(written),
              QStringList({"character", "dialogue", "id", "isManuallyAdded", "isSelected", "number", "suffix"}));
    EXPECT_EQ(written["id"].toString(), QString::fromLatin1(kLineId)); // upper case
    EXPECT_EQ(written["isManuallyAdded"], QJsonValue(false));
    EXPECT_EQ(written["suffix"], QJsonValue(""));
}

TEST(DialogueKeywordJsonTest, FullLineRoundTrips)
{
    DialogueKeyword line;
    line.number = 12;
    line.suffix = "A";
    line.character = "BEN";
    line.dialogue = "Hi";
    line.sceneNumber = "5,6";
    line.isSelected = false;
    line.isManuallyAdded = true;
    line.numberOverride = 40;
    // The anchor has no scene and index 4, and the absorbed list is empty.
    line.provenance = ScriptProvenance::script({ScriptAnchor{std::nullopt, 4}, "BEN", "Hi", {}});
    const QJsonObject json = line.toJson();
    EXPECT_EQ(DialogueKeyword::fromJson(json), line);
    // An anchor without scene is written without the key.
    EXPECT_FALSE(json["provenance"]["script"]["_0"]["anchor"].toObject().contains("scene"));
    // An empty absorbed list is written as an empty array rather than left out.
    EXPECT_EQ(json["provenance"]["script"]["_0"]["absorbed"], QJsonValue(QJsonArray()));

    line.provenance = ScriptProvenance::authored();
    // The authored case is an object with the single key "authored" holding an empty object.
    EXPECT_EQ(line.toJson()["provenance"].toObject(), parseObject(R"({"authored":{}})"));
    EXPECT_EQ(DialogueKeyword::fromJson(line.toJson()), line);
}

TEST(DialogueKeywordJsonTest, DecodingFailures)
{
    // Each case edits a fresh minimal line; an empty error string means decoding must succeed.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        QString error; // "" = decodes
    };
    // Shared by the provenance cases with zero keys and with two keys.
    const QString keyCount = "Invalid number of keys found, expected one.";
    const QList<Case> cases = {
        {"missing suffix", [](QJsonObject& o) { o.remove("suffix"); }, "No value associated with key \"suffix\"."},
        {"missing id", [](QJsonObject& o) { o.remove("id"); }, "No value associated with key \"id\"."},
        {"string number", [](QJsonObject& o) { o["number"] = "3"; },
         "Expected to decode Int64 but found a string instead."},
        {"fractional number", [](QJsonObject& o) { o["number"] = 3.5; },
         "Parsed JSON number <3.5> does not fit in Int64."},
        {"bad uuid", [](QJsonObject& o) { o["id"] = "nope"; }, "Attempted to decode UUID from invalid UUID string."},
        {"null optionals", [](QJsonObject& o) {
             // Null reads as absent for each optional key, including isManuallyAdded, which then
             // defaults to false.
             o["sceneNumber"] = QJsonValue::Null;
             o["provenance"] = QJsonValue::Null;
             o["numberOverride"] = QJsonValue::Null;
             o["isManuallyAdded"] = QJsonValue::Null;
         }, ""},
        {"unknown key", [](QJsonObject& o) { o["extra"] = 1; }, ""},
        {"both provenance keys", [](QJsonObject& o) { o["provenance"] = parseObject(R"({"authored":{},"script":{}})"); },
         keyCount},
        {"empty provenance", [](QJsonObject& o) { o["provenance"] = QJsonObject(); }, keyCount},
        {"authored with extra key", [](QJsonObject& o) { o["provenance"] = parseObject(R"({"authored":{},"x":1})"); }, ""},
        {"script without _0", [](QJsonObject& o) { o["provenance"] = parseObject(R"({"script":{}})"); },
         "No value associated with key \"_0\"."},
        {"origin without absorbed", [](QJsonObject& o) {
             // A script origin with anchor, character and dialogue but no absorbed key is
             // rejected.
             o["provenance"] = parseObject(R"({"script":{"_0":{"anchor":{"index":0},"character":"A","dialogue":"b"}}})");
         }, "No value associated with key \"absorbed\"."},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the edits from accumulating.
        QJsonObject o = minimalLine();
        c.edit(o);
        EXPECT_EQ(decodeError<DialogueKeyword>(o), c.error) << c.name;
    }

    // Repeats the two-key case to check the error's kind and its coding path, which the
    // description text does not show.
    QJsonObject both = minimalLine();
    both["provenance"] = parseObject(R"({"authored":{},"script":{}})");
    try {
        DialogueKeyword::fromJson(both);
        // Reached only if decoding did not throw.
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.codingPath(), "provenance");
    }
}

TEST(DialogueKeywordTest, DisplayAndEquality)
{
    DialogueKeyword line;
    line.number = 3;
    line.character = "ANNA";
    line.dialogue = "Hello";
    // The number is zero-padded to three digits and joined to the character and dialogue with
    // single spaces; an empty character therefore leaves two spaces.
    EXPECT_EQ(line.displayText(), "003 ANNA Hello");
    line.character = "";
    EXPECT_EQ(line.displayText(), "003  Hello");
    line.numberOverride = 40;
    // numberOverride does not change displayNumber: number 3 still gives "003".
    EXPECT_EQ(line.displayNumber(), "003");
    line.number = -5;
    // The three-digit width includes the sign, so -5 gives "-05".
    EXPECT_EQ(line.displayNumber(), "-05");
    EXPECT_FALSE(line.isAuthored());
    line.provenance = ScriptProvenance::authored();
    EXPECT_TRUE(line.isAuthored());
    // Authored provenance carries no script origin.
    EXPECT_FALSE(line.scriptOrigin());

    DialogueKeyword copy = line;
    copy.isSelected = !line.isSelected;
    // Equality compares isSelected and id as well as the text fields.
    EXPECT_NE(copy, line);
    copy = line;
    copy.id = QUuid::createUuid();
    EXPECT_NE(copy, line);
}

TEST(CaptionJsonTest, TimecodesAndForms)
{
    struct Case {
        qint64 frames;
        double fps;
        const char* expected;
    };
    // 86400 frames at 24 fps is 3600 s, one hour. 23.976 counts as 24 frames per second, so 47
    // frames is 1 s and 23 frames. 2160000 frames is 90000 s and hours do not wrap at 24. -1 shows
    // up in the frame field, and an fps of 0 gives all zeros.
    for (const Case& c : {Case{0, 24, "00:00:00:00"}, Case{86400, 24, "01:00:00:00"}, Case{86423, 24, "01:00:00:23"},
                          Case{24, 23.976, "00:00:01:00"}, Case{47, 23.976, "00:00:01:23"},
                          Case{2160000, 24, "25:00:00:00"}, Case{-1, 24, "00:00:00:-1"}, Case{10, 0, "00:00:00:00"}})
        EXPECT_EQ(Caption::formatTimecode(c.frames, c.fps), c.expected) << c.frames << " @ " << c.fps;

    Caption caption;
    caption.startTime = 90;
    caption.endTime = 130;
    // Start 90 comes out as 3 s and 18 frames, since 3 × 24 + 18 = 90.
    EXPECT_EQ(caption.timecodeString(), "00:00:03:18");
    // End minus start: 130 − 90 = 40.
    EXPECT_EQ(caption.duration(), 40);
    // An unset clipName is not written, and the record still round-trips once it is set.
    EXPECT_EQ(keysOf(caption.toJson()), QStringList({"endTime", "id", "startTime", "text"}));
    EXPECT_EQ(Caption::fromJson(caption.toJson()), caption);
    caption.clipName = "A001";
    EXPECT_EQ(Caption::fromJson(caption.toJson()), caption);

    Caption other = caption;
    other.id = QUuid::createUuid();
    EXPECT_NE(other, caption);
}

TEST(MatchResultJsonTest, InitialisersAndForms)
{
    const auto match = [](qint64 start, double similarity) {
        CaptionMatch m;
        m.caption.startTime = start;
        m.similarity = similarity;
        return m;
    };
    const QUuid keyword = QUuid::createUuid();
    // The list constructor reorders the matches to starts 100, 200, 300, which here is also
    // descending similarity 0.9, 0.5, 0.2, and takes 0.9 as the best similarity.
    MatchResult result(QUuid::createUuid(), keyword, {match(300, 0.2), match(100, 0.9), match(200, 0.5)},
                       MatchStatus::closeMatch);
    QList<qint64> starts;
    for (const auto& m : result.matches)
        starts << m.caption.startTime;
    EXPECT_EQ(starts, QList<qint64>({100, 200, 300}));
    EXPECT_DOUBLE_EQ(result.bestSimilarity, 0.9);
    EXPECT_EQ(result.caption()->startTime, 100);
    // An empty list gives a best similarity of 0.
    EXPECT_EQ(MatchResult(QUuid::createUuid(), keyword, QList<CaptionMatch>(), MatchStatus::noMatch).bestSimilarity, 0);

    // The single-caption constructor with no caption leaves matches empty and keeps the note.
    const MatchResult single(QUuid::createUuid(), keyword, std::optional<Caption>(), 0, MatchStatus::noMatch,
                             QStringLiteral("nothing"));
    EXPECT_TRUE(single.matches.isEmpty());
    EXPECT_EQ(single.bestSimilarity, 0);
    EXPECT_EQ(single.note, std::optional<QString>("nothing"));

    // Read as stored: no re-sort, no recomputed best similarity.
    QJsonObject json = result.toJson();
    const QJsonArray sorted = json["matches"].toArray();
    json["matches"] = QJsonArray({sorted[2], sorted[1], sorted[0]});
    json["bestSimilarity"] = 0.1;
    // An unset note is not written.
    EXPECT_FALSE(json.contains("note"));
    const MatchResult read = MatchResult::fromJson(json);
    EXPECT_EQ(read.matches.first().caption.startTime, 300);
    EXPECT_EQ(read.bestSimilarity, 0.1);
    EXPECT_FALSE(read.note);
    // Re-encoding reproduces the edited object exactly, so nothing was normalised on the way in.
    EXPECT_EQ(read.toJson(), json);

    // Raw values are case-sensitive: "close match" is rejected where "Close Match" is valid.
    json["matchStatus"] = "close match";
    EXPECT_EQ(decodeError<MatchResult>(json), "Cannot initialize MatchStatus from invalid String value close match");

    // A stored match without "segment" reads 0 and is written with it.
    QJsonObject m = match(5, 0.5).toJson();
    // A stored match without "segment" reads as 0 and is then written back with the key.
    m.remove("segment");
    const CaptionMatch readMatch = CaptionMatch::fromJson(m);
    EXPECT_EQ(readMatch.segment, 0);
    EXPECT_EQ(readMatch.toJson()["segment"], QJsonValue(0));

    DialogueKeyword a, b;
    b.id = a.id;
    const MatchResult byLine(QUuid::createUuid(), a, QList<CaptionMatch>(), MatchStatus::noMatch);
    EXPECT_EQ(byLine.keyword(QList<DialogueKeyword>{DialogueKeyword(), a, b})->id, a.id);
    EXPECT_FALSE(byLine.keyword(QList<DialogueKeyword>{DialogueKeyword()}));

    QStringList raw;
    // allCases yields the statuses in this order, with these exact raw strings.
    for (MatchStatus s : MatchStatusRaw::allCases())
        raw << MatchStatusRaw::rawValue(s);
    EXPECT_EQ(raw, QStringList({"Exact Match", "Close Match", "Minor Difference", "Major Difference", "No Match",
                                "Non-Dialogue", "LLM Filled"}));
}

TEST(TranscriptionSegmentJsonTest, Forms)
{
    TranscriptionSegment segment;
    segment.text = "Hello";
    segment.startTime = 1.5;
    segment.endTime = 2.25;
    segment.confidence = 0.8;
    const QJsonObject bare = segment.toJson();
    // Without speakerId or words, neither key is written and both read back as absent.
    EXPECT_EQ(keysOf(bare), QStringList({"confidence", "endTime", "id", "startTime", "text"}));
    const TranscriptionSegment back = TranscriptionSegment::fromJson(bare);
    EXPECT_FALSE(back.speakerId);
    EXPECT_FALSE(back.words);

    // An empty words list is written as an empty array, so it stays distinct from absent.
    segment.words = QList<TranscriptionWord>();
    EXPECT_EQ(segment.toJson()["words"], QJsonValue(QJsonArray()));

    QJsonObject nullSpeaker = bare;
    nullSpeaker["speakerId"] = QJsonValue::Null;
    EXPECT_FALSE(TranscriptionSegment::fromJson(nullSpeaker).speakerId);

    QJsonObject noConfidence = bare;
    noConfidence.remove("confidence");
    EXPECT_EQ(decodeError<TranscriptionSegment>(noConfidence), "No value associated with key \"confidence\".");

    const QJsonObject word = parseObject(R"({"text":"hi","startTime":0,"endTime":1,"confidence":0.5,"probability":0.9})");
    // The unknown "probability" key is ignored on read and not written back.
    EXPECT_EQ(keysOf(TranscriptionWord::fromJson(word).toJson()), QStringList({"confidence", "endTime", "startTime", "text"}));

    // A bad word fails the whole array.
    const auto result = JsonCoding::decodeDocumentList<TranscriptionSegment>(
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"a","startTime":0,"endTime":1,"confidence":1,
            "words":[{"text":"a","startTime":0,"endTime":1}]}])");
    // The word lacks "confidence", so the whole list fails, and the error names the path down to
    // the bad element.
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains("[0].words[0]")) << result.error.toStdString();
}

TEST(TranscriptionChoicesTest, RawValuesAndNames)
{
    EXPECT_EQ(TranscriptionModelVersions::fromRawValue("v3"), TranscriptionModelVersion::v3);
    // Raw values are case-sensitive, and an unknown value yields an empty optional.
    EXPECT_FALSE(TranscriptionModelVersions::fromRawValue("V3"));
    EXPECT_FALSE(TranscriptionModelVersions::fromRawValue("parakeet"));
    EXPECT_EQ(TranscriptionModelVersions::displayName(TranscriptionModelVersion::speechAnalyzer),
              "Apple Speech Pro (Recommended)");
    EXPECT_EQ(TranscriptionModelVersions::displayName(TranscriptionModelVersion::v2), "Parakeet v2 (English)");
    EXPECT_EQ(SegmentationModes::fromRawValue("speaker"), SegmentationMode::speaker);
    EXPECT_FALSE(SegmentationModes::fromRawValue("Sentence"));

    EXPECT_EQ(WorkflowPhases::fromRawValue(4), WorkflowPhase::keywords);
    // Only 4 of these raw integers is valid; 5 and -1 are out of range.
    EXPECT_FALSE(WorkflowPhases::fromRawValue(5));
    EXPECT_FALSE(WorkflowPhases::fromRawValue(-1));
    EXPECT_EQ(WorkflowPhases::title(WorkflowPhase::autoSequence), "1. Transcribe");
    EXPECT_EQ(WorkflowPhases::icon(WorkflowPhase::matchCaptions), "arrow.left.arrow.right");
}

TEST(FCPXMLDataJsonTest, EveryKeyRequired)
{
    FCPXMLData data;
    data.projectName = "Auto Sequence with Transcription";
    data.frameRate = 25;
    data.startTimecode = "01:00:00:00";
    const QJsonObject json = data.toJson();
    // Empty lists are still written as empty arrays, because every key is required on read.
    EXPECT_EQ(json["clips"], QJsonValue(QJsonArray()));
    EXPECT_EQ(json["captions"], QJsonValue(QJsonArray()));
    EXPECT_EQ(FCPXMLData::fromJson(json), data);

    FCPMarker marker;
    marker.markerType = MarkerType::todo;
    QJsonObject m = marker.toJson();
    // The marker type is written by its raw string "To Do", and an empty note is still written.
    EXPECT_EQ(m["markerType"], QJsonValue("To Do"));
    EXPECT_EQ(m["note"], QJsonValue(""));
    EXPECT_EQ(FCPMarker::fromJson(m), marker);
    m["markerType"] = "todo";
    EXPECT_EQ(decodeError<FCPMarker>(m), "Cannot initialize MarkerType from invalid String value todo");
    m = marker.toJson();
    m.remove("note");
    EXPECT_EQ(decodeError<FCPMarker>(m), "No value associated with key \"note\".");

    FCPClip clip;
    clip.keywords = QStringList({"a", "b"});
    clip.markers = {marker};
    EXPECT_EQ(FCPClip::fromJson(clip.toJson()), clip);
}

TEST(ClipTimelineEditsJsonTest, Forms)
{
    DialogueKeyword line;
    // The block keeps only the line's id; the line itself is not written under "keyword".
    EditorKeyword block(line, 1.0, 2.5, ConfidenceLevel::high, true, false);
    EXPECT_EQ(block.keywordId, line.id);
    EXPECT_EQ(EditorKeyword::fromJson(block.toJson()), block);
    EXPECT_FALSE(block.toJson().contains("keyword"));

    // Defaults and the legacy embedded line.
    QJsonObject legacy;
    legacy["id"] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    legacy["startSeconds"] = 1;
    legacy["endSeconds"] = 2;
    legacy["keyword"] = line.toJson();
    // With an embedded line, keywordId is taken from that line's id. Missing confidence defaults
    // to medium, and both flags default to false.
    const EditorKeyword fromLegacy = EditorKeyword::fromJson(legacy);
    EXPECT_EQ(fromLegacy.keywordId, line.id);
    EXPECT_EQ(fromLegacy.confidence, ConfidenceLevel::medium);
    EXPECT_FALSE(fromLegacy.isUserCorrected);
    EXPECT_FALSE(fromLegacy.filledGapFromSuccessor);
    legacy.remove("keyword");
    // Without an embedded line, a fresh non-null id is generated, so it cannot equal the line's
    // id.
    const EditorKeyword orphan = EditorKeyword::fromJson(legacy);
    EXPECT_FALSE(orphan.keywordId.isNull());
    EXPECT_NE(orphan.keywordId, line.id);
    // Confidence raw values are case-sensitive as well.
    legacy["confidence"] = "HIGH";
    EXPECT_EQ(decodeError<EditorKeyword>(legacy), "Cannot initialize ConfidenceLevel from invalid String value HIGH");

    ClipTimelineEdits edits({block});
    const QJsonObject json = edits.toJson();
    // With triggerStart, triggerEnd and userEdited unset, only the three list keys are written.
    EXPECT_EQ(keysOf(json), QStringList({"crewTalk", "keywords", "zusatztitel"}));
    const ClipTimelineEdits back = ClipTimelineEdits::fromJson(json);
    EXPECT_EQ(back, edits);
    EXPECT_FALSE(back.triggerStart);
    EXPECT_FALSE(back.userEdited);

    edits.zusatztitel = {ZusatztitelBlockData{QUuid::createUuid(), "Title", 0.5, 1.5}};
    edits.crewTalk = {TimeRange{3, 4}};
    edits.triggerStart = 0.25;
    edits.triggerEnd = 9;
    edits.userEdited = false;
    // Once every optional field is set, the record still round-trips.
    EXPECT_EQ(ClipTimelineEdits::fromJson(edits.toJson()), edits);

    QJsonObject noCrewTalk = json;
    noCrewTalk.remove("crewTalk");
    EXPECT_EQ(decodeError<ClipTimelineEdits>(noCrewTalk), "No value associated with key \"crewTalk\".");
    QJsonObject badBlock = json;
    QJsonArray blocks = badBlock["keywords"].toArray();
    QJsonObject first = blocks[0].toObject();
    first.remove("id");
    blocks[0] = first;
    badBlock["keywords"] = blocks;
    // A block that fails inside the keywords array fails the whole record with that block's own
    // message.
    EXPECT_EQ(decodeError<ClipTimelineEdits>(badBlock), "No value associated with key \"id\".");

    ClipTimelineEdits absent, falseFlag;
    falseFlag.userEdited = false;
    // userEdited is optional, so an explicit false is not equal to absent.
    EXPECT_NE(absent, falseFlag);
}
