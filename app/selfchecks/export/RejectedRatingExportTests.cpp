/*
 * Checks the reject ratings the keyword exporter produces. buildEntries is driven on a fixed
 * 10-second clip at 24 fps, and its entries are checked for count, kind, start and length.
 * appendMarkerItem is then checked for the element shape of each entry kind. Finally
 * minimalEventXML goes through a full export, and the reject ranges are recovered by re-parsing
 * the output. Every scenario is a section of one HarnessReport. Checks that index into entries run
 * only after a count check has passed, so a wrong count never indexes out of range.
 */
#include "selfchecks/export/RejectedRatingExportTests.h"

#include "selfchecks/HarnessReport.h"
#include "export/KeywordExporter.h"

#include "core/ValueFormatter.h"

#include <algorithm>
#include <cmath>

namespace {

// The tests initialize this positionally, so the field order is the argument order: keywords,
// crew-talk ranges, trigger start, trigger end, handle, include Action Cut, include rejected.
struct Call {
    QList<EditorKeyword> keywords;
    // These are the ranges the tests call Discards or crew-talk holes; build passes them as the
    // third argument of ClipTimelineEdits.
    QList<TimeRange> crewTalk;
    // The trigger start and end act as the In and Out points; nullopt means the point is not set.
    std::optional<double> triggerStart;
    std::optional<double> triggerEnd;
    // A default-constructed value is what the tests pass as a zero handle.
    ExactTime handle;
    bool includeActionCut = false;
    bool includeRejected = false;
};

QList<KWEntry> build(const Call& call)
{
    ClipTimelineEdits edits(call.keywords, {}, call.crewTalk, call.triggerStart, call.triggerEnd);
    // Every call covers the clip from ExactTime() to ExactTime(10), which the checks read as 0 s
    // to 10 s. The same handle is applied at both ends and the rate is 24.0; only the keywords,
    // ranges, triggers, handle and the two toggles vary between calls.
    return KeywordExporter::buildEntries(ExactTime(), ExactTime(10), edits, {}, call.handle, call.handle, 24.0, false,
                                         call.includeActionCut, call.includeRejected);
}

bool isActionCut(const KWEntry& e)
{
    // The Action Cut is recognised only by this exact value, with its leading space; any other
    // keyword counts as dialogue in isDialogue.
    return e.isKeyword() && e.value == QStringLiteral(" Action Cut");
}

// Keeps the original order, which matters because later checks index the filtered entries by
// position.
QList<KWEntry> select(const QList<KWEntry>& entries, bool (*keep)(const KWEntry&))
{
    QList<KWEntry> result;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(result), keep);
    return result;
}

bool isDialogue(const KWEntry& e) { return e.isKeyword() && !isActionCut(e); }
bool isReject(const KWEntry& e) { return e.kind == KWEntry::Kind::rejectedRating; }

class Checks {
public:
    explicit Checks(HarnessReport& report) : m_report(report) {}
    // The 0.001 s tolerance is far below one frame at 24 fps (about 0.0417 s). The message records
    // both the expected and the actual value, so a failure shows the difference.
    void close(double actual, double expected, const QString& text)
    {
        m_report.check(std::fabs(actual - expected) < 0.001, QStringLiteral("%1 [expected %2, got %3]")
                                                               .arg(text, ValueFormatter::format(expected),
                                                                    ValueFormatter::format(actual)));
    }
    void start(const KWEntry& e, double expected, const QString& text) { close(e.start.toSeconds(), expected, text); }
    void length(const KWEntry& e, double expected, const QString& text) { close(e.duration.toSeconds(), expected, text); }

private:
    HarnessReport& m_report;
};

// Ranges are start and end in seconds. A lies inside the 2–7 s Action Cut, B lies before the 2 s
// In point, and C spans [3,5) inside the cut.
const TimeRange kDiscardA {3.0, 4.0};
const TimeRange kDiscardB {0.0, 2.0};
const TimeRange kDiscardC {3.0, 5.0};

}   // namespace

