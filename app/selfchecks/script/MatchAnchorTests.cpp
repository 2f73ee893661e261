/*
 * Checks where SyncClipMatcher anchors a line whose dialogue the transcript splits into several
 * captions. Each test builds a three-line scene-27 script around a chosen middle line and a
 * caption list on the single clip "27-4-1 Cam A". assignments() runs matchAllClips with threshold
 * 0.4, language "de" and matching across scenes off, then keys the results by keyword number, so
 * KW#2 is always the middle line. dump prints each result to stdout before the checks compare
 * start and end frames with the captions' frames. The last test checks SyncClipMatcher::sentences
 * on a table of inputs.
 */
#include "selfchecks/script/MatchAnchorTests.h"

#include "core/Log.h"
#include "matching/SyncClipMatcher.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <QMap>

namespace {

using Assignment = SyncClipMatcher::KeywordAssignment;
using Assignments = QMap<qint64, Assignment>;

const QString speakerA = QStringLiteral("LOTTE");
const QString speakerB = QStringLiteral("FELIX");
const QString clipName = QStringLiteral("27-4-1 Cam A");

const QString s1 = QStringLiteral("Wir haben dich gestern im Park, ganz allein gesehen.");
// The caption forms put a space before each punctuation mark, so transcript text differs from the
// script text it should still match.
const QString s1Caption = QStringLiteral("Wir haben dich gestern im Park , ganz allein gesehen .");
const QString s3 = QStringLiteral("Frag doch einfach meine Schwester, bitte.");
const QString s3Caption = QStringLiteral("Frag doch einfach meine Schwester , bitte .");
const QString m2 = QStringLiteral("Wirklich wahr? Das glaube ich nicht.");
// m2's two sentences arrive as two separate captions. m3 is split three ways below, opening with a
// short filler.
const QString m2Question = QStringLiteral("Wirklich wahr ?");
const QString m2Statement = QStringLiteral("Das glaube ich nicht .");
const QString mq = QStringLiteral("Wann? Jetzt?");
const QString m1 = QStringLiteral("Das glaube ich nicht.");
const QString m3 = QStringLiteral("Na und? Bring mir morgen früh die Zeitung vom Kiosk mit. Vielen Dank.");
const QString m3Filler = QStringLiteral("Na und ?");
const QString m3Request = QStringLiteral("Bring mir morgen früh die Zeitung vom Kiosk mit .");
const QString m3Thanks = QStringLiteral("Vielen Dank .");
// Text unrelated to any scripted line, placed where m3's opening filler would sit.
const QString foreign = QStringLiteral("Der Hund bellt sehr laut .");

QList<DialogueKeyword> keywords(const QString& middle)
{
    using ScriptFixtures::line;
    const QString scene = QStringLiteral("27");
    // Numbers 1, 2 and 3 in one scene, so the middle line always shows up under key 2 in the
    // assignment map.
    return {line(1, speakerA, scene, s1), line(2, speakerB, scene, middle), line(3, speakerA, scene, s3)};
}

Caption caption(const QString& text, qint64 start, qint64 end)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    // Every caption is on the one clip, so all of them are candidates for all three lines.
    c.clipName = clipName;
    return c;
}

SyncClipData clip()
{
    SyncClipData c;
    c.clipName = clipName;
    c.sceneNumber = QStringLiteral("27");
    // 2880 frames match ExactTime(120) at 24 fps (120 × 24 = 2880).
    c.clipDuration = 2880;
    c.clipStartTime = ExactTime(0);
    c.clipDurationTime = ExactTime(120);
    c.clipOffsetTime = ExactTime(0);
    return c;
}

QList<Caption> caseACaptions()
{
    // m2's question sits at 190–208 and its statement at 280–330, leaving a 72-frame pause between
    // the two sentences of one line.
    return {caption(s1Caption, 100, 172), caption(m2Question, 190, 208), caption(m2Statement, 280, 330),
            caption(s3Caption, 380, 450)};
}

