/*
 * Tests the shared CaptionMatcher: mode names, the lexical matcher, and the entry points match and
 * matchWithClips. It also covers the static helpers that combine captions and keywords, join and
 * deduplicate matches, and settle captions claimed by several lines, plus the diagnostics JSON
 * export. Every test goes through the one instance from CaptionMatcher::shared. So
 * unmatchedCaptions, matchResults and lastDiagnostics describe whichever call ran last, and each
 * test reads them straight after its own call. SignalCounter counts one signal's emissions for as
 * long as it lives.
 */
#include "matching/CaptionMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace matchertest;

namespace {
// Short name for the one shared matcher that every test here uses.
CaptionMatcher& cm() { return CaptionMatcher::shared(); }

// Counts the emissions of one signal while it lives.
struct SignalCounter {
    // The lambda captures this, so a SignalCounter must stay at one address while connected. The
    // destructor disconnects before the counter goes away, so no later emission reaches a freed
    // object.
    template <typename Signal>
    SignalCounter(CaptionMatcher* sender, Signal signal)
        : connection(QObject::connect(sender, signal, [this] { ++count; }))
    {
    }
    ~SignalCounter() { QObject::disconnect(connection); }
    int count = 0;
    QMetaObject::Connection connection;
};
}

// selectableCases lists exactly perClip, then lexical. fromRawValue is case-sensitive, so
// "lexical" in lower case gives no mode.
TEST(CaptionMatcherTest, Modes)
{
    EXPECT_EQ(MatchingModes::selectableCases(), (QList<MatchingMode>{MatchingMode::perClip, MatchingMode::lexical}));
    EXPECT_EQ(MatchingModes::rawValue(MatchingMode::perClip), u("Per Clip"));
    EXPECT_EQ(MatchingModes::rawValue(MatchingMode::lexical), u("Lexical"));
    EXPECT_EQ(MatchingModes::fromRawValue(u("Lexical")), MatchingMode::lexical);
    EXPECT_FALSE(MatchingModes::fromRawValue(u("lexical")).has_value());
    EXPECT_EQ(&CaptionMatcher::shared(), &cm());
}

// With no captions, every line still gets a result of its own: noMatch, similarity 0 and the
// standard note, in input order.
TEST(CaptionMatcherLexicalTest, EmptyInputs)
{
    const QList<DialogueKeyword> lines = {line(1, u("Guten Morgen")), line(2, u("Wie geht es dir"))};
    const auto noCaptions = cm().matchKeywordsToCaptions(lines, {}, 0.4, false, false);
    ASSERT_EQ(noCaptions.size(), 2);
    for (const MatchResult& r : noCaptions) {
        EXPECT_TRUE(r.matches.isEmpty());
        EXPECT_EQ(r.matchStatus, MatchStatus::noMatch);
        EXPECT_EQ(r.bestSimilarity, 0.0);
        EXPECT_EQ(r.note, u("No matching caption found"));
    }
    EXPECT_EQ(noCaptions[0].keywordId, lines[0].id);
    EXPECT_TRUE(cm().unmatchedCaptions().isEmpty());
    EXPECT_FALSE(cm().isMatching());

    const QList<Caption> captions = {caption(u("zwei"), 50, 60), caption(u("eins"), 10, 20)};
    EXPECT_TRUE(cm().matchKeywordsToCaptions({}, captions, 0.4, false, false).isEmpty());
    // With no lines, every caption is unmatched, listed by start time: the caption at 10 comes
    // first even though it was passed second.
    EXPECT_EQ(cm().unmatchedCaptions(), (QList<Caption>{captions[1], captions[0]}));
}

