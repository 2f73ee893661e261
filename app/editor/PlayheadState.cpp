/*
 * Setters store the value and emit on every call, even when it is unchanged. absoluteTimecode
 * combines the seconds, the frame rate and the start frames.
 */
#include "editor/PlayheadState.h"

#include "time/FrameMath.h"

void PlayheadState::setSeconds(double value)
{
    m_seconds = value;
    emit secondsChanged();
}

void PlayheadState::setClipDuration(double value)
{
    m_clipDuration = value;
    emit clipDurationChanged();
}

void PlayheadState::setClipStartFrames(int64_t value)
{
    m_clipStartFrames = value;
    emit clipStartFramesChanged();
}

QString PlayheadState::absoluteTimecode() const
{
    static const QString zero = QStringLiteral("00:00:00:00");
    const std::optional<int64_t> frames = FrameMath::framesRounded(m_seconds, m_frameRate.fps());
    int64_t total = 0;
    // Adding 48 frames (2 s at 24 fps) to a start of 100 gives frame 148. An unrounded time, an
    // overflowing sum or a negative total yields the zero string.
    if (!frames || __builtin_add_overflow(*frames, m_clipStartFrames, &total) || total < 0)
        return zero;
    return Timecode::fromFrames(total, m_frameRate).toString();
}
