#pragma once
// Parallel offline recognition with PocketSphinx. A decoder must never be used by two threads at
// once, so the pool keeps up to maxJobs() recognisers, each with a decoder of its own, made on
// first need and kept for reuse (each loads the model once). The utterances of one recognition
// (PocketSphinxRecognizer::planChunks) are shared out between the calling thread and helper
// threads of the pool, each decoding whole utterances on a recogniser it holds; several
// recognitions running at once (one per clip group) share the same recognisers. Never more than
// maxJobs() utterances are decoded at the same time, whoever asks.
//
// The result equals that of one recogniser decoding the utterances in order: every utterance is
// decoded on its own stream with per-utterance normalisation, and the pieces are joined in
// utterance order.
//
// Model sharing: PocketSphinx memory-maps the acoustic model's mixture weights read-only, so the
// operating system holds one copy for all decoders. The language model and the dictionary are
// loaded per decoder: PocketSphinx has no way to share an acoustic model between decoders, and
// its language-model scorer keeps scratch state inside the model, so one loaded model must not
// be read by two decoders at once.
#include "speech/PocketSphinxRecognizer.h"

#include <atomic>
#include <memory>

class PocketSphinxRecognizerPool {
public:
    // The installed model, one job per core.
    static PocketSphinxRecognizerPool& shared();

    explicit PocketSphinxRecognizerPool(QString modelDirectory = PocketSphinxRecognizer::defaultModelDirectory(),
                                        int maxJobs = 0 /* one per core */);
    ~PocketSphinxRecognizerPool();
    PocketSphinxRecognizerPool(const PocketSphinxRecognizerPool&) = delete;
    PocketSphinxRecognizerPool& operator=(const PocketSphinxRecognizerPool&) = delete;

    // How many utterances may be decoded at once (at least 1; 0 or less means one per core).
    int maxJobs() const;
    void setMaxJobs(int jobs);
    // Recognisers made so far (never more than the largest maxJobs() in force).
    int recognizerCount() const;

    // Decodes the file's sound and recognises it. std::nullopt with *error on failure, and when
    // *cancel became true (checked before every utterance).
    std::optional<SpeechRecognitionOutput> recognizeFile(const QString& path, QString* error,
                                                         const std::atomic_bool* cancel = nullptr);
    // Recognises 16 kHz mono samples in utterances of at most maxUtteranceSeconds.
    std::optional<SpeechRecognitionOutput> recognizeSamples(const std::vector<int16_t>& samples, QString* error,
                                                            const std::atomic_bool* cancel = nullptr,
                                                            double maxUtteranceSeconds = 30.0);

    static QString cancelledMessage() { return QStringLiteral("Speech recognition was cancelled."); }

private:
    struct Impl;
    struct Batch;
    static void work(const std::shared_ptr<Impl>& impl, const std::shared_ptr<Batch>& batch);
    std::shared_ptr<Impl> d;
};