TEST(CaptionMatcherLexicalTest, FindsLinesAndPublishesInOrder)
{
    const QList<DialogueKeyword> lines = {line(1, u("Wo warst du gestern Abend?")),
                                          line(2, u("Ich war bei meiner Schwester in Köln.")),
                                          line(3, u("Das glaube ich dir nicht."))};
    const QList<Caption> captions = {caption(u("Wo warst du gestern Abend?"), 0, 50),
                                     caption(u("Ich war bei meiner Schwester in Köln"), 100, 150),
                                     caption(u("Völlig anderes Thema hier"), 200, 250)};
    // The counters exist before the call, so each signal must fire exactly once for one
    // matchKeywordsToCaptions call.
    SignalCounter results(&cm(), &CaptionMatcher::matchResultsChanged);
    SignalCounter unmatched(&cm(), &CaptionMatcher::unmatchedCaptionsChanged);
    const auto out = cm().matchKeywordsToCaptions(lines, captions, 0.4, false, false);
    ASSERT_EQ(out.size(), 3);
    ASSERT_EQ(out[0].matches.size(), 1);
    EXPECT_EQ(out[0].matches[0].caption.id, captions[0].id);
    EXPECT_EQ(out[0].matchStatus, MatchStatus::exactMatch);
    ASSERT_EQ(out[1].matches.size(), 1);
    EXPECT_EQ(out[1].matches[0].caption.id, captions[1].id);
    EXPECT_TRUE(out[2].matches.isEmpty());
    EXPECT_EQ(cm().unmatchedCaptions(), QList<Caption>{captions[2]});
    EXPECT_EQ(cm().matchResults().size(), 3);
    EXPECT_EQ(results.count, 1);
    EXPECT_EQ(unmatched.count, 1);
}

// The keyword shares no word with any caption, and the threshold is 0.0. With 100 captions it
// still gets a match, while with 101 it gets none, so the scan over all captions is limited to
// lists of at most 100.
TEST(CaptionMatcherLexicalTest, FullScanOnlyForSmallCaptionLists)
{
    const DialogueKeyword k = line(1, u("xyzzy plugh"));
    auto run = [&](int count) {
        QList<Caption> captions;
        for (int i = 0; i < count; ++i)
            captions.append(caption(QStringLiteral("hallo welt %1").arg(i), i * 100, i * 100 + 50));
        return cm().matchKeywordsToCaptions({k}, captions, 0.0, false, false);
    };
    EXPECT_FALSE(run(100)[0].matches.isEmpty());
    EXPECT_TRUE(run(101)[0].matches.isEmpty());
}

TEST(CaptionMatcherLexicalTest, SceneFilterByClipName)
{
    const QString text = u("Wir müssen sofort zum Hafen fahren");
    // The leading number of a clip name acts as its scene. A line in scene "9", or in the list
    // "8,9", may only take the 9-2-1 caption.
    const QList<Caption> captions = {caption(text, 0, 50, u("3-1-1 Cam A")), caption(text, 100, 150, u("9-2-1 Cam A"))};
    for (const char* scene : {"9", "8,9"}) {
        const auto out = cm().matchKeywordsToCaptions({line(1, text, u("ANNA"), u(scene))}, captions, 0.4, false, false);
        ASSERT_EQ(out[0].matches.size(), 1) << scene;
        EXPECT_EQ(out[0].matches[0].caption.clipName, u("9-2-1 Cam A")) << scene;
    }
    // Captions without clip names never restrict.
    const QList<Caption> plain = {caption(text, 0, 50), caption(text, 100, 150)};
    EXPECT_EQ(cm().matchKeywordsToCaptions({line(1, text, u("ANNA"), u("9"))}, plain, 0.4, false, false)[0].matches.size(), 2);
}

// These lines have no scene, so the scene filter plays no part and only the strict flag decides.
TEST(CaptionMatcherLexicalTest, StrictSequenceWithinAClip)
{
    const DialogueKeyword first = line(1, u("Der Hafen liegt im Norden der Stadt"), u("ANNA"), std::nullopt);
    const DialogueKeyword second = line(2, u("Das Boot wartet am Steg auf uns"), u("BEN"), std::nullopt);
    auto run = [&](qint64 secondStart, bool strict) {
        const QList<Caption> captions = {caption(first.dialogue, 400, 500, u("A")),
                                         caption(second.dialogue, secondStart, secondStart + 50, u("A"))};
        return cm().matchKeywordsToCaptions({first, second}, captions, 0.4, false, strict)[1].matches.size();
    };
    // The first caption ends at 500. In strict mode a second caption starting at 480 overlaps it
    // and is refused, while one starting at 500 is accepted. Without strict mode, both are
    // accepted.
    EXPECT_EQ(run(480, true), 0);
    EXPECT_EQ(run(500, true), 1);
    EXPECT_EQ(run(480, false), 1);
}

