/*
 * Reads the editor's dialogue titles out of an FCPXML timeline for evaluation. parseHumanTitles
 * picks a single project and walks the sync clips on its primary spine. For each clip it collects
 * the titles anchored on non-zero lanes, either directly or inside anchored spines, and converts
 * their offsets to frames counted from the sequence start. Each title name is split into index,
 * character and text, and the list is ordered by frame offset.
 */
#include "evaluation/EditorTitles.h"

#include "fcpxml/FCPXMLDocument.h"
#include "time/FrameMath.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

double EditorTitles::detectFrameRate(const QString& fcpxml)
{
    // Uses the first frameDuration found: "100/2400s" gives 2400 / 100 = 24 fps, and "1001/24000s"
    // gives about 23.976. With no match the rate is 24.
    static const QRegularExpression pattern(QStringLiteral("frameDuration=\"(\\d+)/(\\d+)s\""));
    const QRegularExpressionMatch match = pattern.match(fcpxml);
    if (!match.hasMatch())
        return 24.0;
    bool numeratorOk = false;
    bool denominatorOk = false;
    double numerator = match.captured(1).toDouble(&numeratorOk);
    double denominator = match.captured(2).toDouble(&denominatorOk);
    // Each part that fails to parse falls back on its own, to 100 and 2400 respectively.
    if (!numeratorOk)
        numerator = 100;
    if (!denominatorOk)
        denominator = 2400;
    const double rate = denominator / numerator;
    // A zero numerator (or denominator) gives no usable rate; the titles then count at 24.
    return FrameMath::isValidRate(rate) ? rate : 24.0;
}

EditorTitles::ParsedName EditorTitles::parseDialogueTitle(const QString& name)
{
    // The exact name "Action Cut" and names that do not fit the pattern keep the whole name as
    // text, with no index or character. Example: "12 ANNA Where are you?" gives index 12,
    // character "ANNA" and text "Where are you?". Digits that overflow leave the index unset.
    if (name == QStringLiteral("Action Cut"))
        return { std::nullopt, std::nullopt, name };
    static const QRegularExpression grammar(QStringLiteral("^(\\d+)\\s+([A-ZÄÖÜ]+)\\s+(.*)$"));
    const QRegularExpressionMatch match = grammar.match(name);
    if (!match.hasMatch())
        return { std::nullopt, std::nullopt, name };
    ParsedName parsed;
    bool ok = false;
    const qlonglong index = match.captured(1).toLongLong(&ok);
    if (ok)
        parsed.index = index;
    parsed.character = match.captured(2);
    parsed.text = match.captured(3);
    return parsed;
}

// Only letters are compared, in lower case, so "ACTION-CUT 2" also counts. This test is looser
// than the exact check in parseDialogueTitle.
bool EditorTitles::isActionCutName(const QString& name)
{
    QString letters;
    for (const QChar c : name.toLower()) {
        if (c.isLetter())
            letters.append(c);
    }
    return letters == QStringLiteral("actioncut");
}

int64_t EditorTitles::toFrames(double seconds, double frameRate)
{
    return FrameMath::framesRoundedOrZero(seconds, frameRate);
}

namespace {

// A missing time counts as 0 seconds.
double seconds(const std::optional<ExactTime>& time)
{
    return time ? time->toSeconds() : 0.0;
}

HumanTitle makeTitle(const FCPXMLElement& title, int64_t offsetFrames, int lane, double frameRate,
                     const std::optional<QString>& clipName)
{
    const QString name = title.name().value_or(QString());
    const EditorTitles::ParsedName parsed = EditorTitles::parseDialogueTitle(name);
    HumanTitle record;
    record.index = parsed.index;
    record.character = parsed.character;
    record.text = parsed.text;
    record.offsetFrames = offsetFrames;
    record.durationFrames = EditorTitles::toFrames(seconds(title.duration()), frameRate);
    record.isActionCut = EditorTitles::isActionCutName(name);
    record.lane = lane;
    record.clipName = clipName;
    return record;
}

}

