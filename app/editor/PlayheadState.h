#pragma once
// The playhead of one timeline editor: its position on the clip's own timeline, the clip's
// length and source start, and the timecode text of the transport bar. The three observed
// values notify on every assignment; the frame rate is a plain copy of the editor's rate.
#include "time/Timecode.h"

#include <QObject>
#include <QString>
#include <cstdint>

class PlayheadState : public QObject {
    Q_OBJECT
public:
    explicit PlayheadState(QObject* parent = nullptr) : QObject(parent) {}

    double seconds() const { return m_seconds; }
    void setSeconds(double value);
    double clipDuration() const { return m_clipDuration; }
    void setClipDuration(double value);
    // The clip's own source start timecode as frames at frameRate(): the base of the display.
    int64_t clipStartFrames() const { return m_clipStartFrames; }
    void setClipStartFrames(int64_t value);

    const TimecodeFrameRate& frameRate() const { return m_frameRate; }
    void setFrameRate(const TimecodeFrameRate& rate) { m_frameRate = rate; }

    // "HH:MM:SS:FF": the playhead's frame (seconds × exact rate, rounded half away from zero)
    // plus clipStartFrames, wrapping past 24 hours; a negative total, a time that is not finite
    // or a count outside 64 bits reads "00:00:00:00".
    QString absoluteTimecode() const;

signals:
    void secondsChanged();
    void clipDurationChanged();
    void clipStartFramesChanged();

private:
    double m_seconds = 0;
    double m_clipDuration = 0;
    int64_t m_clipStartFrames = 0;
    TimecodeFrameRate m_frameRate;
};
