#pragma once
// SMPTE timecode: frame rates and HH:MM:SS:FF timecodes within a 24-hour day.
//
// A TimecodeFrameRate is one of the standard timecode rates. Its exact frame duration (for
// 23.976: 1001/24000 s) turns times into frames; its nominal rate (24 for 23.976) counts the
// frames of a timecode second. Drop-frame counting (29.97 and 59.94 only) skips frame labels
// 00 and 01 (00-03 at 59.94) at the start of every minute except minutes divisible by ten.
#include "time/ExactTime.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

class TimecodeFrameRate {
public:
    // 24 fps.
    TimecodeFrameRate();

    static TimecodeFrameRate fps23_976();
    static TimecodeFrameRate fps24();
    static TimecodeFrameRate fps25();
    static TimecodeFrameRate fps29_97();      // non-drop-frame
    static TimecodeFrameRate fps29_97DF();    // drop-frame
    static TimecodeFrameRate fps30();
    static TimecodeFrameRate fps47_952();
    static TimecodeFrameRate fps48();
    static TimecodeFrameRate fps50();
    static TimecodeFrameRate fps59_94();      // non-drop-frame
    static TimecodeFrameRate fps59_94DF();    // drop-frame
    static TimecodeFrameRate fps60();
    static TimecodeFrameRate fps100();
    static TimecodeFrameRate fps119_88();
    static TimecodeFrameRate fps120();
    // Every rate above, slowest first.
    static QList<TimecodeFrameRate> allRates();

    // The rate whose frame duration equals frameDuration exactly (after reduction, so
    // "2002/48000s" is 23.976); dropFrame selects the drop-frame variant, which exists only for
    // 29.97 and 59.94. std::nullopt for any other duration or a drop-frame request elsewhere.
    static std::optional<TimecodeFrameRate> fromFrameDuration(const ExactTime& frameDuration, bool dropFrame = false);
    // From FCPXML attributes: frameDuration ("1001/30000s", "100/2500s") and tcFormat ("DF",
    // "NDF", or empty for non-drop-frame). Sets *error (when given) on failure.
    static std::optional<TimecodeFrameRate> fromFCPXML(QStringView frameDuration, QStringView tcFormat = {},
                                                       QString* error = nullptr);

    // Exact duration of one frame (1001/24000 s at 23.976).
    ExactTime frameDuration() const { return m_frameDuration; }
    // Exact frames per second as a fraction (24000/1001 at 23.976).
    ExactTime rate() const;
    // Frames per second as a double (23.976023976...).
    double fps() const;
    // Frames per timecode second (24 at 23.976, 30 at 29.97).
    int nominalFps() const { return m_nominalFps; }
    bool isDropFrame() const { return m_dropFrame; }
    // Frame labels dropped at the start of each minute (0, 2 at 29.97 DF, 4 at 59.94 DF).
    int droppedFramesPerMinute() const;
    // Frames in a 24-hour timecode day at this rate.
    int64_t framesPerDay() const;
    // "23.976", "24", "29.97", "29.97 DF", "59.94", ...
    QString displayName() const;
    // "DF" or "NDF", as FCPXML writes tcFormat.
    QString tcFormat() const { return m_dropFrame ? QStringLiteral("DF") : QStringLiteral("NDF"); }

    friend bool operator==(const TimecodeFrameRate&, const TimecodeFrameRate&) = default;

private:
    TimecodeFrameRate(int64_t durationNum, int64_t durationDen, int nominalFps, bool dropFrame);
    ExactTime m_frameDuration;
    int m_nominalFps = 24;
    bool m_dropFrame = false;
};

class Timecode {
public:
    static constexpr int kDefaultSubFramesDivisor = 100;

    // 00:00:00:00 at 24 fps.
    Timecode() = default;

    // The timecode of a frame count since 00:00:00:00; counts outside the day wrap around it
    // (negative counts count back from the end of the day).
    static Timecode fromFrames(int64_t frames, const TimecodeFrameRate& rate);
    // The timecode at a time: time × exact rate in sub-frames (rounded to the nearest sub-frame),
    // whole frames kept, within the day with wrap-around. std::nullopt for an invalid time or
    // overflow.
    static std::optional<Timecode> fromTime(const ExactTime& time, const TimecodeFrameRate& rate,
                                            int subFramesDivisor = kDefaultSubFramesDivisor);
    // Reads "HH:MM:SS:FF" (any of ':' ';' '.' ',' as separators; hours 0-23, minutes and seconds
    // 0-59, frames below the nominal rate, not a dropped label at drop-frame rates).
    static std::optional<Timecode> parse(QStringView text, const TimecodeFrameRate& rate, QString* error = nullptr);
    // Builds from components; std::nullopt when one is out of range (rules of parse()).
    static std::optional<Timecode> fromComponents(int hours, int minutes, int seconds, int frames,
                                                  const TimecodeFrameRate& rate);

    int hours() const { return m_hours; }
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    int frames() const { return m_frames; }
    int subFrames() const { return m_subFrames; }
    int subFramesDivisor() const { return m_subFramesDivisor; }
    const TimecodeFrameRate& frameRate() const { return m_rate; }

    // Whole frames since 00:00:00:00 (sub-frames dropped).
    int64_t frameCount() const;
    // frameCount() × frame duration (+ sub-frames), exactly.
    ExactTime toExactTime() const;
    // "HH:MM:SS:FF" with ';' before the frames at drop-frame rates; frames get three digits at
    // rates above 99 frames per second. Sub-frames are not shown.
    QString toString() const;

    friend bool operator==(const Timecode&, const Timecode&) = default;

private:
    TimecodeFrameRate m_rate;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    int m_frames = 0;
    int m_subFrames = 0;
    int m_subFramesDivisor = kDefaultSubFramesDivisor;
};
