// KeywordExporter: the frame grid, the keyword texts and the entries of one clip.
#include "export/KeywordExporter.h"

#include "core/UserDefaults.h"
#include "time/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The message is stored as UTF-8 in runtime_error, and message() decodes what() back from UTF-8.
KeywordExportError::KeywordExportError(Code code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code)
{
}

KeywordExportError KeywordExportError::nothingToExport(bool scoped)
{
    return KeywordExportError(Code::NothingToExport,
                              scoped ? QStringLiteral("No keywords to export in the selected clip groups")
                                     : QStringLiteral("No keywords to export"));
}

KeywordExportError KeywordExportError::noEvent()
{
    return KeywordExportError(Code::NoEvent, QStringLiteral("No event found in source FCPXML"));
}

KeywordExportError KeywordExportError::scopeMatchedNothing()
{
    return KeywordExportError(
        Code::ScopeMatchedNothing,
        QStringLiteral("The selected clip groups matched no clip in the source Event — nothing was exported."));
}

// ---------------------------------------------------------------------------------------------
// Frame grid

std::optional<ExactTime> KeywordExporter::exactFrameDuration(double frameRate)
{
    // NaN and infinite rates give nothing.
    if (!std::isfinite(frameRate))
        return std::nullopt;
    static const int64_t baseRates[] = {24, 25, 30, 48, 50, 60, 120};
    for (int64_t base : baseRates) {
        // 23.976 lies within 0.01 of 24000/1001, so the result is 1001/24000 s, and 29.97 gives
        // 1001/30000 s. An exact 24 is 0.024 away from 23.976, so it falls through to 1/24 s.
        if (std::fabs(frameRate - double(base) * 1000.0 / 1001.0) < 0.01)
            return ExactTime(1001, base * 1000);
    }
    // For example, 12.5 rounds to 13 and gives 1/13 s. Anything from 0.5 downward rounds to 0 or
    // less and gives nothing.
    const double rounded = std::round(frameRate);   // half away from zero
    if (rounded < 1.0 || rounded > 1e9)
        return std::nullopt;
    return ExactTime(1, static_cast<int64_t>(rounded));
}

ExactTime KeywordExporter::requireFrameDuration(double frameRate)
{
    const std::optional<ExactTime> duration = exactFrameDuration(frameRate);
    if (!duration)
        throw KeywordExportError(KeywordExportError::Code::InvalidInput, FrameMath::invalidRateMessage(frameRate));
    return *duration;
}

std::optional<ExactTime> KeywordExporter::snapToGrid(const ExactTime& t, const ExactTime& step)
{
    // A step of zero or less, or either value invalid, gives nothing.
    if (!step.isValid() || step.numerator() <= 0 || !t.isValid())
        return std::nullopt;
    const std::optional<ExactTime> quotient = t.checkedDivide(step);
    if (!quotient)
        return std::nullopt;
    // The computation is widened to 128 bits so that doubling the numerator cannot overflow.
    const __int128 num = quotient->numerator();
    const __int128 den = quotient->denominator();
    // (2|n| + d) / (2d) is floor(|n|/d + 1/2), which rounds halves away from zero. A quotient of
    // 5/2 gives (10 + 2) / 4 = 3 frames, and -5/2 gives -3.
    const __int128 magnitude = ((num < 0 ? -num : num) * 2 + den) / (den * 2);
    const __int128 frames = num < 0 ? -magnitude : magnitude;
    return step.checkedMultiply(static_cast<int64_t>(frames));
}

std::pair<ExactTime, ExactTime> KeywordExporter::handleTimes(const Options& options, const ExactTime& frameDuration)
{
    // Handles widen outwards only: a negative count is taken as no handle.
    auto handle = [&](int frames) {
        // A negative count becomes zero frames. For example, 5 frames at 1/25 s give 1/5 s.
        // fromFrames giving nothing, because the time overflows, turns into InvalidInput.
        const std::optional<ExactTime> time = ExactTime::fromFrames(std::max(frames, 0), frameDuration);
        if (!time)
            throw KeywordExportError(KeywordExportError::Code::InvalidInput,
                                     QStringLiteral("A handle of %1 frames is too large").arg(frames));
        return *time;
    };
    return {handle(options.handleStartFrames), handle(options.handleEndFrames)};
}

