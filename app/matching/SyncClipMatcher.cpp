/*
 * Turns an FCPXML timeline into sync-clip records and prepares the keys the per-clip matcher
 * compares. extractSyncClips takes the first project found and reads each sync or multicam clip on
 * its spine, with offsets in frames and exact times, stacked clip names, a scene number and a take
 * group. assignCaptionsToClips then gives each clip its captions. The scene helpers reduce scene
 * texts to base numbers for overlap tests, and positionalNumbers feeds scriptOrdinals, which
 * numbers script lines across scenes in one increasing sequence.
 */
#include "matching/SyncClipMatcher.h"

#include "model/keywords/SceneMerge.h"
#include "matching/MatcherTunables.h"

#include "fcpxml/FCPXMLDocument.h"
#include "time/FrameMath.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

QString SyncClipMatcher::scenePrefix(const QString& clipName)
{
    // Example: "12A_3 wide" gives the token "12A_3", then the piece "12A", and finally "12".
    const QStringList tokens = clipName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString token = tokens.isEmpty() ? clipName : tokens.first();

    // The first non-empty piece between underscores: "_7B" is take 7B, "___" stays as it is.
    const QStringList pieces = token.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        token = pieces.first();

    if (token.size() > 1) {
        const QChar last = token.at(token.size() - 1);
        const QChar before = token.at(token.size() - 2);
        // A trailing letter after a digit or hyphen is dropped: "5B" gives "5" and "5-B" gives
        // "5-", while "AB" and one-character tokens are kept.
        if (last.isLetter() && (before.isNumber() || before == QLatin1Char('-')))
            token.chop(1);
    }
    return token;
}

// ---------------------------------------------------------------------------------------------
// The matcher record, clips, captions, scene keys and script ordinals

SyncClipMatcher::SyncClipMatcher()
    : SyncClipMatcher(!MatcherTunables::useDynamicProgramming())
{
}

// The default constructor passes true unless QXR_USE_DP is exactly "1", reading it on each
// construction; both constructors point at the process-wide TextSimilarity.
SyncClipMatcher::SyncClipMatcher(bool slidingWindow)
    : useSlidingWindow(slidingWindow)
    , textSimilarity(&TextSimilarity::shared())
{
}

int SyncClipMatcher::ordinalOf(const Ordinals& ordinals, const QUuid& id)
{
    return ordinals.value(id, 0);
}

namespace {

// Strips only spaces and tabs, so newlines at either end are kept, unlike with QString::trimmed.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Seconds × fps rounded half away from zero, through the one frames-from-seconds helper.
int64_t framesOf(const ExactTime& time, int fps)
{
    return FrameMath::framesRoundedOrZero(time.toSeconds(), double(fps));
}

struct LaneItem {
    QString name;
    int64_t offsetFrames = 0;
    ExactTime start;
};

FCPXMLElement findProject(const FCPXMLDocument& document)
{
    // Search order is projects directly under the root, then the library's first event, then the
    // first top-level event; the first project found wins, and a null element means there is none.
    const FCPXMLElement root = document.root();
    if (root) {
        const auto own = root.projects();
        if (!own.empty())
            return own.front();
    }
    const FCPXMLElement library = document.library();
    if (library) {
        const auto events = library.events();
        if (!events.empty()) {
            const auto projects = events.front().projects();
            if (!projects.empty())
                return projects.front();
        }
    }
    const auto topEvents = document.topLevelEvents();
    if (!topEvents.empty()) {
        const auto projects = topEvents.front().projects();
        if (!projects.empty())
            return projects.front();
    }
    return {};
}

}