// Two captions combine when the second starts up to 120 units after the first ends, or overlaps it
// by up to 24 units. A gap of 121 or an overlap of 25 stops the run.
TEST(CaptionMatcherLexicalTest, CombinedCaptionGaps)
{
    auto runs = [](qint64 gap) {
        return CaptionMatcher::precomputeCombinedCaptions({caption(u("a"), 0, 100), caption(u("b"), 100 + gap, 200 + gap)}, 4)
            .size();
    };
    EXPECT_EQ(runs(120), 1);
    EXPECT_EQ(runs(121), 0);
    EXPECT_EQ(runs(-24), 1);
    EXPECT_EQ(runs(-25), 0);

    const QList<Caption> four = {caption(u("a"), 0, 10), caption(u("b"), 10, 20), caption(u("c"), 20, 30),
                                 caption(u("d"), 30, 40), caption(u("e"), 40, 50)};
    const auto combined = CaptionMatcher::precomputeCombinedCaptions(four, 4);
    // With at most four captions per run, five touching captions give three runs from a, three
    // from b, two from c and one from d, so 3 + 3 + 2 + 1 = 9. They are ordered by start, then
    // length, so index 2 is a to d.
    ASSERT_EQ(combined.size(), 3 + 3 + 2 + 1);
    EXPECT_EQ(combined[2].text, u("a b c d"));
    EXPECT_EQ(combined[2].endIndex, 3);

    QList<DialogueKeyword> lines = {line(1, u("x"), u("ANNA")), line(2, u("y"), u("ANNA")), line(3, u("z"), u("ANNA")),
                                    line(4, u("w"), u("ANNA"), u("2")), line(5, u("v"), u("BEN"), u("2"))};
    const auto keywords = CaptionMatcher::precomputeCombinedKeywords(lines, 3);
    ASSERT_EQ(keywords.size(), 3);   // 1-2, 1-3, 2-3
    EXPECT_EQ(keywords[1].text, u("x y z"));
    EXPECT_EQ(keywords[1].componentKeywords.size(), 3);
}

TEST(CaptionMatcherLexicalTest, JoiningAndDeduplicatingMatches)
{
    auto match = [](qint64 start, qint64 end, double similarity, MatchStatus status) {
        CaptionMatch m;
        m.caption = caption(QStringLiteral("t%1").arg(start), start, end);
        m.similarity = similarity;
        m.matchStatus = status;
        return m;
    };
    // The input is unsorted; matches are put in start order. 0–100 and 123–200 (a gap of 23) are
    // joined, while 224 follows 200 by 24 and stays separate.
    const auto joined = CaptionMatcher::combineConsecutiveMatches(
        {match(123, 200, 0.6, MatchStatus::closeMatch), match(0, 100, 0.4, MatchStatus::minorDifference),
         match(224, 300, 0.5, MatchStatus::closeMatch)});
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0].caption.text, u("t0 t123"));
    // The joined similarity is the mean, (0.4 + 0.6) / 2 = 0.5. The text joins in time order, and
    // the end comes from the later caption.
    EXPECT_DOUBLE_EQ(joined[0].similarity, 0.5);
    EXPECT_EQ(joined[0].matchStatus, MatchStatus::closeMatch);
    EXPECT_EQ(joined[0].caption.endTime, 200);
    EXPECT_EQ(joined[1].caption.startTime, 224);
    EXPECT_EQ(CaptionMatcher::statusPriority(MatchStatus::llmFilled),
              CaptionMatcher::statusPriority(MatchStatus::minorDifference));

    CaptionMatch low = match(50, 60, 0.3, MatchStatus::majorDifference);
    CaptionMatch high = low;
    high.similarity = 0.8;
    // low and high share a caption, so only high at 0.8 survives. The output is in start order,
    // with the 0–10 match first.
    const auto deduped = CaptionMatcher::removeDuplicateMatches({low, match(0, 10, 0.5, MatchStatus::closeMatch), high});
    ASSERT_EQ(deduped.size(), 2);
    EXPECT_EQ(deduped[0].caption.startTime, 0);
    EXPECT_DOUBLE_EQ(deduped[1].similarity, 0.8);
}

