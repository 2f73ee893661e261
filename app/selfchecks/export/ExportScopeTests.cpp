/*
 * Checks that a scoped keyword export writes only the browser clips named in its scope. A fixture
 * document holds one event with five 10-second asset-clips, and a matching clip list and edits
 * give each clip exactly one dialogue keyword block. runAll exports with no scope, the scene-11
 * scope, the scene-12 scope and scene 11 again, then parses each result back to compare clip names
 * and keyword marker texts. It also checks that empty or unmatched scopes throw descriptive
 * errors, and that ClipGroup::browserClipNamesIn resolves ticked group ids to their clips.
 */
#include "selfchecks/export/ExportScopeTests.h"

#include "selfchecks/HarnessReport.h"
#include "selfchecks/PinnedSettings.h"
#include "model/ClipGroup.h"

#include "core/ValueFormatter.h"

#include <algorithm>

namespace {

const QString kCharacter = QStringLiteral("MARLO VENN");

// Mirrors one asset-clip of fixtureXML as the exporter's browser-clip description: 10 s long,
// audio channel 1. eventClips passes 60 × index as startSeconds so it matches the start attribute
// written into the fixture.
EventClipInfo clipInfo(const QString& name, int64_t startSeconds)
{
    EventClipInfo::Init init;
    init.clipName = name;
    init.sourceStartTC = ExactTime(startSeconds);
    init.duration = ExactTime(10);
    init.clipType = EventClipInfo::ClipType::assetClip;
    init.audioSrcChannel = 1;
    return EventClipInfo(init);
}

// Builds one dialogue line and edits holding a single keyword block at 1.0–2.0 with high
// confidence; the remaining ClipTimelineEdits arguments are empty. The line's id is what
// timelineEdits uses to key the store.
std::pair<DialogueKeyword, ClipTimelineEdits> lineWithBlock(qint64 number, const QString& dialogue)
{
    DialogueKeyword line;
    line.number = number;
    line.character = kCharacter;
    line.dialogue = dialogue;
    const EditorKeyword block(line, 1.0, 2.0, ConfidenceLevel::high, true, false);
    return {line, ClipTimelineEdits({block}, {}, {}, std::nullopt, std::nullopt, true)};
}

// Sorts first because QSet iteration order is unspecified, which keeps the "[got …]" text of a
// failed check stable between runs.
QString sortedNames(const QSet<QString>& names)
{
    QStringList list(names.begin(), names.end());
    std::sort(list.begin(), list.end());
    std::vector<QString> values(list.begin(), list.end());
    return ValueFormatter::format(values);
}

// Uses the events KeywordExporter::allEvents finds and falls back to the document's top-level
// events only when it finds none. Only direct items of the first event that are mc-, sync- or
// asset-clips are collected, so clips in later events or nested deeper are not seen.
std::vector<FCPXMLElement> firstEventClips(const FCPXMLDocument& document)
{
    const std::vector<FCPXMLElement> events = KeywordExporter::allEvents(document).empty()
        ? document.topLevelEvents() : KeywordExporter::allEvents(document);
    std::vector<FCPXMLElement> clips;
    if (events.empty())
        return clips;
    for (const FCPXMLElement& item : events.front().items()) {
        if (item.is(FCPXMLElementKind::MCClip) || item.is(FCPXMLElementKind::SyncClip)
            || item.is(FCPXMLElementKind::AssetClip))
            clips.push_back(item);
    }
    return clips;
}

bool disjoint(const QSet<QString>& a, const QSet<QString>& b)
{
    return !a.intersects(b);
}

}   // namespace

// Position matters: fixtureXML, eventClips and timelineEdits all index this list. runAll treats
// entries 0–2 as scene 11 and 3–4 as scene 12.
const QStringList& ExportScopeTests::clipNames()
{
    static const QStringList names = {QStringLiteral("11-1-1 Cam A"), QStringLiteral("11-1-1 Cam B"),
                                      QStringLiteral("11-2-1 Cam A"), QStringLiteral("12-1-1 Cam A"),
                                      QStringLiteral("12-1-1 Cam B")};
    return names;
}

