/*
 * Edits a list of transcription segments in place and formats segment times and confidences for
 * display. Splitting and merging rebuild the affected entries at the same index, so the other
 * segments keep their order. Every segment that is split, merged or re-texted loses its word
 * timings.
 */
#include "transcription/SegmentEditing.h"

#include <cmath>
#include <limits>

namespace SegmentEditing {

QStringList words(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

bool splitSegment(QList<TranscriptionSegment>& segments, qsizetype index, qsizetype wordIndex)
{
    if (index < 0 || index >= segments.size())
        return false;
    const TranscriptionSegment segment = segments.at(index);
    const QStringList list = words(segment.text);
    const qsizetype n = list.size();
    // Each part must keep at least one word, so a one-word segment cannot be split and an
    // out-of-range word index is refused.
    if (wordIndex <= 0 || wordIndex >= n)
        return false;
    // The cut time is proportional to the word position: a 10–14 s segment of 4 words split at
    // word 1 gives 10 + 0.25 × 4 = 11 s.
    const double t = segment.startTime
        + (static_cast<double>(wordIndex) / static_cast<double>(n)) * (segment.endTime - segment.startTime);

    TranscriptionSegment first = segment;
    first.text = list.mid(0, wordIndex).join(QLatin1Char(' '));
    first.endTime = t;
    first.words = std::nullopt;

    TranscriptionSegment second = segment;
    // A fresh id, so the two parts do not share the original's id.
    second.id = QUuid::createUuid();
    second.text = list.mid(wordIndex).join(QLatin1Char(' '));
    second.startTime = t;
    second.words = std::nullopt;

    segments.removeAt(index);
    segments.insert(index, second);
    // Inserting the second part first and then the first part at the same index leaves them in
    // reading order.
    segments.insert(index, first);
    return true;
}

bool mergeSegments(QList<TranscriptionSegment>& segments, qsizetype index)
{
    // Needs a following segment; on an empty list size() - 1 is -1, so every index fails.
    if (index < 0 || index >= segments.size() - 1)
        return false;
    const TranscriptionSegment a = segments.at(index);
    const TranscriptionSegment b = segments.at(index + 1);
    // Starts from a default segment, so fields other than those set below take their default
    // values, not the first segment's.
    TranscriptionSegment merged;
    merged.id = a.id;
    merged.text = a.text + QLatin1Char(' ') + b.text;
    merged.startTime = a.startTime;
    merged.endTime = b.endTime;
    merged.speakerId = a.speakerId ? a.speakerId : b.speakerId;
    // A plain average, not weighted by the parts' lengths or durations.
    merged.confidence = (a.confidence + b.confidence) * 0.5;
    merged.words = std::nullopt;
    segments.removeAt(index + 1);
    segments.removeAt(index);
    segments.insert(index, merged);
    return true;
}

bool updateSegmentText(QList<TranscriptionSegment>& segments, qsizetype index, const QString& newText)
{
    if (index < 0 || index >= segments.size())
        return false;
    TranscriptionSegment& segment = segments[index];
    segment.text = newText;
    segment.words = std::nullopt;
    return true;
}

QString formatTime(double seconds)
{
    // The bound also keeps the later conversion to long long in range.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return QStringLiteral("--:--.--");
    const double whole = std::trunc(seconds);
    const long long s = static_cast<long long>(whole);
    // Hundredths are truncated, not rounded: 2.999 gives "00:02.99".
    const long long h = static_cast<long long>(std::trunc((seconds - whole) * 100));
    return QString::asprintf("%02lld:%02lld.%02lld", s / 60, s % 60, h);
}

QString confidenceLabel(double confidence)
{
    if (!std::isfinite(confidence) || std::fabs(confidence) > 1e15)
        return QStringLiteral("–");
    // 0.805 gives trunc(80.5) = 80, so "80%".
    return QString::number(static_cast<long long>(std::trunc(confidence * 100))) + QLatin1Char('%');
}

ConfidenceLevel confidenceLevel(double confidence)
{
    // NaN fails both comparisons and falls through to low.
    if (confidence > 0.8)
        return ConfidenceLevel::high;
    if (confidence > 0.5)
        return ConfidenceLevel::medium;
    return ConfidenceLevel::low;
}

}