TEST(CaptionMatcherLexicalTest, DuplicateClaims)
{
    const Caption shared = caption(u("s"), 0, 10);
    auto result = [&](double similarity, std::optional<QString> note) {
        CaptionMatch m;
        m.caption = shared;
        m.similarity = similarity;
        m.matchStatus = TextSimilarity::shared().statusClassifier().classify(similarity);
        return MatchResult(QUuid::createUuid(), QUuid::createUuid(), {m}, m.matchStatus, note);
    };
    // Three results claim the same caption. The 0.7 claim loses and is emptied with a note. Of the
    // two 0.9 claims, the earlier keeps the caption and its own note. A result with no matches
    // passes through unchanged.
    const auto resolved = CaptionMatcher::resolveDuplicateClaims(
        {result(0.7, std::nullopt), result(0.9, u("Matched via combined keywords")), result(0.9, std::nullopt),
         MatchResult(QUuid::createUuid(), QUuid::createUuid(), {}, MatchStatus::noMatch, u("No matching caption found"))});
    ASSERT_EQ(resolved.size(), 4);
    EXPECT_TRUE(resolved[0].matches.isEmpty());
    EXPECT_EQ(resolved[0].note, u("Caption claimed by better-matching keyword"));
    EXPECT_EQ(resolved[1].matches.size(), 1);   // the earlier of two equal claims
    EXPECT_EQ(resolved[1].note, u("Matched via combined keywords"));
    EXPECT_TRUE(resolved[2].matches.isEmpty());
    EXPECT_EQ(resolved[3].note, u("No matching caption found"));
}

TEST(CaptionMatcherEntryTest, PerClipFallsBackToLexical)
{
    const QList<DialogueKeyword> lines = {line(1, u("Wo warst du gestern Abend?"))};
    const QList<Caption> captions = {caption(u("Wo warst du gestern Abend?"), 0, 50)};
    // With an fcpxml holding only its root element, per-clip mode must give the same match count,
    // status and note as lexical mode.
    cm().setAutoSequenceXML(u("<fcpxml version=\"1.10\"/>"));
    const auto perClip = cm().match(lines, captions, 0.4, MatchingMode::perClip, false, false, false);
    const auto lexical = cm().match(lines, captions, 0.4, MatchingMode::lexical, false, false, true);
    ASSERT_EQ(perClip.size(), 1);
    ASSERT_EQ(lexical.size(), 1);
    EXPECT_EQ(perClip[0].matches.size(), lexical[0].matches.size());
    EXPECT_EQ(perClip[0].matchStatus, lexical[0].matchStatus);
    EXPECT_EQ(perClip[0].note, lexical[0].note);
}