void EditorTitles::collectTitlesFromAnchored(const FCPXMLElement& clip, QList<HumanTitle>& titles, int64_t clipOffset,
                                             int64_t clipStart, double frameRate,
                                             const std::optional<QString>& clipName)
{
    for (const FCPXMLElement& item : clip.anchoredItems()) {
        // Items without a lane count as lane 0 and are skipped along with those on lane 0.
        const int lane = item.lane().value_or(0);
        if (lane == 0)
            continue;
        if (item.is(FCPXMLElementKind::Title)) {
            // A title's offset is in the clip's source time: subtract the clip start and add the
            // clip's timeline position. Example: clip at frame 1000, start 500, title offset 620
            // gives 1000 + 120 = 1120.
            const int64_t offset = clipOffset + (toFrames(seconds(item.offset()), frameRate) - clipStart);
            titles.append(makeTitle(item, offset, lane, frameRate, clipName));
        } else if (item.is(FCPXMLElementKind::Spine)) {
            const int64_t base = clipOffset + (toFrames(seconds(item.offset()), frameRate) - clipStart);
            for (const FCPXMLElement& inner : item.storyItems()) {
                if (!inner.is(FCPXMLElementKind::Title))
                    continue;
                // Titles inside an anchored spine add their own offset to the spine's position as
                // it stands, with no start subtracted.
                const int64_t offset = base + toFrames(seconds(inner.offset()), frameRate);
                titles.append(makeTitle(inner, offset, lane, frameRate, clipName));
            }
        }
    }
}

// Searches in this order: projects directly under the root, then the first event of the library,
// then the first top-level event. Only the first project found is used, and a null element is
// returned when there is none.
FCPXMLElement EditorTitles::titlesProject(const FCPXMLDocument& document)
{
    const std::vector<FCPXMLElement> topLevel = document.root().projects();
    if (!topLevel.empty())
        return topLevel.front();
    const FCPXMLElement library = document.library();
    if (library) {
        const std::vector<FCPXMLElement> events = library.events();
        if (!events.empty()) {
            const std::vector<FCPXMLElement> projects = events.front().projects();
            if (!projects.empty())
                return projects.front();
        }
    }
    const std::vector<FCPXMLElement> events = document.topLevelEvents();
    if (!events.empty()) {
        const std::vector<FCPXMLElement> projects = events.front().projects();
        if (!projects.empty())
            return projects.front();
    }
    return {};
}

QList<HumanTitle> EditorTitles::parseHumanTitles(const QString& fcpxml, double frameRate)
{
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(fcpxml);
    return parseHumanTitles(document, frameRate);
}

QList<HumanTitle> EditorTitles::parseHumanTitles(const FCPXMLDocument& document, double frameRate)
{
    if (!FrameMath::isValidRate(frameRate))
        frameRate = 24.0;
    QList<HumanTitle> titles;
    const FCPXMLElement project = titlesProject(document);
    if (!project)
        return titles;
    const FCPXMLElement sequence = project.sequence();
    if (!sequence)
        return titles;
    // Subtracting tcStart makes offsets count from the sequence's first frame. Example: tcStart of
    // 3600 s and a clip at 3601 s give frame 24 at 24 fps.
    const int64_t sequenceStart = toFrames(seconds(sequence.tcStart()), frameRate);
    const FCPXMLElement spine = sequence.spine();
    if (!spine)
        return titles;
    for (const FCPXMLElement& item : spine.storyItems()) {
        // Only sync clips on the primary spine are read, and each clip's name is carried into its
        // titles.
        if (!item.is(FCPXMLElementKind::SyncClip) || item.hasAttribute("lane"))
            continue;
        const int64_t clipOffset = toFrames(seconds(item.offset()), frameRate) - sequenceStart;
        const int64_t clipStart = toFrames(seconds(item.start()), frameRate);
        collectTitlesFromAnchored(item, titles, clipOffset, clipStart, frameRate, item.name());
    }
    // A stable sort keeps document order among titles on the same frame.
    std::stable_sort(titles.begin(), titles.end(),
                     [](const HumanTitle& a, const HumanTitle& b) { return a.offsetFrames < b.offsetFrames; });
    return titles;
}
