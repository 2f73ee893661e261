/*
 * Derives the matching screen's values from the application state. Captions of the working set
 * count frames within their own clip, while matches lie on the matching timeline, where clip i of
 * the import starts at its slot. The helper that finds a clip's index in the import ties the two
 * together for timecodes, unmatched captions and placement. Percent text and colour tiers depend
 * only on the similarity.
 */
#include "MatchDetailValues.h"

#include "matchingrun/EventDirectSyncClips.h"
#include "model/AppState.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
constexpr double fallbackRate = 24.0;

// The position of the named clip in the import's clip list; -1 when the session does not work
// on an imported event or the import holds no such clip.
qsizetype eventClipIndex(const std::optional<QString>& clipName, const AppState& state)
{
    if (!state.isEventDirectMode() || !state.eventDirectResult() || !clipName)
        return -1;
    const QList<EventClipInfo>& clips = state.eventDirectResult()->clips;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        if (clips.at(i).clipName == *clipName)
            return i;
    }
    return -1;
}

struct ClipFrame {
    std::optional<QString> clipName;
    qint64 frame = 0;
    bool operator==(const ClipFrame&) const = default;
};

// The presence flag is hashed alongside the name, matching operator==, which tells an absent name
// from an empty one.
size_t qHash(const ClipFrame& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.clipName.has_value(), key.clipName.value_or(QString()), key.frame);
}
}

qint64 MatchDetailValues::lineNumber(const MatchResult& result, const AppState& state)
{
    // The line is looked up in the keyword store; a line no longer there yields 0.
    const std::optional<DialogueKeyword> line = result.keyword(state.keywordStore());
    return line ? line->number : 0;
}

QString MatchDetailValues::lineText(const MatchResult& result, const AppState& state)
{
    const std::optional<DialogueKeyword> line = result.keyword(state.keywordStore());
    if (!line)
        return QStringLiteral("?: ");
    return line->character + QStringLiteral(": ") + line->dialogue;
}

QString MatchDetailValues::displayTimecode(const Caption& caption, const AppState& state)
{
    const qsizetype index = eventClipIndex(caption.clipName, state);
    if (index < 0)
        return caption.timecodeString();
    const EventImportResult& event = *state.eventDirectResult();
    const int rate = EventDirectSyncClips::integerRate(event.frameRate);
    // For clip index 2, a caption at 200120 lies 120 frames into its slot. With a source start of
    // 3600 frames, 3720 is formatted. The frames use the rounded rate, while the formatting gets
    // the event's exact rate.
    const qint64 distance = caption.startTime - EventDirectSyncClips::slotStart(index);
    // A caption before its slot cannot belong to the clip, so the stored start is shown instead.
    if (distance < 0)
        return caption.timecodeString();
    const std::optional<int64_t> sourceStart = event.clips.at(index).sourceStartTC.toFrames(rate);
    if (!sourceStart)
        return caption.timecodeString();
    return Caption::formatTimecode(distance + *sourceStart, event.frameRate);
}

QList<Caption> MatchDetailValues::unmatchedCaptions(const AppState& state)
{
    QList<Caption> unmatched;
    if (state.isEventDirectMode() && state.eventDirectResult()) {
        QSet<ClipFrame> used;
        for (const MatchResult& result : state.matchResults()) {
            for (const CaptionMatch& match : result.matches) {
                const qsizetype index = eventClipIndex(match.caption.clipName, state);
                // A clip the import does not hold gets slot 0, so its matched start is compared as
                // it stands.
                const qint64 slot = index < 0 ? 0 : EventDirectSyncClips::slotStart(index);
                // Subtracting the slot brings each matched caption back to frames within its clip,
                // as the working set stores them.
                used.insert({ match.caption.clipName, match.caption.startTime - slot });
            }
        }
        for (const Caption& caption : state.captions()) {
            if (!used.contains({ caption.clipName, caption.startTime }))
                unmatched.append(caption);
        }
        const auto place = [&](const Caption& caption) {
            const qsizetype index = eventClipIndex(caption.clipName, state);
            // The ordering key is the caption's place on the matching timeline. Equal places keep
            // the order of AppState::captions().
            return caption.startTime + (index < 0 ? 0 : EventDirectSyncClips::slotStart(index));
        };
        QList<std::pair<qint64, Caption>> keyed;
        keyed.reserve(unmatched.size());
        for (const Caption& caption : std::as_const(unmatched))
            keyed.append({ place(caption), caption });
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        unmatched.clear();
        for (const auto& entry : std::as_const(keyed))
            unmatched.append(entry.second);
        return unmatched;
    }

    // Only start frames are compared here, so a match at a frame marks every caption starting at
    // that frame as used.
    QSet<qint64> used;
    for (const MatchResult& result : state.matchResults()) {
        for (const CaptionMatch& match : result.matches)
            used.insert(match.caption.startTime);
    }
    for (const Caption& caption : state.captions()) {
        if (!used.contains(caption.startTime))
            unmatched.append(caption);
    }
    std::stable_sort(unmatched.begin(), unmatched.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    return unmatched;
}

Caption MatchDetailValues::onMatchingTimeline(const Caption& caption, const AppState& state)
{
    const qsizetype index = eventClipIndex(caption.clipName, state);
    if (index < 0)
        return caption;
    Caption placed = caption;
    // Both ends shift by the same slot, so the length is unchanged.
    placed.startTime += EventDirectSyncClips::slotStart(index);
    placed.endTime += EventDirectSyncClips::slotStart(index);
    return placed;
}

QString MatchDetailValues::percentText(double similarity)
{
    // NaN is checked first because std::clamp would pass it through unchanged.
    const double held = std::isnan(similarity) ? 0.0 : std::clamp(similarity, 0.0, 1.0);
    // The cast truncates: 0.999 shows as "99%", and only 1.0 shows "100%".
    return QString::number(static_cast<int>(held * 100.0)) + QLatin1Char('%');
}

MatchDetailValues::Tier MatchDetailValues::scoreTier(double similarity)
{
    // Both bounds are inclusive, so exactly 0.9 is high. NaN fails each comparison and ends up
    // low.
    if (similarity >= 0.9)
        return Tier::high;
    if (similarity >= 0.7)
        return Tier::medium;
    return Tier::low;
}

MatchDetailValues::Tier MatchDetailValues::bestSimilarityTier(double similarity)
{
    // The same similarity can fall in different tiers here and in scoreTier: 0.85 is high here but
    // medium there.
    if (similarity >= 0.8)
        return Tier::high;
    if (similarity >= 0.6)
        return Tier::medium;
    return Tier::low;
}