TEST(CaptionMatcherEntryTest, MatchWithClipsShiftsCaptionsOntoTheClip)
{
    SignalCounter diagnosticsChanged(&cm(), &CaptionMatcher::lastDiagnosticsChanged);
    // An empty clip list returns no results and emits no diagnostics signal.
    EXPECT_TRUE(cm().matchWithClips({line(1, u("x"))}, {}, {}, 0.4, false, u("de")).isEmpty());
    EXPECT_EQ(diagnosticsChanged.count, 0);

    const DialogueKeyword k = line(1, u("Wir treffen uns morgen früh am Bahnhof."), u("ANNA"), u("4"));
    const DialogueKeyword k2 = line(2, u("Vergiss bitte die Fahrkarten nicht."), u("BEN"), u("4"));
    SyncClipData withCaptions;
    withCaptions.clipName = u("4-1-1");
    withCaptions.sceneNumber = u("4");
    withCaptions.clipOffset = 500;
    withCaptions.clipDuration = 400;
    SyncClipData without = withCaptions;
    without.clipName = u("4-1-2");
    without.clipOffset = 100000;
    const Caption c1 = caption(k.dialogue, 10, 50);
    const Caption c2 = caption(k2.dialogue, 80, 150);
    // Captions are clip-relative, so c1 at 10–50 in the clip at offset 500 is placed at 510–550
    // and named after that clip. Clip 4-1-2 has no captions but still gets a diagnostic record
    // with 0 assigned.
    const auto results = cm().matchWithClips({k, k2}, {withCaptions, without}, {{u("4-1-1"), {c1, c2}}}, 0.9, false, u("de"));
    ASSERT_EQ(results.size(), 2);
    ASSERT_EQ(results[0].matches.size(), 1);
    EXPECT_EQ(results[0].matches[0].caption.startTime, 510);
    EXPECT_EQ(results[0].matches[0].caption.endTime, 550);
    EXPECT_EQ(results[0].matches[0].caption.clipName, u("4-1-1"));
    EXPECT_EQ(diagnosticsChanged.count, 1);
    ASSERT_EQ(cm().lastDiagnostics().size(), 2);
    EXPECT_EQ(cm().lastDiagnostics()[1].clipName, u("4-1-2"));
    EXPECT_EQ(cm().lastDiagnostics()[1].totalCaptionsAssigned, 0);
    EXPECT_EQ(cm().matchResults().size(), 2);
}

TEST(CaptionMatcherEntryTest, DiagnosticsExportIsValidJSON)
{
    // The clip name holds quotes and a backslash, which the export must escape for the JSON to
    // parse.
    const QString name = u("Take \"7\" \\ B");
    const DialogueKeyword spoken = line(1, u("Wir treffen uns morgen früh am Bahnhof."));
    const DialogueKeyword unspoken = line(2, u("Der Zug nach \"Berlin\" fällt heute aus."));
    SyncClipData clip;
    clip.clipName = name;
    clip.clipDuration = 1000;
    // The variable is set only around this call and removed at once, since all tests share the one
    // CaptionMatcher.
    qputenv("QXR_USE_DP", "1");
    cm().matchWithClips({spoken, unspoken}, {clip},
                        {{name, {caption(spoken.dialogue, 0, 50), caption(u("Ein \"Zug\" fährt"), 500, 550)}}}, 0.4, true,
                        u("de"));
    qunsetenv("QXR_USE_DP");

    const QString json = cm().exportDiagnosticsJSON();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(json);
    ASSERT_TRUE(document.isArray());
    ASSERT_EQ(document.array().size(), 1);
    const QJsonObject record = document.array()[0].toObject();
    EXPECT_EQ(record.value(u("clipName")).toString(), name);
    // No scene number was set, so scene exports as null. The time range spans the first caption's
    // start, 0, to the last caption's end, 550.
    EXPECT_TRUE(record.value(u("scene")).isNull());
    EXPECT_EQ(record.value(u("captionsAssigned")).toInt(), 2);
    EXPECT_EQ(record.value(u("captionTimeRange")).toArray(), (QJsonArray{0, 550}));
    const QJsonArray details = record.value(u("unmatchedDetails")).toArray();
    // The unmatched entry is the line's number followed by its character.
    ASSERT_EQ(record.value(u("unmatchedKeywords")).toArray(), QJsonArray{u("2 ANNA")});
    ASSERT_EQ(details.size(), 1);
    const QJsonObject detail = details[0].toObject();
    EXPECT_EQ(detail.value(u("kw")).toInt(), 2);
    // The candidate caption holds quoted words, yet the exported bestCaption must contain no
    // double quote.
    EXPECT_FALSE(detail.value(u("bestCaption")).toString().contains(QLatin1Char('"')));
    const double best = cm().lastDiagnostics()[0].unmatchedScoreInfo[0].bestCaptionScore;
    // The exported score is rounded to three decimals, so a score of 0.4567 is exported as 0.457.
    EXPECT_DOUBLE_EQ(detail.value(u("bestScore")).toDouble(), std::round(best * 1000) / 1000);
    EXPECT_FALSE(detail.value(u("reason")).toString().isEmpty());
}
