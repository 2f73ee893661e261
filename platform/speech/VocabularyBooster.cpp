/*
 * Implements the booster for a build without on-device keyword spotting. Each of the three
 * coroutines ignores its arguments and throws OnDeviceAsrError with the engine's unavailable
 * reason.
 */
#include "speech/VocabularyBooster.h"

QCoro::Task<std::shared_ptr<VocabularyContext>> UnavailableVocabularyBooster::loadVocabulary(QString)
{
    throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
    // The unreachable co_return makes this body a coroutine. The throw is therefore handled by the
    // task's promise rather than escaping the call directly.
    co_return {};
}

QCoro::Task<KeywordSpotResult> UnavailableVocabularyBooster::spot(std::shared_ptr<VocabularyContext>, SampleBuffer, int)
{
    throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
    co_return KeywordSpotResult();
}

QCoro::Task<RescoreResult> UnavailableVocabularyBooster::rescore(std::shared_ptr<VocabularyContext>, QString,
                                                                 QList<AsrTokenTiming>, KeywordSpotResult,
                                                                 RescoreSettings)
{
    throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
    co_return RescoreResult();
}