QList<Caption> caseBCaptions()
{
    // The two questions are only 4 frames apart (210 to 214), so a line covering both must end at
    // 236 or later.
    return {caption(s1Caption, 100, 172), caption(QStringLiteral("Wann ?"), 190, 210), caption(QStringLiteral("Jetzt ?"), 214, 236),
            caption(s3Caption, 260, 330)};
}

QList<Caption> caseGCaptions(const QString& slot)
{
    // The slot at 500–518 is followed by the request at 590, a 72-frame gap that section G
    // measures against the matcher's gap limits.
    return {caption(s1Caption, 400, 470), caption(slot, 500, 518), caption(m3Request, 590, 700), caption(m3Thanks, 706, 726),
            caption(s3Caption, 800, 870)};
}

Assignments assignments(const QList<DialogueKeyword>& lines, const QList<Caption>& captions, bool slidingWindow)
{
    // The flag chooses between the sliding-window matcher and the DP matcher.
    const SyncClipMatcher matcher(slidingWindow);
    const auto run = matcher.matchAllClips(lines, captions, {clip()}, 0.4, false, QStringLiteral("de"));
    Assignments out;
    for (const SyncClipMatcher::ClipMatchResult& result : run.results) {
        for (const Assignment& assignment : result.assignments)
            out.insert(assignment.keyword.number, assignment);
    }
    return out;
}

void dump(const Assignments& map, const QString& label)
{
    printStdout(QStringLiteral("    · ") + label);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList texts;
        for (const Caption& c : it->matchedCaptions)
            texts.append(c.text);
        printStdout(QStringLiteral("      KW#%1 start=%2 end=%3 score=%4 caps=[%5]")
                        .arg(it.key())
                        .arg(it->startTime)
                        .arg(it->endTime)
                        .arg(it->score, 0, 'f', 3)
                        .arg(texts.join(QStringLiteral(" | "))));
    }
}

QString frameText(qint64 frame)
{
    return QString::number(frame);
}

void testLongBeatAnchorsOnOpeningSentence(HarnessReport& r)
{
    const Assignments map = assignments(keywords(m2), caseACaptions(), true);
    dump(map, QStringLiteral("sliding window (production)"));
    // Without an assignment for KW#2 the test records one failure and returns. There is nothing to
    // compare.
    if (!map.contains(2)) {
        r.fail(QStringLiteral("A/SW: KW#2 matched at all"));
        return;
    }
    const Assignment& a = map[2];
    // The line must start on its opening question at 190, not on the longer statement at 280. Both
    // captions count as matched.
    r.check(a.startTime == 190, QStringLiteral("A/SW: anchored on the opening sentence (190), got ") + frameText(a.startTime));
    r.check(a.matchedCaptions.size() == 2,
            QStringLiteral("A/SW: both sentences recorded as matched captions, got ") + frameText(a.matchedCaptions.size()));
}

void testLongBeatAnchorsOnOpeningSentenceDP(HarnessReport& r)
{
    const Assignments map = assignments(keywords(m2), caseACaptions(), false);
    dump(map, QStringLiteral("DP (QXR_USE_DP=1)"));
    if (!map.contains(2)) {
        r.fail(QStringLiteral("A/DP: KW#2 matched at all"));
        return;
    }
    // The DP matcher must reach the same anchor. Only the start frame is checked here.
    r.check(map[2].startTime == 190,
            QStringLiteral("A/DP: anchored on the opening sentence (190), got ") + frameText(map[2].startTime));
}