// Every clip references the single 600 s asset r2 at start 60 × index seconds, so index 4 starts
// at 240 s and ends at 250 s, inside the asset. The format's frameDuration 100/2400s is 24 fps,
// which is the rate exportScope passes.
QString ExportScopeTests::fixtureXML()
{
    QString head = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE fcpxml>\n"
        "<fcpxml version=\"1.11\">\n"
        "    <resources>\n"
        "        <format id=\"r1\" name=\"FFVideoFormat1080p24\" frameDuration=\"100/2400s\" width=\"1920\" height=\"1080\"/>\n"
        "        <asset id=\"r2\" name=\"TestClip\" uid=\"TESTUID0000\" start=\"0s\" duration=\"600s\" hasVideo=\"1\" format=\"r1\">\n"
        "            <media-rep kind=\"original-media\" sig=\"TESTSIG0000\" src=\"file:///tmp/nonexistent_test_clip.mov\"/>\n"
        "        </asset>\n"
        "    </resources>\n"
        "    <library>\n"
        "        <event name=\"Test Event\" uid=\"TESTEVENTUID0000\">\n");
    QStringList clips;
    for (int i = 0; i < clipNames().size(); ++i)
        clips.append(QStringLiteral("            <asset-clip name=\"%1\" ref=\"r2\" offset=\"0s\" start=\"%2s\" "
                                    "duration=\"10s\" format=\"r1\" tcFormat=\"NDF\"/>")
                         .arg(clipNames().at(i))
                         .arg(60 * i));
    // Appends the closing tags for the event, library and root after the joined clip lines.
    return head + clips.join(QLatin1Char('\n')) + QStringLiteral("\n        </event>\n    </library>\n</fcpxml>");
}

QList<EventClipInfo> ExportScopeTests::eventClips()
{
    QList<EventClipInfo> clips;
    for (int i = 0; i < clipNames().size(); ++i)
        clips.append(clipInfo(clipNames().at(i), 60 * i));
    return clips;
}

// Line numbers run from 1 to 5, and each dialogue is "Line for " plus the clip name. Edits are
// keyed by clip name and lines by their id, which is the pairing the exporter receives.
ExportScopeTests::Edits ExportScopeTests::timelineEdits()
{
    Edits result;
    for (int i = 0; i < clipNames().size(); ++i) {
        const auto [line, edits] = lineWithBlock(i + 1, QStringLiteral("Line for ") + clipNames().at(i));
        result.edits.insert(clipNames().at(i), edits);
        result.store.insert(line.id, line);
    }
    return result;
}

// Rebuilds the fixture, clips and edits on every call, so no export can see inputs another export
// produced. With the three optional kinds switched off, only the dialogue keywords remain, which
// is why each exported clip is expected to carry exactly one keyword.
KeywordExporter::ExportResult ExportScopeTests::exportScope(const std::optional<QSet<QString>>& scope)
{
    const Edits edits = timelineEdits();
    KeywordExporter::Options options;
    options.includeZusatztitel = false;
    options.includeActionCut = false;
    options.includeRejectedOutsideActionCut = false;
    return KeywordExporter::exportKeywordsFromEventDirect(fixtureXML(), eventClips(), edits.edits, edits.store, options,
                                                          24.0, scope);
}

// A document that fails to parse yields an empty set instead of an exception, so the caller's
// equality check fails and reports it.
QSet<QString> ExportScopeTests::exportedClipNames(const QString& xml)
{
    QSet<QString> names;
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        for (const FCPXMLElement& clip : firstEventClips(document)) {
            if (const auto name = clip.name())
                names.insert(*name);
        }
    } catch (const std::exception&) {
        return {};
    }
    return names;
}

// A marker without a value adds an empty string, so the list length still equals the number of
// markers.
QStringList ExportScopeTests::keywordValues(const QString& xml)
{
    QStringList values;
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        for (const FCPXMLElement& clip : firstEventClips(document)) {
            for (const FCPXMLElement& keyword : clip.keywords())
                values.append(keyword.value().value_or(QString()));
        }
    } catch (const std::exception&) {
        return {};
    }
    return values;
}

