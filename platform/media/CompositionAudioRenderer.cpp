/*
 * Mixes the audio tracks of a composition into a left/right pair at 48 kHz. renderStereo opens one
 * AudioReader per segment and asks it for the segment's source range, resampled to 48 kHz with the
 * source's own channel count. It passes each chunk to foldDownAdd, which adds it into the output
 * arrays at the segment's frame position. Overlapping segments sum, and gaps stay zero because the
 * arrays grow with zero fill.
 */
#include "media/CompositionAudioRenderer.h"

#include "media/AudioReader.h"

#include <QFileInfo>
#include <cmath>

namespace CompositionAudioRenderer {

void foldDownAdd(const float* interleaved, int64_t frames, int channels, int64_t at, StereoSignal& out)
{
    if (frames <= 0 || channels <= 0 || at < 0)
        return;
    // The arrays only grow, so a later segment that ends earlier adds into what earlier segments
    // wrote instead of truncating them.
    const size_t needed = static_cast<size_t>(at + frames);
    if (out.left.size() < needed) {
        out.left.resize(needed, 0.0f);
        out.right.resize(needed, 0.0f);
    }
    for (int64_t i = 0; i < frames; ++i) {
        const float* frame = interleaved + i * channels;
        out.left[static_cast<size_t>(at + i)] += frame[0];
        // Mono feeds both sides at unit gain; otherwise only the first two channels are read and
        // any further ones are skipped by the stride.
        out.right[static_cast<size_t>(at + i)] += channels == 1 ? frame[0] : frame[1];
    }
}

std::optional<StereoSignal> renderStereo(const MediaComposition& composition, const MediaTime& duration, QString* error)
{
    StereoSignal out;
    const int64_t total = MediaTimeOps::framesAt(duration, sampleRate);
    for (const MediaComposition::Track& track : composition.tracks(MediaComposition::TrackKind::audio)) {
        for (const MediaComposition::Segment& segment : track.segments) {
            const int64_t at = MediaTimeOps::framesAt(segment.at, sampleRate);
            if (at >= total)
                continue;
            // A segment running past the requested end is read only up to that end: a segment at 8
            // s lasting 5 s, rendered for 10 s, reads 2 s of source.
            const MediaTime wanted = MediaTimeOps::compare(segment.end(), duration) > 0
                ? MediaTimeOps::subtract(duration, segment.at) : segment.duration;
            AudioReader reader;
            if (!reader.open(segment.path)) {
                if (error)
                    *error = QStringLiteral("Cannot read '%1': %2").arg(QFileInfo(segment.path).fileName(), reader.errorString());
                return std::nullopt;
            }
            // Channel count 0 keeps the source's, so the stride handed to foldDownAdd must come
            // from the reader rather than be assumed to be two.
            reader.setOutputFormat(sampleRate, 0);
            reader.setRange(segment.sourceStart, wanted);
            const int channels = reader.outputChannelCount();
            const float* data = nullptr;
            int64_t position = at;
            int64_t frames = 0;
            while ((frames = reader.readChunk(&data)) > 0 && position < total) {
                // Trims the last chunk so the arrays never hold more than total frames.
                const int64_t take = std::min(frames, total - position);
                foldDownAdd(data, take, channels, position, out);
                position += take;
            }
            if (frames < 0) {
                if (error)
                    *error = reader.errorString();
                return std::nullopt;
            }
        }
    }
    return out;
}

}