// The input for the round trip: one 10 s asset and one event holding a single asset-clip named
// TestClip with no markers. That name must match the clipName and the edits key in Test 6.
QString RejectedRatingExportTests::minimalEventXML()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE fcpxml>\n"
        "<fcpxml version=\"1.11\">\n"
        "    <resources>\n"
        "        <format id=\"r1\" name=\"FFVideoFormat1080p24\" frameDuration=\"100/2400s\" width=\"1920\" height=\"1080\"/>\n"
        "        <asset id=\"r2\" name=\"TestClip\" uid=\"TESTUID0000\" start=\"0s\" duration=\"10s\" hasVideo=\"1\" format=\"r1\">\n"
        "            <media-rep kind=\"original-media\" sig=\"TESTSIG0000\" src=\"file:///tmp/nonexistent_test_clip.mov\"/>\n"
        "        </asset>\n"
        "    </resources>\n"
        "    <library>\n"
        "        <event name=\"Test Event\" uid=\"TESTEVENTUID0000\">\n"
        "            <asset-clip name=\"TestClip\" ref=\"r2\" offset=\"0s\" start=\"0s\" duration=\"10s\" format=\"r1\" tcFormat=\"NDF\"/>\n"
        "        </event>\n"
        "    </library>\n"
        "</fcpxml>");
}

