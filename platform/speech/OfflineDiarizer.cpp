/*
 * Every awaited call of the unavailable diarizer fails with OnDeviceAsrError carrying the engine's
 * unavailability reason.
 */
#include "speech/OfflineDiarizer.h"

QCoro::Task<void> UnavailableOfflineDiarizer::prepareModels()
{
    throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
    co_return;
}

QCoro::Task<DiarizationResult> UnavailableOfflineDiarizer::process(SampleBuffer)
{
    throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
    co_return DiarizationResult();
}