QList<SyncClipData> SyncClipMatcher::extractSyncClips(const QString& fcpxml, int fps)
{
    // Every failure, from a non-positive frame rate to an unparsable document or a project without
    // a spine, yields an empty list rather than an error.
    if (fps <= 0)
        return {};
    FCPXMLDocument document;
    try {
        document = FCPXMLDocument::fromXmlString(fcpxml);
    } catch (const std::exception&) {
        return {};
    }
    const FCPXMLElement project = findProject(document);
    if (!project)
        return {};
    const FCPXMLElement spine = project.sequence().spine();
    if (!spine)
        return {};

    static const QRegularExpression digitsPattern(QStringLiteral("(\\d+)"));
    QList<SyncClipData> clips;
    QList<LaneItem> laneItems;

    for (const FCPXMLElement& item : spine.storyItems()) {
        const FCPXMLElementKind kind = item.kind();
        if (kind != FCPXMLElementKind::SyncClip && kind != FCPXMLElementKind::MCClip)
            continue;
        const QString name = item.name().value_or(QStringLiteral("Untitled"));
        const ExactTime offset = item.offset().value_or(ExactTime());
        const ExactTime duration = item.duration().value_or(ExactTime());
        const ExactTime start = item.start().value_or(ExactTime());

        // Items on a lane do not become clips; they are held back and later attached to nearby
        // clips as stacked clips.
        if (item.hasAttribute("lane")) {
            laneItems.append({name, framesOf(offset, fps), start});
            continue;
        }

        SyncClipData clip;
        clip.clipName = name;
        clip.clipOffset = framesOf(offset, fps);
        clip.clipDuration = framesOf(duration, fps);
        clip.clipStart = framesOf(start, fps);
        clip.clipOffsetTime = offset;
        clip.clipDurationTime = duration;
        clip.clipStartTime = start;

        if (kind == FCPXMLElementKind::SyncClip) {
            for (const FCPXMLElement& child : item.storyItems()) {
                const FCPXMLElementKind childKind = child.kind();
                if (childKind != FCPXMLElementKind::AssetClip && childKind != FCPXMLElementKind::MCClip
                    && childKind != FCPXMLElementKind::SyncClip)
                    continue;
                const QString childName = child.name().value_or(QString());
                clip.stackedClipNames.append(childName);
                // child start + (parent start - child offset), exactly.
                const auto shift = start.checkedSubtract(child.offset().value_or(ExactTime()));
                const auto stacked = shift ? child.start().value_or(ExactTime()).checkedAdd(*shift)
                                           : std::optional<ExactTime>();
                if (stacked)
                    clip.stackedClipStartTimes.insert(childName, *stacked);
            }
        }

        // The scene metadata entry wins; otherwise the first digit run of the name is used, so
        // "Sc12_T3" gives "12".
        for (const FCPXMLMetadataItem& md : item.metadata()) {
            if (md.key == QLatin1String("com.apple.proapps.studio.scene") && md.stringValue()) {
                clip.sceneNumber = *md.stringValue();
                break;
            }
        }
        if (!clip.sceneNumber) {
            const QRegularExpressionMatch match = digitsPattern.match(name);
            if (match.hasMatch())
                clip.sceneNumber = match.captured(1);
        }
        clips.append(clip);
    }

    // Ten seconds in frames (250 at 25 fps), used both for attaching lane items and for grouping
    // takes.
    const int64_t tolerance = int64_t(10) * fps;
    for (SyncClipData& clip : clips) {
        for (const LaneItem& lane : laneItems) {
            // A lane item can join several clips when all their offsets lie within the tolerance;
            // a name already present is not added twice.
            if (std::llabs(lane.offsetFrames - clip.clipOffset) > tolerance)
                continue;
            if (clip.stackedClipNames.contains(lane.name))
                continue;
            clip.stackedClipNames.append(lane.name);
            clip.stackedClipStartTimes.insert(lane.name, lane.start);
        }
    }

    int group = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        SyncClipData& clip = clips[i];
        clip.groupLabel = scenePrefix(clip.clipName);
        if (i > 0) {
            const SyncClipData& previous = clips[i - 1];
            // Consecutive clips with the same prefix and offsets at most the tolerance apart share
            // a group index, which starts at 0. For example, "12A" at frame 0 and "12B" at frame
            // 100 at 25 fps both get the label "12" and one index.
            const bool sameTake = previous.groupLabel == clip.groupLabel
                && std::llabs(clip.clipOffset - previous.clipOffset) <= tolerance;
            if (!sameTake)
                ++group;
        }
        clip.groupIndex = group;
    }
    return clips;
}

QString SyncClipMatcher::baseSceneNumber(const QString& scene)
{
    const QString trimmed = trimSpacesAndTabs(scene);
    qsizetype i = 0;
    while (i < trimmed.size() && !trimmed.at(i).isNumber())
        ++i;
    QString digits;
    while (i < trimmed.size() && trimmed.at(i).isNumber())
        digits.append(trimmed.at(i++));
    // Parsing drops leading zeros, so " 012A " gives "12". Without digits, or when the run does
    // not parse, the trimmed text is upper-cased, so "ab" gives "AB".
    if (!digits.isEmpty()) {
        bool ok = false;
        const qlonglong value = digits.toLongLong(&ok, 10);
        if (ok)
            return QString::number(value);
    }
    return trimmed.toUpper();
}

QSet<QString> SyncClipMatcher::baseScenes(const QString& sceneKey)
{
    QSet<QString> result;
    for (const QString& component : SceneMerge::components(sceneKey))
        result.insert(baseSceneNumber(component));
    return result;
}

bool SyncClipMatcher::sceneKeysOverlap(const QString& sceneKey, const QSet<QString>& precomputedScenes)
{
    QSet<QString> scenes = baseScenes(sceneKey);
    // An empty base from a blank component is removed so that two blank keys never count as
    // overlapping.
    scenes.remove(QString());
    if (scenes.isEmpty())
        return false;
    return scenes.intersects(precomputedScenes);
}

