/*
 * Builds three small FCPXML library texts, each holding one sync-clip with reject ratings, and
 * checks that EventImporter::rejectRanges turns the ratings' absolute timeline times into
 * clip-relative ranges. syncClip parses a text and picks out its first sync-clip. markerItems
 * collects that clip's direct marker-like children. ranges hands them to rejectRanges together
 * with the clip's start and duration. runAll runs the three cases through a HarnessReport, prints
 * a pass line or the list of failures, and returns whether every check passed.
 */
#include "selfchecks/import/SyncClipRejectMarkerTests.h"

#include "selfchecks/HarnessReport.h"
#include "export/KeywordExporter.h"
#include "import/EventImporter.h"

#include "core/Log.h"
#include "fcpxml/FCPXMLDocument.h"

#include <algorithm>
#include <cmath>

namespace {

// kHead opens the document, declares format r1 at 1/24s per frame and opens one event. kTail
// closes them again, so each fixture only supplies the sync-clip that goes between the two.
const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE fcpxml>\n"
    "<fcpxml version=\"1.11\">\n"
    "    <resources>\n"
    "        <format id=\"r1\" name=\"FFVideoFormat1080p24\" frameDuration=\"1/24s\" width=\"1920\" height=\"1080\"/>\n"
    "    </resources>\n"
    "    <library>\n"
    "        <event name=\"RejectMarkerTest\">\n");
const QString kTail = QStringLiteral("        </event>\n    </library>\n</fcpxml>\n");

// The parsed document and its first sync-clip (null when the text gave none).
struct SyncClipFixture {
    FCPXMLDocument document;
    FCPXMLElement clip;
};

// The clip stays null when parsing throws a std::exception or when no event has a sync-clip among
// its direct items. Only the first match is kept, searching events and then items in order.
SyncClipFixture syncClip(const QString& xml)
{
    SyncClipFixture fixture;
    try {
        fixture.document = FCPXMLDocument::fromXmlString(xml);
    } catch (const std::exception&) {
        return fixture;
    }
    for (const FCPXMLElement& event : KeywordExporter::allEvents(fixture.document)) {
        for (const FCPXMLElement& item : event.items()) {
            if (item.is(FCPXMLElementKind::SyncClip)) {
                fixture.clip = item;
                return fixture;
            }
        }
    }
    return fixture;
}

// Markers, chapter markers, ratings and keywords that are direct children, in document order.
std::vector<FCPXMLElement> markerItems(const FCPXMLElement& element)
{
    std::vector<FCPXMLElement> items;
    // Only direct children are examined. Test 2 relies on this, because a rating nested inside the
    // wrapped asset-clip must not show up here.
    for (const FCPXMLElement& child : element.children()) {
        switch (child.kind()) {
        case FCPXMLElementKind::Marker:
        case FCPXMLElementKind::ChapterMarker:
        case FCPXMLElementKind::Rating:
        case FCPXMLElementKind::Keyword:
            items.push_back(child);
            break;
        default:
            break;
        }
    }
    return items;
}

QList<TimeRange> ranges(const FCPXMLElement& clip, const std::vector<FCPXMLElement>& items)
{
    // A missing start or duration falls back to a default ExactTime. The clip start is what
    // rejectRanges needs to shift absolute rating times: for example, with start 3600s a rating at
    // 3602s lasting 3s should come back as 2…5s.
    return EventImporter::rejectRanges(items, clip.start().value_or(ExactTime()), clip.duration().value_or(ExactTime()));
}

bool near(double value, double expected, double tolerance)
{
    // The comparison is strict, so a difference exactly equal to the tolerance counts as a miss.
    return std::fabs(value - expected) < tolerance;
}

}   // namespace

// The rating is a direct child of the sync-clip, and the clip starts at 3600s, so a raw absolute
// time would show up as 3602s rather than 2s.
QString SyncClipRejectMarkerTests::outerRejectXML()
{
    return kHead
        + QStringLiteral("            <sync-clip name=\"Outer Reject Test\" format=\"r1\" start=\"3600s\" duration=\"10s\">\n"
                         "                <asset-clip ref=\"r2\" offset=\"3600s\" name=\"innerVideo\" duration=\"10s\"/>\n"
                         "                <rating start=\"3602s\" duration=\"3s\" value=\"reject\"/>\n"
                         "            </sync-clip>\n")
        + kTail;
}

// The rating sits inside the asset-clip, not on the sync-clip. With start 7200s it should map to
// 7204−7200 = 4…5s.
QString SyncClipRejectMarkerTests::innerRejectXML()
{
    return kHead
        + QStringLiteral("            <sync-clip name=\"Inner Reject Test\" format=\"r1\" start=\"7200s\" duration=\"10s\">\n"
                         "                <asset-clip ref=\"r2\" offset=\"7200s\" name=\"innerVideo\" duration=\"10s\">\n"
                         "                    <rating start=\"7204s\" duration=\"1s\" value=\"reject\"/>\n"
                         "                </asset-clip>\n"
                         "            </sync-clip>\n")
        + kTail;
}

// The clip starts at 1470411/25 = 58816.44s and lasts 2720641/48000 ≈ 56.68s. The first rating
// starts at the clip start and lasts 21700/2500 = 8.68s, giving 0…8.68s. The second starts at
// 294354/5 = 58870.8s, which is 54.36s into the clip, and lasts 5800/2500 = 2.32s, giving
// 54.36…56.68s and ending at the clip's end.
QString SyncClipRejectMarkerTests::sampleClipXML()
{
    const QString clip = QStringLiteral(
        "            <sync-clip name=\"081T01-01T01\" format=\"r1\" start=\"1470411/25s\" duration=\"2720641/48000s\">\n"
        "                <asset-clip ref=\"r2\" offset=\"1470411/25s\" name=\"A021C043_260330_RQ34\" duration=\"2720641/48000s\"/>\n"
        "                <rating start=\"1470411/25s\" duration=\"21700/2500s\" value=\"reject\"/>\n"
        "                <rating start=\"294354/5s\" duration=\"5800/2500s\" value=\"reject\"/>\n"
        "            </sync-clip>\n");
    return kHead + clip + kTail;
}

