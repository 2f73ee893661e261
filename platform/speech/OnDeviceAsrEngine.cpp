/*
 * Implements the engine for a system without on-device recognition. The reason text is defined
 * once here; every coroutine request throws OnDeviceAsrError with it, and modelsExist answers
 * false. The factory methods return a new unavailable recogniser, diarizer or vocabulary booster
 * on each call.
 */
#include "speech/OnDeviceAsrEngine.h"

#include "speech/OfflineDiarizer.h"
#include "speech/VocabularyBooster.h"

const QString UnavailableOnDeviceAsrEngine::kUnavailableReason =
    QStringLiteral("On-device recognition engine is not available on this system");

namespace {

// The recogniser handed out by makeRecognizer: it reports zero decoder layers, and initialize and
// transcribe fail with the shared reason.
class UnavailableRecognizer : public OnDeviceRecognizer {
public:
    QCoro::Task<void> initialize(std::shared_ptr<OnDeviceAsrModels>) override
    {
        throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
        // The co_return makes the body a coroutine returning QCoro::Task, so the throw reaches the
        // caller when the task is awaited.
        co_return;
    }
    int decoderLayerCount() const override { return 0; }
    QCoro::Task<AsrResult> transcribe(SampleBuffer, int) override
    {
        throw OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason);
        co_return AsrResult();
    }
};

}

bool UnavailableOnDeviceAsrEngine::modelsExist(const QString&, OnDeviceModelVersion) const
{
    return false;
}

QCoro::Task<QString> UnavailableOnDeviceAsrEngine::downloadModels(OnDeviceModelVersion, QString, bool)
{
    throw OnDeviceAsrError(kUnavailableReason);
    co_return QString();
}

QCoro::Task<std::shared_ptr<OnDeviceAsrModels>> UnavailableOnDeviceAsrEngine::loadModels(OnDeviceModelVersion, QString)
{
    throw OnDeviceAsrError(kUnavailableReason);
    co_return {};
}

std::unique_ptr<OnDeviceRecognizer> UnavailableOnDeviceAsrEngine::makeRecognizer()
{
    return std::make_unique<UnavailableRecognizer>();
}

std::unique_ptr<OfflineDiarizer> UnavailableOnDeviceAsrEngine::makeDiarizer()
{
    return std::make_unique<UnavailableOfflineDiarizer>();
}

std::shared_ptr<VocabularyBooster> UnavailableOnDeviceAsrEngine::vocabularyBooster()
{
    // A shared pointer is returned, as the interface requires, so several users can hold the same
    // booster.
    return std::make_shared<UnavailableVocabularyBooster>();
}