// Each numbered test has its own try block, so an exception fails only that test and the following
// tests still run.
bool ExportScopeTests::runAll()
{
    HarnessReport report(QStringLiteral("=== Export scope tests (#578) ==="));
    // Fixes the two settings that shape keyword text to known values; the object lives until
    // runAll returns.
    const PinnedSettings settings({{QStringLiteral("useAlternativeCommas"), QJsonValue(false)},
                                   {QStringLiteral("characterNameCase"), QJsonValue(QStringLiteral("uppercase"))}});
    // all, scene11 and scene12 are built from clip names, and scene11 and scene12 are disjoint and
    // together equal all.
    const QSet<QString> all(clipNames().begin(), clipNames().end());
    const QSet<QString> scene11 = {clipNames().at(0), clipNames().at(1), clipNames().at(2)};
    const QSet<QString> scene12 = {clipNames().at(3), clipNames().at(4)};
    // Returns true for an empty list, so a marker check on its own cannot catch an export with no
    // markers; the count checks next to it cover that case.
    const auto allContain = [](const QStringList& values, const QString& text) {
        return std::all_of(values.begin(), values.end(), [&](const QString& v) { return v.contains(text); });
    };

    report.section(QStringLiteral("Test 1: no scope (nil) — unchanged behavior, every clip ships"));
    try {
        const auto result = exportScope(std::nullopt);
        report.check(exportedClipNames(result.xml) == all, QStringLiteral("all 5 browser clips are in the export"));
        report.check(result.clipCount == 5,
                     QStringLiteral("clipCount counts all 5 patched clips [got %1]").arg(result.clipCount));
        report.check(result.keywordCount == 5,
                     QStringLiteral("keywordCount counts all 5 keywords [got %1]").arg(result.keywordCount));
    } catch (const std::exception& error) {
        report.fail(QStringLiteral("unscoped export threw: ") + QString::fromUtf8(error.what()));
    }

    report.section(QStringLiteral("Test 2: scope = scene 11 — ONLY scene 11's clips exist in the FCPXML (the "
                                  "duplicate-import half of the ticket)"));
    // Kept for Tests 3 and 4. If the scene-11 export throws, it stays empty; exportedClipNames
    // then returns an empty set, and the disjointness check in Test 3 passes trivially.
    QString firstText;
    try {
        const auto result = exportScope(scene11);
        firstText = result.xml;
        const QSet<QString> names = exportedClipNames(firstText);
        const QStringList values = keywordValues(firstText);
        report.check(names == scene11,
                     QStringLiteral("exactly scene 11's 3 clips are in the export [got %1]").arg(sortedNames(names)));
        report.check(disjoint(scene12, names),
                     QStringLiteral("scene 12's clips are ABSENT — not merely keyword-free, absent, or FCP re-imports "
                                    "them as duplicates"));
        report.check(result.clipCount == 3, QStringLiteral("clipCount is 3 [got %1]").arg(result.clipCount));
        report.check(result.keywordCount == 3, QStringLiteral("keywordCount is 3 [got %1]").arg(result.keywordCount));
        report.check(values.size() == 3, QStringLiteral("3 keyword markers in the file [got %1]").arg(values.size()));
        // Each fixture dialogue embeds its clip name, and these substring checks rely on that to
        // tell scene-11 markers from scene-12 markers.
        report.check(allContain(values, QStringLiteral("11-")),
                     QStringLiteral("every marker's text belongs to a scene-11 clip [%1]")
                         .arg(values.join(QStringLiteral(" | "))));
        report.check(std::none_of(values.begin(), values.end(),
                                  [](const QString& v) { return v.contains(QStringLiteral("12-")); }),
                     QStringLiteral("no scene-12 keyword leaked in through same-take inheritance"));
    } catch (const std::exception& error) {
        report.fail(QStringLiteral("scene-11 export threw: ") + QString::fromUtf8(error.what()));
    }

    report.section(QStringLiteral("Test 3: a SECOND export with the complementary scope is independently correct and "
                                  "disjoint from the first — nothing records that scene 11 'was already exported'"));
    try {
        const auto result = exportScope(scene12);
        const QSet<QString> names = exportedClipNames(result.xml);
        const QStringList values = keywordValues(result.xml);
        report.check(names == scene12, QStringLiteral("exactly scene 12's 2 clips [got %1]").arg(sortedNames(names)));
        // Re-parses the first export's text instead of reusing scene11, so the check is made
        // against what was actually written.
        report.check(disjoint(exportedClipNames(firstText), names),
                     QStringLiteral("the two exports share no browser clip — importing both cannot duplicate anything"));
        report.check(result.keywordCount == 2, QStringLiteral("keywordCount is 2 [got %1]").arg(result.keywordCount));
        report.check(allContain(values, QStringLiteral("12-")),
                     QStringLiteral("every marker belongs to a scene-12 clip [%1]").arg(values.join(QStringLiteral(" | "))));
    } catch (const std::exception& error) {
        report.fail(QStringLiteral("scene-12 export threw: ") + QString::fromUtf8(error.what()));
    }

    report.section(QStringLiteral("Test 4: re-running the FIRST scope AFTER the second export reproduces the first "
                                  "result byte for byte — the scope is re-choosable without limit, and no export "
                                  "mutates shared state"));
    try {
        // Compares the complete text, so any difference in content or ordering between the two
        // runs fails the check.
        const auto result = exportScope(scene11);
        report.check(result.xml == firstText, QStringLiteral("the repeated scene-11 export is identical to the original"));
    } catch (const std::exception& error) {
        report.fail(QStringLiteral("repeat scene-11 export threw: ") + QString::fromUtf8(error.what()));
    }

    // Same options as exportScope, used by the direct exporter calls in Tests 5 and 5b.
    KeywordExporter::Options off;
    off.includeZusatztitel = false;
    off.includeActionCut = false;
    off.includeRejectedOutsideActionCut = false;

    report.section(QStringLiteral("Test 5: a scope whose clips carry no edits is refused with a scope-specific message, "
                                  "not a generic one"));
    try {
        // Passes an empty edits map with the real store and the scene-11 scope. Reaching the next
        // line means no exception was thrown, which counts as the failure.
        KeywordExporter::exportKeywordsFromEventDirect(fixtureXML(), eventClips(), {}, timelineEdits().store, off, 24.0,
                                                       scene11);
        report.fail(QStringLiteral("an empty-scope export must throw instead of writing an empty Event"));
    } catch (const std::exception& error) {
        const QString description = QString::fromUtf8(error.what());
        report.check(description.contains(QStringLiteral("selected clip groups")),
                     QStringLiteral("the error names the scope [%1]").arg(description));
    }

    report.section(QStringLiteral("Test 5b: a scope that has edits but matches no clip in the source Event fails loudly "
                                  "instead of shipping an EMPTY Event to FCP"));
    try {
        // The ghost clip is added to the clip list and has edits, but fixtureXML has no asset-clip
        // with this name, so the scope matches nothing in the source event.
        const QString ghostName = QStringLiteral("99-9-9 Ghost");
        QList<EventClipInfo> clips = eventClips();
        clips.append(clipInfo(ghostName, 0));
        const auto [line, edits] = lineWithBlock(99, QStringLiteral("Ghost line"));
        KeywordExporter::exportKeywordsFromEventDirect(fixtureXML(), clips, {{ghostName, edits}}, {{line.id, line}},
                                                       off, 24.0, QSet<QString> {ghostName});
        report.fail(QStringLiteral("a scope matching no browser clip must throw, not return an empty-Event export"));
    } catch (const std::exception& error) {
        const QString description = QString::fromUtf8(error.what());
        report.check(description.contains(QStringLiteral("matched no clip")),
                     QStringLiteral("the error says the scope matched nothing [%1]").arg(description));
    }

    report.section(QStringLiteral("Test 6: ClipGroup.browserClipNames(in:selectedIDs:) — the UI→exporter bridge maps "
                                  "ticked groups to exactly their own browser clips"));
    // Builds a group whose display name is simply its id; only the id and browserClipNames matter
    // to browserClipNamesIn.
    const auto group = [](const QString& id, const QStringList& names) {
        ClipGroup g;
        g.id = id;
        g.displayName = id;
        g.browserClipNames = names;
        return g;
    };
    const QList<ClipGroup> groups = {group(QStringLiteral("11-1-1"), {clipNames().at(0), clipNames().at(1)}),
                                     group(QStringLiteral("11-2-1"), {clipNames().at(2)}),
                                     group(QStringLiteral("12-1-1"), {clipNames().at(3), clipNames().at(4)})};
    report.check(ClipGroup::browserClipNamesIn(groups, {QStringLiteral("11-1-1"), QStringLiteral("11-2-1")}) == scene11,
                 QStringLiteral("two ticked scene-11 groups resolve to scene 11's 3 clips"));
    report.check(ClipGroup::browserClipNamesIn(groups, {QStringLiteral("12-1-1")}) == scene12,
                 QStringLiteral("one ticked scene-12 group resolves to its 2 clips"));
    report.check(ClipGroup::browserClipNamesIn(groups, {}).isEmpty(),
                 QStringLiteral("nothing ticked resolves to no clips (which the sheet refuses to export)"));
    // An unknown id must add no clips; a result of every clip would also make this check fail.
    report.check(ClipGroup::browserClipNamesIn(groups, {QStringLiteral("nonexistent")}).isEmpty(),
                 QStringLiteral("an id that matches no group contributes nothing rather than falling back to everything"));

    // The overall verdict comes from the report, which collects every check and fail made above.
    return report.finishWithTestsFailedSummary();
}