void testAdjacentSentencesCoverWholeLine(HarnessReport& r)
{
    const Assignments map = assignments(keywords(mq), caseBCaptions(), true);
    dump(map, QStringLiteral("sliding window (production)"));
    if (!map.contains(2)) {
        r.fail(QStringLiteral("B/SW: KW#2 matched at all"));
        return;
    }
    r.check(map[2].startTime == 190, QStringLiteral("B/SW: anchored on the first sentence (190), got ") + frameText(map[2].startTime));
    // Anchoring at 190 alone is not enough; the end must cover the second question, which ends at
    // 236.
    r.check(map[2].endTime >= 236,
            QStringLiteral("B/SW: marker covers the second sentence (end ≥ 236), got ") + frameText(map[2].endTime));
}

void testSingleSentenceLineKeepsItsOwnAnchor(HarnessReport& r)
{
    const Assignments map = assignments(keywords(m1), caseACaptions(), true);
    dump(map, QStringLiteral("single-sentence line"));
    if (!map.contains(2)) {
        r.fail(QStringLiteral("C: KW#2 matched at all"));
        return;
    }
    // m1 is only the statement, so the preceding question caption is not part of it, and the line
    // must keep its own start at 280.
    r.check(map[2].startTime == 280, QStringLiteral("C: single-sentence KW#2 stays at 280, got ") + frameText(map[2].startTime));
}

void testDoesNotStealAnotherKeywordsCaption(HarnessReport& r)
{
    // The opening question is absent. KW#2 has only its statement at 200 and must not reach back
    // to KW#1's caption at 100.
    const Assignments map = assignments(
        keywords(m2), {caption(s1Caption, 100, 172), caption(m2Statement, 200, 250), caption(s3Caption, 300, 370)}, true);
    dump(map, QStringLiteral("opening sentence missing from the transcript"));
    if (!map.contains(1) || !map.contains(2)) {
        r.fail(QStringLiteral("D: KW#1 and KW#2 both matched"));
        return;
    }
    r.check(map[1].startTime == 100, QStringLiteral("D: KW#1 keeps its own caption (100), got ") + frameText(map[1].startTime));
    r.check(map[2].startTime == 200, QStringLiteral("D: KW#2 stays on its own caption (200), got ") + frameText(map[2].startTime));
}

void testDoesNotReachAcrossAnOverlongPause(HarnessReport& r)
{
    // The statement starts at h + 218, so the pause after the question, which ends at 208, is h +
    // 10 frames. That is 10 frames beyond the head-expansion limit.
    const qint64 h = SyncClipMatcher::headExpandMaxGapFrames();
    const Assignments map = assignments(keywords(m2),
                                        {caption(s1Caption, 100, 172), caption(m2Question, 190, 208),
                                         caption(m2Statement, h + 218, h + 268), caption(s3Caption, 600, 670)},
                                        true);
    dump(map, QStringLiteral("overlong pause"));
    if (!map.contains(2)) {
        // No match at all also satisfies the rule. It is printed as a passing line but not
        // recorded as a check.
        r.line(QStringLiteral("  ✓ E: anchor not pulled across an overlong pause (no match at all)"));
        return;
    }
    r.check(map[2].startTime != 190, QStringLiteral("E: anchor not pulled across a pause > %1 frames").arg(h));
}

void testThreeSentenceLineAnchorsOnItsOpeningFiller(HarnessReport& r)
{
    const qint64 merge = SyncClipMatcher::mergeGapFrames();
    const qint64 head = SyncClipMatcher::headExpandMaxGapFrames();
    // These two preconditions keep the fixture meaningful. The 72-frame gap (590 − 518) must
    // exceed the merge gap but stay within the head-expansion gap, so only head expansion can
    // reach the filler at 500.
    r.check(merge < 72, QStringLiteral("G: fixture gap 72 still exceeds mergeGapFrames (%1) — otherwise the combined window masks the bug")
                            .arg(merge));
    r.check(head >= 72, QStringLiteral("G: fixture gap 72 still within headExpandMaxGapFrames (%1)").arg(head));
    const Assignments map = assignments(keywords(m3), caseGCaptions(m3Filler), true);
    dump(map, QStringLiteral("three-sentence line, filler opening"));
    if (!map.contains(2)) {
        r.fail(QStringLiteral("G: KW#2 matched at all"));
        return;
    }
    r.check(map[2].startTime == 500, QStringLiteral("G: anchored on the opening sentence (500), got ") + frameText(map[2].startTime));
    const QString first = map.contains(1) ? frameText(map[1].startTime) : QStringLiteral("nil");
    // The neighbours are checked too, so head expansion must not move KW#1 at 400 or KW#3 at 800.
    r.check(map.contains(1) && map[1].startTime == 400, QStringLiteral("G: KW#1 untouched at 400, got ") + first);
    const QString third = map.contains(3) ? frameText(map[3].startTime) : QStringLiteral("nil");
    r.check(map.contains(3) && map[3].startTime == 800, QStringLiteral("G: KW#3 untouched at 800, got ") + third);
}

