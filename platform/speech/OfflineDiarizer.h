#pragma once
// The offline speaker diarizer of the on-device recognition engine: who speaks when, over the
// same 16 kHz mono samples the recogniser hears. Not installed on this platform
// (UnavailableOfflineDiarizer); tests use scripted diarizers.
#include "speech/OnDeviceAsrEngine.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

struct SpeakerTurn {
    QString speakerId;
    float startTime = 0; // seconds
    float endTime = 0;
};

// The turns in the order the diarizer gives them.
struct DiarizationResult {
    QList<SpeakerTurn> segments;
};

class OfflineDiarizer {
public:
    virtual ~OfflineDiarizer() = default;
    // Downloads (when needed) and loads the diarizer's models in its own default place.
    virtual QCoro::Task<void> prepareModels() = 0;
    // Diarizes the samples in memory.
    virtual QCoro::Task<DiarizationResult> process(SampleBuffer samples) = 0;
};

// Every call fails with OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason).
class UnavailableOfflineDiarizer : public OfflineDiarizer {
public:
    QCoro::Task<void> prepareModels() override;
    QCoro::Task<DiarizationResult> process(SampleBuffer samples) override;
};