bool RejectedRatingExportTests::runAll()
{
    HarnessReport report(QStringLiteral("=== Rejected-rating export tests (#470) ==="));
    Checks checks(report);

    report.section(QStringLiteral("Test 1: Action Cut [2s,7s) with a crew-talk hole [3s,4s) inside it — complement is 3 "
                                  "reject gaps: [0,2), [3,4), [7,10)"));
    {
        // Worked case: the cut [2,7) minus the hole [3,4) keeps [2,3) and [4,7). Its complement
        // within [0,10) is [0,2), [3,4) and [7,10).
        const QList<KWEntry> entries = build({{}, {kDiscardA}, 2.0, 7.0, {}, false, true});
        // The result of the count check guards the indexed checks below.
        const bool three = report.check(
            entries.size() == 3, QStringLiteral("3 reject entries for a mid-clip Action Cut with one internal crew-talk hole"));
        report.check(std::all_of(entries.begin(), entries.end(), isReject),
                     QStringLiteral("every entry is a rejectedRating (includeActionCut was off)"));
        if (three) {
            checks.start(entries[0], 0.0, QStringLiteral("gap 1 starts at clip start"));
            checks.length(entries[0], 2.0, QStringLiteral("gap 1 (before Action Cut) is 2s"));
            checks.start(entries[1], 3.0, QStringLiteral("gap 2 (crew talk hole) starts at 3s"));
            checks.length(entries[1], 1.0, QStringLiteral("gap 2 (crew talk hole) is 1s"));
            checks.start(entries[2], 7.0, QStringLiteral("gap 3 (after Action Cut) starts at 7s"));
            checks.length(entries[2], 3.0, QStringLiteral("gap 3 (after Action Cut) is 3s"));
        }
    }

    report.section(QStringLiteral("Test 2: sub-frame leading gap is skipped (ticket's own tolerance requirement) — "
                                  "trigger starts 1/3 of a frame in, trigger end exactly at clip end"));
    // 0.01375 s is 0.33 of a 24 fps frame. The leading gap rounds to zero frames and is dropped,
    // and a trigger end at 10 s leaves no trailing gap, so the list must be empty.
    report.check(build({{}, {}, 0.01375, 10.0, {}, false, true}).isEmpty(),
                 QStringLiteral("a sub-frame leading gap rounds to zero duration frames and is skipped, not emitted as "
                                "a near-zero-width marker"));

    report.section(QStringLiteral("Test 3: no Action Cut at all (no trigger, no keywords/zusatztitel) — the honest "
                                  "complement is the WHOLE clip"));
    {
        // With no triggers and no keywords, nothing is kept, so a single reject covers 0 to 10 s.
        const QList<KWEntry> entries = build({{}, {}, std::nullopt, std::nullopt, {}, false, true});
        report.check(entries.size() == 1, QStringLiteral("one reject entry covering the entire clip"));
        if (!entries.isEmpty()) {
            checks.start(entries[0], 0.0, QStringLiteral("full-clip reject starts at 0"));
            checks.length(entries[0], 10.0, QStringLiteral("full-clip reject spans the whole 10s duration"));
        }
    }

    report.section(QStringLiteral("Test 4: toggle OFF (default) — no rejectedRating entries even though the same ranges "
                                  "would otherwise produce them"));
    // These are the same ranges as Test 1, but with both toggles off no entry of any kind may
    // appear.
    report.check(build({{}, {kDiscardA}, 2.0, 7.0, {}, false, false}).isEmpty(),
                 QStringLiteral("off by default — the same Action Cut/crew-talk data produces zero markers when the "
                                "toggle is off"));

    report.section(QStringLiteral("Test 4b (#485, 2026-09-03): an In point on a clip without keywords or additional "
                                  "titles runs the Action Cut to the clip end — the clip is not rejected whole"));
    {
        // Only the In point is set. The cut runs from 2 s to the clip end, so its length is 8 s,
        // and Discard B at [0,2) lies before the cut and does not shorten it.
        const QList<KWEntry> cut = build({{}, {kDiscardB}, 2.0, std::nullopt, {}, true, false});
        report.check(cut.size() == 1,
                     QStringLiteral("one Action Cut entry — not zero, which is what the `?? 0` end-fallback produced"));
        if (!cut.isEmpty()) {
            report.check(cut[0].value == QStringLiteral(" Action Cut"), QStringLiteral("the entry is the Action Cut keyword"));
            checks.start(cut[0], 2.0, QStringLiteral("Action Cut starts at the In point"));
            checks.length(cut[0], 8.0, QStringLiteral("Action Cut runs from the In point to the clip end (10s - 2s)"));
        }
        // The only reject gap is [0,2), the span before the In point; there is no trailing gap
        // because the cut reaches 10 s.
        const QList<KWEntry> rejects = build({{}, {kDiscardB}, 2.0, std::nullopt, {}, false, true});
        report.check(rejects.size() == 1, QStringLiteral("exactly one reject gap — the Discard before the In point"));
        if (!rejects.isEmpty()) {
            checks.start(rejects[0], 0.0, QStringLiteral("the reject gap starts at the clip start"));
            checks.length(rejects[0], 2.0, QStringLiteral("the reject gap is only the 2s Discard, NOT the whole 10s clip"));
        }
    }

    report.section(QStringLiteral("Test 5: markerItem(for:) maps each entry kind to the element FCP itself exports — a "
                                  "rating without a `name` and with value=\"reject\" (as in FCPXML 1.11 exports), not "
                                  "the `name=\"Rejected\"` the change request assumed"));
    {
        // A scratch document is enough here: appendMarkerItem is called directly on a bare
        // asset-clip, with no event around it.
        FCPXMLDocument scratch = FCPXMLDocument::create();
        FCPXMLElement clip = scratch.root().appendChild("asset-clip");
        // The entry's text is deliberately irrelevant: a rejected rating must carry value "reject"
        // and no name, whatever text the entry holds.
        const FCPXMLElement rating = KeywordExporter::appendMarkerItem(
            clip, {ExactTime(5), ExactTime(2), QStringLiteral("ignored"), KWEntry::Kind::rejectedRating});
        report.check(rating.is(FCPXMLElementKind::Rating) && rating.value() == QStringLiteral("reject"),
                     QStringLiteral("rejectedRating entry becomes a rating with value .reject"));
        report.check(!rating.hasAttribute("name"),
                     QStringLiteral("no `name` attribute — matches real FCP-exported ratings, not a `name=\"Rejected\"` guess"));
        report.check(rating.start() == ExactTime(5), QStringLiteral("rating start carries through unchanged"));
        report.check(rating.duration() == ExactTime(2), QStringLiteral("rating duration carries through unchanged"));
        // A keyword entry, unlike a rating, keeps its text as the element value.
        const FCPXMLElement keyword = KeywordExporter::appendMarkerItem(
            clip, {ExactTime(0), ExactTime(1), QStringLiteral("Test KW"), KWEntry::Kind::keyword});
        report.check(keyword.is(FCPXMLElementKind::Keyword) && keyword.value() == QStringLiteral("Test KW"),
                     QStringLiteral("keyword entry still becomes a .keyword marker with its text intact"));
    }

    report.section(QStringLiteral("Test 6: full round trip through exportKeywordsFromEventDirect — a real minimal event "
                                  "FCPXML in, `<rating ... value=\"reject\"/>` markers out, attached to the actual "
                                  "browser clip"));
    // Immediately invoked lambda: a return after a failure ends only this section, and the tests
    // after it still run.
    [&] {
        EventClipInfo::Init init;
        init.clipName = QStringLiteral("TestClip");
        init.duration = ExactTime(10);
        // The edits are keyed by the clip name that appears in minimalEventXML, with the same
        // Discard and triggers as Test 1, so three reject ranges are expected.
        const TimelineEditsMap edits = {
            {QStringLiteral("TestClip"), ClipTimelineEdits({}, {}, {kDiscardA}, 2.0, 7.0, true)}};
        KeywordExporter::Options options;
        options.includeZusatztitel = false;
        options.includeActionCut = false;
        // Only the reject toggle is on, so the exported clip carries reject ratings and no Action
        // Cut or additional-title keywords.
        options.includeRejectedOutsideActionCut = true;
        QString xml;
        try {
            xml = KeywordExporter::exportKeywordsFromEventDirect(minimalEventXML(), {EventClipInfo(init)}, edits, {},
                                                                 options, 24.0, std::nullopt)
                      .xml;
        } catch (const std::exception& error) {
            report.fail(QStringLiteral("exportKeywordsFromEventDirect threw: ") + QString::fromUtf8(error.what()));
            return;
        }
        // Splitting on a substring that occurs n times yields n + 1 pieces, so 4 pieces means
        // exactly 3 markers.
        report.check(xml.split(QStringLiteral("value=\"reject\"")).size() == 4,
                     QStringLiteral("the real export XML contains exactly 3 `value=\"reject\"` markers"));
        report.check(!xml.contains(QStringLiteral("name=\"Rejected\"")),
                     QStringLiteral("never the ticket's assumed (and wrong) `name=\"Rejected\"` shape"));
        report.check(xml.contains(QStringLiteral("<asset-clip")),
                     QStringLiteral("the reject markers land on the real asset-clip, export didn't silently drop the clip"));
        QList<std::pair<double, double>> ranges;
        try {
            const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
            const auto events = KeywordExporter::allEvents(document);
            const auto items = events.empty() ? std::vector<FCPXMLElement>() : events.front().items();
            // A missing asset-clip throws into the same catch as a parse failure, so both end in
            // one failure message.
            const auto clip = std::find_if(items.begin(), items.end(),
                                           [](const FCPXMLElement& i) { return i.is(FCPXMLElementKind::AssetClip); });
            if (clip == items.end())
                throw std::runtime_error("no asset-clip");
            for (const FCPXMLElement& rating : clip->ratings()) {
                // Ratings without a start or a duration are skipped, and each range end is
                // computed as start plus duration.
                if (rating.value() == QStringLiteral("reject") && rating.start() && rating.duration())
                    ranges.append({rating.start()->toSeconds(), (*rating.start() + *rating.duration()).toSeconds()});
            }
        } catch (const std::exception&) {
            report.fail(QStringLiteral("could not re-parse the exported XML back into an asset-clip to verify the round trip"));
            return;
        }
        if (report.check(ranges.size() == 3, QStringLiteral("re-parsing the exported XML recovers all 3 reject ranges "
                                                            "from the asset-clip's own markers"))) {
            // Ranges are compared by position, which assumes the ratings come back in ascending
            // start order, as in Test 1.
            const double expected[3][2] = {{0, 2}, {3, 4}, {7, 10}};
            for (int i = 0; i < 3; ++i) {
                checks.close(ranges[i].first, expected[i][0], QStringLiteral("reimported gap %1 start").arg(i + 1));
                checks.close(ranges[i].second, expected[i][1], QStringLiteral("reimported gap %1 end").arg(i + 1));
            }
        }
    }();

    const ExactTime frame = *KeywordExporter::exactFrameDuration(24.0);
    // 24 frames at 24 fps make a handle of exactly 1 s.
    const ExactTime handle = frame * 24;
    // A dialogue keyword block from 2 s to 7 s; the fresh UUID only gives it an identity.
    const EditorKeyword block(QUuid::createUuid(), 2.0, 7.0, ConfidenceLevel::high);

    report.section(QStringLiteral("Test 7 (#616/#617, 2026-09-18): a keyword's handles never land inside a reject rating"));
    {
        // With a 1 s handle, the keyword and the Action Cut both widen to [1,8), 7 s long. This
        // leaves the reject gaps [0,1) and [8,10).
        const QList<KWEntry> entries = build({{block}, {}, 2.0, 7.0, handle, true, true});
        const QList<KWEntry> dialogue = select(entries, isDialogue);
        const QList<KWEntry> cut = select(entries, isActionCut);
        const QList<KWEntry> rejects = select(entries, isReject);
        report.check(dialogue.size() == 1, QStringLiteral("precondition: one dialogue keyword [got %1]").arg(dialogue.size()));
        if (!dialogue.isEmpty()) {
            checks.start(dialogue[0], 1.0, QStringLiteral("the keyword starts 24 frames early, as the handle asks"));
            checks.length(dialogue[0], 7.0, QStringLiteral("…and runs 24 frames long at the other end"));
        }
        std::vector<QString> overlaps;
        for (const KWEntry& d : dialogue) {
            const double ds = d.start.toSeconds();
            const double de = ds + d.duration.toSeconds();
            for (const KWEntry& r : rejects) {
                const double rs = r.start.toSeconds();
                const double re = rs + r.duration.toSeconds();
                // The 0.001 margins on both sides mean that ranges which only touch, like [1,8)
                // and [8,10), do not count as overlapping.
                if (ds < re - 0.001 && de - 0.001 > rs)
                    overlaps.push_back(QStringLiteral("keyword [%1,%2] ∩ reject [%3,%4]")
                                           .arg(ValueFormatter::format(ds), ValueFormatter::format(de),
                                                ValueFormatter::format(rs), ValueFormatter::format(re)));
            }
        }
        report.check(overlaps.empty(), QStringLiteral("no part of a handle-extended keyword falls inside a reject rating "
                                                      "(overlaps: %1)").arg(ValueFormatter::format(overlaps)));
        report.check(cut.size() == 1, QStringLiteral("precondition: one Action Cut range [got %1]").arg(cut.size()));
        if (!cut.isEmpty()) {
            checks.start(cut[0], 1.0, QStringLiteral("the Action Cut zone grew by the start handle too"));
            checks.length(cut[0], 7.0, QStringLiteral("…and by the end handle"));
        }
        report.check(rejects.size() == 2,
                     QStringLiteral("still exactly two reject gaps, just narrower [got %1]").arg(rejects.size()));
        if (rejects.size() == 2) {
            checks.start(rejects[0], 0.0, QStringLiteral("leading reject gap still starts at the clip head"));
            checks.length(rejects[0], 1.0, QStringLiteral("…and now ends where the start handle begins"));
            checks.start(rejects[1], 8.0, QStringLiteral("trailing reject gap starts after the end handle"));
            checks.length(rejects[1], 2.0, QStringLiteral("…and runs to the clip end"));
        }
    }

    report.section(QStringLiteral("Test 7b: with the handles at zero the whole computation is byte-for-byte what it was"));
    {
        // With a zero handle, the same block gives the reject gaps [0,2) and [7,10): a leading
        // length of 2 s and a trailing start of 7 s.
        const QList<KWEntry> rejects = select(build({{block}, {}, 2.0, 7.0, {}, true, true}), isReject);
        if (report.check(rejects.size() == 2,
                         QStringLiteral("zero handles: two reject gaps as before [got %1]").arg(rejects.size()))) {
            checks.length(rejects[0], 2.0, QStringLiteral("zero handles: leading gap is the old 2s"));
            checks.start(rejects[1], 7.0, QStringLiteral("zero handles: trailing gap still starts at 7s"));
        }
    }

    report.section(QStringLiteral("Test 7c: crew talk stays rejected — a handle does not paper over a Discard"));
    {
        // The outer edges widen to [1,8), but the Discard [3,5) inside the cut must still appear
        // as a reject of start 3 s and length 2 s. any_of is used because the rejects around it
        // are not checked here.
        const QList<KWEntry> rejects = select(build({{}, {kDiscardC}, 2.0, 7.0, handle, false, true}), isReject);
        report.check(std::any_of(rejects.begin(), rejects.end(),
                                 [](const KWEntry& r) {
                                     return std::fabs(r.start.toSeconds() - 3.0) < 0.001
                                         && std::fabs(r.duration.toSeconds() - 2.0) < 0.001;
                                 }),
                     QStringLiteral("the crew-talk hole [3,5) is still rejected in full — handles extend the OUTER "
                                    "edges, they do not fill Discards"));
    }

    return report.finishWithTestsFailedSummary();
}