void testDoesNotAnchorOnThePreviousSpeakersCaption(HarnessReport& r)
{
    // This is the same layout with unrelated text in the filler's slot. Being within the gap limit
    // must not be enough to anchor there.
    const Assignments map = assignments(keywords(m3), caseGCaptions(foreign), true);
    dump(map, QStringLiteral("opening sentence absent, foreign caption in its slot"));
    if (!map.contains(2)) {
        r.fail(QStringLiteral("G2: KW#2 matched at all"));
        return;
    }
    r.check(map[2].startTime != 500,
            QStringLiteral("G2: does NOT anchor on the foreign caption at 500, got ") + frameText(map[2].startTime));
}

void testSentenceSplitting(HarnessReport& r)
{
    // Each row gives an input, the exact sentence list expected from sentences(), and the message
    // for the check.
    const struct {
        QString input;
        QStringList expected;
        QString message;
    } rows[] = {
        {QStringLiteral("Wann? Jetzt?"), {QStringLiteral("Wann?"), QStringLiteral("Jetzt?")}, QStringLiteral("F: splits a two-question line")},
        {QStringLiteral("Was?! Echt jetzt."), {QStringLiteral("Was?!"), QStringLiteral("Echt jetzt.")},
         QStringLiteral("F: keeps a terminator run with its sentence")},
        {QStringLiteral("Kein Satzende hier"), {QStringLiteral("Kein Satzende hier")},
         QStringLiteral("F: a line without a terminator is one sentence")},
        {QStringLiteral("Naja ... ?"), {QStringLiteral("Naja ...")}, QStringLiteral("F: drops a punctuation-only fragment")},
    };
    for (const auto& row : rows)
        r.check(SyncClipMatcher::sentences(row.input) == row.expected, row.message);
}

}

bool MatchAnchorTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    // Each test records its own checks on the shared report. Failures are listed at the end with a
    // dash prefix.
    HarnessReport r(QStringLiteral("\n=== MatchAnchor Tests (#384) ==="));
    r.section(QStringLiteral("[A: long beat between two sentences]"));
    testLongBeatAnchorsOnOpeningSentence(r);
    testLongBeatAnchorsOnOpeningSentenceDP(r);
    r.section(QStringLiteral("[B: adjacent sentence captions]"));
    testAdjacentSentencesCoverWholeLine(r);
    r.section(QStringLiteral("[negative controls]"));
    testSingleSentenceLineKeepsItsOwnAnchor(r);
    testDoesNotStealAnotherKeywordsCaption(r);
    testDoesNotReachAcrossAnOverlongPause(r);
    r.section(QStringLiteral("[G: independent three-sentence repro]"));
    testThreeSentenceLineAnchorsOnItsOpeningFiller(r);
    testDoesNotAnchorOnThePreviousSpeakersCaption(r);
    r.section(QStringLiteral("[sentence splitting]"));
    testSentenceSplitting(r);
    return r.finishWithListedFailures(QStringLiteral("✅ All MatchAnchor tests passed"), QStringLiteral(" failure(s):"),
                                      QStringLiteral("   - "), true);
}
