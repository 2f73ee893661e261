#pragma once
// The keyword spotter and vocabulary rescorer of the on-device recognition engine: a second
// pass over the audio checks recognised words against a custom vocabulary (one term per line,
// UTF-8) and proposes replacements. Not installed on this platform
// (UnavailableVocabularyBooster); tests use scripted boosters.
#include "speech/OnDeviceAsrEngine.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// A loaded custom vocabulary with its keyword-spotting tokens and models; opaque to callers.
class VocabularyContext {
public:
    virtual ~VocabularyContext() = default;
    // Number of terms in the vocabulary.
    virtual int termCount() const = 0;
};

struct KeywordSpotResult {
    std::vector<std::vector<float>> logProbabilities; // frame-wise; empty when nothing was spotted
    double frameDuration = 0;                          // seconds per frame
};

struct VocabularyReplacement {
    QString originalWord;                    // the recognised word it concerns
    std::optional<QString> replacementWord;
    bool shouldReplace = false;
};

struct RescoreResult {
    bool wasModified = false;
    QList<VocabularyReplacement> replacements;
};

struct RescoreSettings {
    double contextBiasingWeight = 3.0;
    double margin = 0.1; // seconds
    double minimumSimilarity = 0.5;
};

class VocabularyBooster {
public:
    virtual ~VocabularyBooster() = default;
    // Loads the vocabulary file with its keyword-spotting tokens, using the smaller of the
    // engine's two keyword-spotting model variants.
    virtual QCoro::Task<std::shared_ptr<VocabularyContext>> loadVocabulary(QString vocabularyFile) = 0;
    // Makes a keyword spotter from the context's models with the blank token id and spots the
    // vocabulary in the samples (no minimum score).
    virtual QCoro::Task<KeywordSpotResult> spot(std::shared_ptr<VocabularyContext> context, SampleBuffer samples,
                                                int blankTokenId) = 0;
    // Makes a rescorer (default configuration, the variant's default model folder) and rescores
    // the transcript with its token timings and the spotting result.
    virtual QCoro::Task<RescoreResult> rescore(std::shared_ptr<VocabularyContext> context, QString transcript,
                                               QList<AsrTokenTiming> tokenTimings, KeywordSpotResult spotResult,
                                               RescoreSettings settings) = 0;
};

// Every call fails with OnDeviceAsrError(UnavailableOnDeviceAsrEngine::kUnavailableReason).
class UnavailableVocabularyBooster : public VocabularyBooster {
public:
    QCoro::Task<std::shared_ptr<VocabularyContext>> loadVocabulary(QString vocabularyFile) override;
    QCoro::Task<KeywordSpotResult> spot(std::shared_ptr<VocabularyContext> context, SampleBuffer samples,
                                        int blankTokenId) override;
    QCoro::Task<RescoreResult> rescore(std::shared_ptr<VocabularyContext> context, QString transcript,
                                       QList<AsrTokenTiming> tokenTimings, KeywordSpotResult spotResult,
                                       RescoreSettings settings) override;
};