// The brace order has to follow the declared member order of Fixtures, which the tests read as
// outerReject, innerReject and sampleClip.
SyncClipRejectMarkerTests::Fixtures SyncClipRejectMarkerTests::Fixtures::standard()
{
    return { outerRejectXML(), innerRejectXML(), sampleClipXML() };
}

bool SyncClipRejectMarkerTests::runAll()
{
    return runAll(Fixtures::standard());
}

bool SyncClipRejectMarkerTests::runAll(const Fixtures& fixtures)
{
    HarnessReport report(QStringLiteral("=== Sync-Clip Reject-Marker Tests (feedback #220/#231/#237/#238) ==="));

    report.section(QStringLiteral("Test 1: reject rating as a direct child of the outer <sync-clip>, non-zero clip start"));
    // The fixture is scoped to this if/else. A fixture without a sync-clip is reported as not run
    // instead of producing failed checks.
    if (const SyncClipFixture fixture = syncClip(fixtures.outerReject); !fixture.clip) {
        report.notRun(QStringLiteral("Test 1: the fixture gives no sync-clip"));
    } else {
        const auto own = markerItems(fixture.clip);
        report.check(!own.empty(), QStringLiteral("outer sync-clip.markers is non-empty"));
        const QList<TimeRange> found = ranges(fixture.clip, own);
        report.check(found.size() == 1, QStringLiteral("exactly one reject range found on the outer element"));
        // The isEmpty guard comes first so that first() is never called on an empty list.
        report.check(!found.isEmpty() && near(found.first().start, 2, 0.001) && near(found.first().end, 5, 0.001),
                     QStringLiteral("range is clip-relative 2...5s, NOT the raw absolute 3602...3605s from the XML"));
    }

    report.section(QStringLiteral("Test 2: reject rating on the INNER wrapped asset-clip, non-zero clip start"));
    if (const SyncClipFixture fixture = syncClip(fixtures.innerReject); !fixture.clip) {
        report.notRun(QStringLiteral("Test 2: the fixture gives no sync-clip"));
    } else {
        const auto own = markerItems(fixture.clip);
        report.check(own.empty(), QStringLiteral("outer sync-clip.markers is empty — confirms it does NOT see the inner rating"));
        // primaryItem may be null, and its markers are only collected when it is an asset-clip.
        // Otherwise inner stays empty and the next check fails.
        const FCPXMLElement wrapped = fixture.clip.primaryItem();
        const auto inner = wrapped && wrapped.is(FCPXMLElementKind::AssetClip) ? markerItems(wrapped)
                                                                               : std::vector<FCPXMLElement>();
        report.check(!inner.empty(), QStringLiteral("inner asset-clip.markers DOES contain the rating"));
        // The outer markers go first and the inner ones are appended, so rejectRanges sees both
        // locations in a single list.
        std::vector<FCPXMLElement> all = own;
        all.insert(all.end(), inner.begin(), inner.end());
        const QList<TimeRange> found = ranges(fixture.clip, all);
        report.check(found.size() == 1, QStringLiteral("checking BOTH locations finds the inner reject"));
        report.check(!found.isEmpty() && near(found.first().start, 4, 0.001) && near(found.first().end, 5, 0.001),
                     QStringLiteral("range is clip-relative 4...5s, NOT the raw absolute 7204...7205s from the XML"));
    }

    report.section(QStringLiteral("Test 3: the real sample clip of change request #238 (\"081T01-01T01\"), with the exact "
                                  "numbers of its FCPXML export"));
    if (const SyncClipFixture fixture = syncClip(fixtures.sampleClip); !fixture.clip) {
        report.notRun(QStringLiteral("Test 3: the fixture gives no sync-clip"));
    } else {
        const QList<TimeRange> found = ranges(fixture.clip, markerItems(fixture.clip));
        report.check(found.size() == 2, QStringLiteral("both reject markers of the sample clip are found"));
        // A range whose end is not past its start would mean the rating time was used without
        // subtracting the clip start and was then clamped to the clip's end.
        report.check(std::all_of(found.begin(), found.end(), [](const TimeRange& r) { return r.end > r.start; }),
                     QStringLiteral("neither range collapsed to zero-length — THIS is what silently broke #220 through "
                                    "#238: the old code used rating.start directly (a huge absolute value on real "
                                    "footage) and clamped it to the clip's end"));
        // This check and the next assume the ranges come back in the ratings' document order,
        // earliest first.
        report.check(!found.isEmpty() && std::fabs(found.first().start) < 0.001 && near(found.first().end, 8.68, 0.01),
                     QStringLiteral("first range is 0...8.68s (start of the clip)"));
        report.check(!found.isEmpty() && near(found.last().start, 54.36, 0.01) && near(found.last().end, 56.68, 0.01),
                     QStringLiteral("second range is 54.36...56.68s (the clip's last ~2.3s)"));
    }

    // The empty line separates the report's output from the summary line.
    printStdout(QString());
    if (report.passed()) {
        printStdout(QStringLiteral("=== ALL TESTS PASSED ==="));
        return true;
    }
    // The summary shows the failure count followed by the failure entries, joined with commas.
    printStdout(QStringLiteral("=== %1 FAILURE(S): %2 ===")
                    .arg(report.failures().size())
                    .arg(report.failures().join(QStringLiteral(", "))));
    return false;
}