namespace {

// Whole frames of seconds at the rate (half away from zero); throws when the count leaves the
// 64-bit range, so no value is ever wrapped.
int64_t roundedFrames(double seconds, double frameRate)
{
    // A missing result from snappedFrames is reported as a non-finite time.
    const std::optional<double> frames = FrameMath::snappedFrames(seconds, frameRate);
    if (!frames)
        throw ExactTimeError("time is not a finite number");
    const double rounded = std::round(*frames);
    // 9.2e18 sits just under the int64 maximum of about 9.22e18. Negating the comparison also
    // rejects NaN.
    if (!(std::fabs(rounded) < 9.2e18))
        throw ExactTimeError("time is beyond the 64-bit frame range");
    return static_cast<int64_t>(rounded);
}

// Converts seconds to exact whole-frame times. length rounds the difference itself, so
// position(from) plus length(from, to) can be one frame off position(to).
struct Grid {
    ExactTime frame;
    double fps;
    ExactTime position(double seconds) const { return frame * roundedFrames(seconds, fps); }
    ExactTime length(double from, double to) const { return frame * roundedFrames(to - from, fps); }
};

bool insideDiscard(double start, double end, const QList<TimeRange>& crewTalk)
{
    // Bounds are inclusive, and the span must fit inside a single range. A span that crosses a
    // Discard edge, or that is covered only by two adjoining ranges, is not inside.
    return std::any_of(crewTalk.begin(), crewTalk.end(),
                       [&](const TimeRange& range) { return range.start <= start && end <= range.end; });
}

struct Span {
    double start;
    double end;
};

void sortByStart(QList<Span>& spans)
{
    // The stable sort keeps spans with equal starts in their input order.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
}

QString casedSpeaker(const QString& name)
{
    // An absent setting, or any value other than "asis" and "titlecase", gives upper case.
    const QString mode = UserDefaults::shared().optionalString(QStringLiteral("characterNameCase"))
                             .value_or(QStringLiteral("uppercase"));
    if (mode == QLatin1String("asis"))
        return name;
    if (mode == QLatin1String("titlecase")) {
        QString result;
        result.reserve(name.size());
        // Only characters after whitespace start a word. For example, "mary-ann o'neil" becomes
        // "Mary-ann O'neil".
        bool wordStart = true;
        for (const QChar c : name) {
            result.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = c.isSpace();
        }
        return result;
    }
    return name.toUpper();
}

// The Action Cut zones in seconds from the clip start: the triggered span (or the blocks),
// widened by the handles, merged, minus the Discards.
QList<Span> actionCutZones(const ClipTimelineEdits& edits, double clipSeconds, double handleStart, double handleEnd)
{
    // Spans are clamped to the clip before their length is looked at: a block that starts past
    // the clip's end (or ends before its start) makes no zone, so no zone runs backwards and the
    // reject gaps never overlap or leave the clip.
    const auto clamped = [clipSeconds](double t) { return std::clamp(t, 0.0, std::max(clipSeconds, 0.0)); };
    QList<Span> ranges;
    // Without a trigger, each block is its own span. A block whose start is after its end is
    // dropped. In a 10 s clip, a block from 12 to 15 clamps to 10–10 and is dropped, while a block
    // from 3 to 3 stays as a zero-length span.
    if (!edits.triggerStart && !edits.triggerEnd) {
        const auto add = [&](double start, double end) {
            const double a = clamped(start), b = clamped(end);
            if (start <= end && (a < b || start == end))
                ranges.append({a, b});
        };
        for (const EditorKeyword& block : edits.keywords)
            add(block.startSeconds, block.endSeconds);
        for (const ZusatztitelBlockData& title : edits.zusatztitel)
            add(title.startSeconds, title.endSeconds);
    } else {
        std::optional<double> smallestStart;
        std::optional<double> largestEnd;
        auto widen = [&](double start, double end) {
            smallestStart = smallestStart ? std::min(*smallestStart, start) : start;
            largestEnd = largestEnd ? std::max(*largestEnd, end) : end;
        };
        for (const EditorKeyword& block : edits.keywords)
            widen(block.startSeconds, block.endSeconds);
        for (const ZusatztitelBlockData& title : edits.zusatztitel)
            widen(title.startSeconds, title.endSeconds);
        // A missing trigger bound falls back to the earliest block start (or 0) and the latest
        // block end (or the clip end). For example, triggerStart 2 with blocks ending at 8 and 9
        // gives 2–9.
        const double lo = clamped(edits.triggerStart.value_or(smallestStart.value_or(0.0)));
        const double hi = clamped(edits.triggerEnd.value_or(largestEnd.value_or(clipSeconds)));
        if (lo < hi)
            ranges.append({lo, hi});
    }
    // Handles may push a span past the clip, so it is cut back into the range from 0 to
    // clipSeconds.
    if (handleStart > 0 || handleEnd > 0) {
        for (Span& range : ranges)
            range = {std::max(range.start - handleStart, 0.0), std::min(range.end + handleEnd, clipSeconds)};
    }
    sortByStart(ranges);
    QList<Span> merged;
    for (const Span& range : ranges) {
        // Spans that only touch also merge. For example, 1–3 and 3–5 become 1–5.
        if (!merged.isEmpty() && range.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, range.end);
        else
            merged.append(range);
    }
    QList<Span> discards;
    for (const TimeRange& range : edits.crewTalk)
        discards.append({range.start, range.end});
    sortByStart(discards);
    QList<Span> zones;
    for (const Span& range : merged) {
        QList<Span> pieces = {range};
        // Each Discard is cut out of every piece left so far. One lying inside a piece splits it,
        // so 1–5 minus 2–3 leaves 1–2 and 3–5. A Discard that only touches a piece's edge leaves
        // it whole.
        for (const Span& discard : discards) {
            QList<Span> next;
            for (const Span& piece : pieces) {
                if (discard.end <= piece.start || discard.start >= piece.end) {
                    next.append(piece);
                    continue;
                }
                if (piece.start < discard.start)
                    next.append({piece.start, discard.start});
                if (discard.end < piece.end)
                    next.append({discard.end, piece.end});
            }
            pieces = next;
        }
        zones.append(pieces);
    }
    sortByStart(zones);
    return zones;
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Texts

QString KeywordExporter::applyCommaSetting(const QString& text)
{
    // With the setting absent it counts as on. Every "," becomes U+201A.
    if (!UserDefaults::shared().optionalBool(QStringLiteral("useAlternativeCommas")).value_or(true))
        return text;
    QString result = text;
    result.replace(QLatin1Char(','), QChar(0x201A));
    return result;
}

QString KeywordExporter::dialogueKeywordText(const QUuid& keywordId, const KeywordStore& keywordStore)
{
    const auto line = keywordStore.constFind(keywordId);
    if (line == keywordStore.constEnd())
        return applyCommaSetting(QStringLiteral("? ? "));
    // The number is padded to three digits, so 7 with suffix "a" gives "007a". Numbers of 1000 and
    // above keep all their digits.
    const QString number = QString::asprintf("%03lld", static_cast<long long>(line->number)) + line->suffix;
    return applyCommaSetting(number + QLatin1Char(' ') + casedSpeaker(line->character) + QLatin1Char(' ')
                             + line->dialogue);
}

// ---------------------------------------------------------------------------------------------
// Entries of one clip

QList<KWEntry> KeywordExporter::buildEntries(const ExactTime& clipStartTime, const ExactTime& clipDuration,
                                             const ClipTimelineEdits& edits, const KeywordStore& keywordStore,
                                             const ExactTime& handleStartTime, const ExactTime& handleEndTime,
                                             double frameRate, bool includeZusatztitel, bool includeActionCut,
                                             bool includeRejectedOutsideActionCut)
{
    // An unusable rate returns no entries at all, not even titles.
    const std::optional<ExactTime> frame = exactFrameDuration(frameRate);
    if (!frame)
        return {};
    const Grid grid {*frame, frameRate};
    const ExactTime handleStart = handleStartTime.isNegative() ? ExactTime() : handleStartTime;
    const ExactTime handleEnd = handleEndTime.isNegative() ? ExactTime() : handleEndTime;
    const ExactTime clipEnd = clipStartTime + clipDuration;
    const double clipSeconds = clipDuration.toSeconds();
    QList<KWEntry> entries;

    for (const EditorKeyword& block : edits.keywords) {
        if (insideDiscard(block.startSeconds, block.endSeconds, edits.crewTalk))
            continue;
        const ExactTime start = grid.position(block.startSeconds);
        const ExactTime length = std::max(grid.length(block.startSeconds, block.endSeconds), ExactTime());
        // The start handle cannot reach before the clip start. For example, a block at 1 s with a
        // 2 s handle starts at the clip start and gains only 1 s in front.
        const ExactTime handled = std::max(start - handleStart, ExactTime());
        const ExactTime entryStart = clipStartTime + handled;
        // The duration covers the handle actually taken in front, the block's length and the end
        // handle.
        ExactTime duration = length + (start - handled) + handleEnd;
        // The end is cut at the clip end. For example, in a 10 s clip, an entry at 9 s with 3 s
        // duration keeps 1 s. An entry starting past the end gets zero duration.
        if (entryStart + duration > clipEnd)
            duration = std::max(clipEnd - entryStart, ExactTime());
        entries.append({entryStart, duration, dialogueKeywordText(block.keywordId, keywordStore), KWEntry::Kind::keyword});
    }

    if (includeZusatztitel) {
        // A title made from a script line carries that line's text as its label: it exports as the
        // line's keyword marker does (the character-name case applies); any other label as written.
        QHash<QString, QUuid> lineByText;
        // The lookup is built only when titles exist. When two lines share a display text, the one
        // inserted later replaces the earlier.
        if (!edits.zusatztitel.isEmpty()) {
            for (auto it = keywordStore.cbegin(); it != keywordStore.cend(); ++it)
                lineByText.insert(it->displayText(), it.key());
        }
        // Titles take no handles; they are kept inside the clip and out of the Discards.
        for (const ZusatztitelBlockData& title : edits.zusatztitel) {
            if (insideDiscard(title.startSeconds, title.endSeconds, edits.crewTalk))
                continue;
            const ExactTime start = grid.position(title.startSeconds);
            const ExactTime end = start + std::max(grid.length(title.startSeconds, title.endSeconds), ExactTime());
            const ExactTime clampedStart = std::max(start, ExactTime());
            // A title is dropped when it starts at or after the clip's end or ends before the
            // clip's start.
            if (clampedStart >= clipDuration || end.isNegative())
                continue;
            const ExactTime clampedEnd = std::min(end, clipDuration);
            entries.append({clipStartTime + clampedStart, std::max(clampedEnd - clampedStart, ExactTime()),
                            lineByText.contains(title.label)
                                ? dialogueKeywordText(lineByText.value(title.label), keywordStore)
                                : applyCommaSetting(title.label),
                            KWEntry::Kind::keyword});
        }
    }

    // With neither switch on, the zones are never computed.
    if (!includeActionCut && !includeRejectedOutsideActionCut)
        return entries;

    const QList<Span> zones = actionCutZones(edits, clipSeconds, handleStart.toSeconds(), handleEnd.toSeconds());
    if (includeActionCut) {
        for (const Span& zone : zones)
            entries.append({clipStartTime + grid.position(zone.start), grid.length(zone.start, zone.end),
                            QStringLiteral(" Action Cut"), KWEntry::Kind::keyword});
    }
    if (includeRejectedOutsideActionCut) {
        QList<Span> gaps;
        // The gaps are everything in the clip outside the zones. For example, a 10 s clip with
        // zones 2–4 and 6–8 gives 0–2, 4–6 and 8–10.
        double cursor = 0;
        for (const Span& zone : zones) {
            if (cursor < zone.start)
                gaps.append({cursor, zone.start});
            cursor = std::max(cursor, zone.end);
        }
        if (cursor < clipSeconds)
            gaps.append({cursor, clipSeconds});
        for (const Span& gap : gaps) {
            // Start and length are rounded separately. A gap shorter than half a frame rounds to
            // zero and is skipped.
            const int64_t first = roundedFrames(gap.start, frameRate);
            const int64_t count = roundedFrames(gap.end - gap.start, frameRate);
            if (count < 1)
                continue;
            entries.append({clipStartTime + grid.frame * first, grid.frame * count, QString(),
                            KWEntry::Kind::rejectedRating});
        }
    }
    return entries;
}

ConfidenceLevel KeywordExporter::confidenceForSimilarity(double similarity)
{
    // The thresholds are inclusive, so 0.8 is high and 0.79 is medium.
    if (similarity >= 0.8)
        return ConfidenceLevel::high;
    if (similarity >= 0.5)
        return ConfidenceLevel::medium;
    return ConfidenceLevel::low;
}