QHash<QString, QList<Caption>> SyncClipMatcher::assignCaptionsToClips(const QList<Caption>& captions,
                                                                      const QList<SyncClipData>& syncClips)
{
    // Names are used only when every caption has one; a single caption without a name switches all
    // captions to time windows.
    const bool byName = !captions.isEmpty()
        && std::all_of(captions.begin(), captions.end(), [](const Caption& c) { return c.clipName.has_value(); });

    QHash<QString, QList<Caption>> result;
    for (const SyncClipData& clip : syncClips) {
        QList<Caption> own;
        for (const Caption& caption : captions) {
            // The time window reaches two units before the clip's offset and two past its end, so
            // a caption can fall into two neighbouring clips.
            const bool belongs = byName
                ? *caption.clipName == clip.clipName
                : caption.startTime >= clip.clipOffset - 2 && caption.startTime < clip.clipOffset + clip.clipDuration + 2;
            if (belongs)
                own.append(caption);
        }
        // Clips without captions get no entry; when two clips share a name, the later clip's list
        // replaces the earlier one.
        if (own.isEmpty())
            continue;
        std::stable_sort(own.begin(), own.end(),
                         [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
        result.insert(clip.clipName, own);
    }
    return result;
}

QList<qint64> SyncClipMatcher::positionalNumbers(const QList<DialogueKeyword>& keywords)
{
    QList<qint64> result;
    result.reserve(keywords.size());
    bool anyOverride = false;
    for (const DialogueKeyword& keyword : keywords) {
        result.append(keyword.number);
        anyOverride = anyOverride || keyword.numberOverride.has_value();
    }
    // Without any number override, the numbers stand as given.
    if (!anyOverride)
        return result;

    qsizetype runStart = 0;
    while (runStart < keywords.size()) {
        qsizetype runEnd = runStart + 1;
        // A run is a stretch of consecutive lines with the same scene number; each run is
        // renumbered on its own.
        while (runEnd < keywords.size() && keywords[runEnd].sceneNumber == keywords[runStart].sceneNumber)
            ++runEnd;

        std::optional<qsizetype> anchor;
        qint64 running = 0;
        QList<qsizetype> pending;
        for (qsizetype i = runStart; i < runEnd; ++i) {
            const DialogueKeyword& line = keywords[i];
            const bool suffixed = !line.suffix.isEmpty();
            if (!anchor) {
                // Lines before the run's first plain line wait: overridden lines, and suffixed
                // lines that follow a waiting line.
                if (line.numberOverride || (suffixed && !pending.isEmpty())) {
                    pending.append(i);
                    continue;
                }
                anchor = i;
                running = line.number;
                result[i] = line.number;
                continue;
            }
            // After the anchor, a suffixed line repeats the running number, an overridden line
            // takes the next number and a plain line keeps its own. Anchor 3 followed by an
            // override, a suffixed line and a plain 7 gives 3, 4, 4, 7.
            if (suffixed)
                result[i] = running;
            else if (line.numberOverride)
                result[i] = running + 1;
            else
                result[i] = line.number;
            running = result[i];
        }
        if (!pending.isEmpty()) {
            const qint64 unsuffixed = std::count_if(pending.begin(), pending.end(),
                                                    [&](qsizetype i) { return keywords[i].suffix.isEmpty(); });
            // Waiting lines are numbered so that the plain ones end just before the anchor: an
            // override then a suffixed line before anchor 5 gives 4, 4, 5. With no anchor,
            // counting starts at 1.
            qint64 count = anchor ? keywords[*anchor].number - unsuffixed : 1;
            for (qsizetype i : pending) {
                if (keywords[i].suffix.isEmpty())
                    result[i] = count++;
                else
                    result[i] = count - 1;
            }
        }
        runStart = runEnd;
    }
    return result;
}

SyncClipMatcher::Ordinals SyncClipMatcher::scriptOrdinals(const QList<DialogueKeyword>& keywords)
{
    const QList<qint64> positional = positionalNumbers(keywords);
    Ordinals ordinals;
    qint64 base = 0;
    qint64 highest = 0;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        // Each scene run starts above the highest ordinal so far: numbers 1, 2, 3 in one scene and
        // 1, 2 in the next give ordinals 1 to 5. Numbers below 1 count as 1.
        if (i == 0 || keywords[i].sceneNumber != keywords[i - 1].sceneNumber)
            base = highest;
        const qint64 ordinal = base + std::max<qint64>(positional[i], 1);
        // A repeated id keeps the ordinal of its last line.
        ordinals.insert(keywords[i].id, int(ordinal));
        highest = std::max(highest, ordinal);
    }
    return ordinals;
}
