/*
 * Shares the utterances of one recognition between the calling thread and helper threads.
 * recognizeSamples plans chunks into a Batch, starts helpers that each run work, and then runs
 * work itself. work acquires a recogniser from Impl, claims chunk indexes one at a time under the
 * batch mutex, decodes each with recognizeUtterance and stores its pieces by index, then releases
 * the recogniser. Impl caps the recognisers in use at maxJobs and reuses idle ones. The caller
 * waits until nothing is left to take or in flight, then joins the pieces in chunk order.
 */
#include "speech/PocketSphinxRecognizerPool.h"

#include "media/AudioReader.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <vector>

struct PocketSphinxRecognizerPool::Impl {
    QString modelDirectory;
    QThreadPool helpers;
    mutable std::mutex mutex;
    std::condition_variable available;
    // Owns every recogniser made; idle holds non-owning pointers into it for those not currently
    // acquired.
    std::vector<std::unique_ptr<PocketSphinxRecognizer>> recognizers;
    std::vector<PocketSphinxRecognizer*> idle;
    int maxJobs = 1;
    // Recognisers acquired and not yet released; acquire lets this grow only while it is below
    // maxJobs.
    int busy = 0;

    ~Impl() { helpers.waitForDone(); }

    // A recogniser for this thread alone; waits while maxJobs are in use.
    PocketSphinxRecognizer* acquire()
    {
        std::unique_lock lock(mutex);
        // Woken by release and setMaxJobs; the predicate is checked again under the lock after
        // each wake.
        available.wait(lock, [this] { return busy < maxJobs; });
        ++busy;
        if (!idle.empty()) {
            PocketSphinxRecognizer* recognizer = idle.back();
            idle.pop_back();
            return recognizer;
        }
        // A new recogniser is made only when none is idle, so the count grows only as far as
        // concurrent use has reached.
        recognizers.push_back(std::make_unique<PocketSphinxRecognizer>(modelDirectory));
        return recognizers.back().get();
    }

    void release(PocketSphinxRecognizer* recognizer)
    {
        {
            std::lock_guard lock(mutex);
            idle.push_back(recognizer);
            --busy;
        }
        // Notified after the lock is dropped; one freed slot wakes one waiter.
        available.notify_one();
    }
};

// The utterances of one recognition, taken one at a time by whoever is free.
struct PocketSphinxRecognizerPool::Batch {
    const std::vector<int16_t>* samples = nullptr; // alive until the caller has collected every utterance
    std::vector<PocketSphinxRecognizer::Chunk> chunks;
    // One slot per chunk, written by index, so the final order does not depend on which thread
    // finishes first.
    std::vector<QList<RecognizedWordPiece>> pieces;
    const std::atomic_bool* cancel = nullptr;

    std::mutex mutex;
    std::condition_variable settled;
    size_t next = 0;     // the next utterance to take; set to the end on failure or cancellation
    size_t inFlight = 0; // utterances being decoded
    QString error;       // the first failure

    // True only when no chunk is left to claim and none is being decoded; the caller waits on
    // this.
    bool isSettled() const { return next >= chunks.size() && inFlight == 0; }
};

namespace {

int coreCount()
{
    // idealThreadCount is not trusted to be positive, so the result is at least 1.
    return std::max(1, QThread::idealThreadCount());
}

}

PocketSphinxRecognizerPool& PocketSphinxRecognizerPool::shared()
{
    // Never deleted, so it stays valid until the process ends.
    static PocketSphinxRecognizerPool* instance = new PocketSphinxRecognizerPool();
    return *instance;
}

PocketSphinxRecognizerPool::PocketSphinxRecognizerPool(QString modelDirectory, int maxJobs)
    : d(std::make_shared<Impl>())
{
    d->modelDirectory = std::move(modelDirectory);
    setMaxJobs(maxJobs);
}

PocketSphinxRecognizerPool::~PocketSphinxRecognizerPool() = default;

int PocketSphinxRecognizerPool::maxJobs() const
{
    std::lock_guard lock(d->mutex);
    return d->maxJobs;
}

void PocketSphinxRecognizerPool::setMaxJobs(int jobs)
{
    // Example: 0 or a negative value on an 8-core machine gives 8.
    const int count = jobs > 0 ? jobs : coreCount();
    {
        std::lock_guard lock(d->mutex);
        d->maxJobs = count;
    }
    d->helpers.setMaxThreadCount(count);
    // Threads waiting in acquire recheck their slot against the new limit.
    d->available.notify_all();
}

int PocketSphinxRecognizerPool::recognizerCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->recognizers.size());
}

std::optional<SpeechRecognitionOutput> PocketSphinxRecognizerPool::recognizeFile(const QString& path, QString* error,
                                                                                const std::atomic_bool* cancel)
{
    QString decodeError;
    const std::optional<std::vector<int16_t>> samples = AudioDecode::decodeMono16kInt16(path, &decodeError);
    if (!samples) {
        if (error)
            *error = QStringLiteral("The audio of %1 could not be read: %2").arg(QFileInfo(path).fileName(), decodeError);
        return std::nullopt;
    }
    return recognizeSamples(*samples, error, cancel);
}

void PocketSphinxRecognizerPool::work(const std::shared_ptr<Impl>& impl, const std::shared_ptr<Batch>& batch)
{
    // Must run under the batch mutex. It records the cancel message only if no error came first,
    // moves next to the end so nothing more is claimed, and wakes the caller. Utterances already
    // being decoded still finish.
    const auto takeNothingWhenCancelled = [&batch] {
        if (batch->next < batch->chunks.size() && batch->cancel && batch->cancel->load()) {
            if (batch->error.isEmpty())
                batch->error = cancelledMessage();
            batch->next = batch->chunks.size();
            batch->settled.notify_all();
        }
    };
    {
        std::lock_guard lock(batch->mutex);
        takeNothingWhenCancelled();
        // Returns before acquire, so a helper with nothing to take never holds a recogniser.
        if (batch->next >= batch->chunks.size())
            return;
    }
    PocketSphinxRecognizer* recognizer = impl->acquire();
    for (;;) {
        size_t index = 0;
        {
            std::lock_guard lock(batch->mutex);
            takeNothingWhenCancelled();
            if (batch->next >= batch->chunks.size())
                break;
            // The claim and the inFlight increment happen under one lock, so isSettled cannot be
            // true while a claimed chunk is unfinished.
            index = batch->next++;
            ++batch->inFlight;
        }
        // chunks is not changed after helpers start, and samples stays valid while inFlight is
        // nonzero, because the caller waits for isSettled before clearing it.
        const PocketSphinxRecognizer::Chunk& chunk = batch->chunks[index];
        QList<RecognizedWordPiece> pieces;
        QString error;
        // Example: a chunk starting at sample 960000 is timed from 960000 / 16000 = 60 s.
        const bool ok = recognizer->recognizeUtterance(batch->samples->data() + chunk.begin,
                                                       size_t(chunk.end - chunk.begin),
                                                       double(chunk.begin) / PocketSphinxRecognizer::sampleRate, pieces,
                                                       &error);
        std::lock_guard lock(batch->mutex);
        --batch->inFlight;
        if (ok) {
            batch->pieces[index] = std::move(pieces);
        } else {
            if (batch->error.isEmpty())
                batch->error = error;
            batch->next = batch->chunks.size();
        }
        batch->settled.notify_all();
    }
    // The recogniser goes back to the idle list only after this thread has nothing left to take.
    impl->release(recognizer);
}

std::optional<SpeechRecognitionOutput> PocketSphinxRecognizerPool::recognizeSamples(const std::vector<int16_t>& samples,
                                                                                   QString* error,
                                                                                   const std::atomic_bool* cancel,
                                                                                   double maxUtteranceSeconds)
{
    // Shared ownership lets helpers started after this call returns still reach the batch safely.
    auto batch = std::make_shared<Batch>();
    batch->samples = &samples;
    batch->cancel = cancel;
    batch->chunks = PocketSphinxRecognizer::planChunks(samples, maxUtteranceSeconds,
                                                       PocketSphinxRecognizer::searchSecondsFor(maxUtteranceSeconds));
    batch->pieces.resize(batch->chunks.size());
    // With no chunks, no work would load a decoder, so the model is checked here; otherwise empty
    // input gives empty output.
    if (batch->chunks.empty() && !PocketSphinxRecognizer::modelFilesExist(d->modelDirectory)) {
        if (error)
            *error = QStringLiteral("The speech model is not installed in %1.").arg(d->modelDirectory);
        return std::nullopt;
    }

    // Helpers for the utterances beyond the first; this thread decodes too.
    const size_t helpers = std::min(batch->chunks.size(), size_t(maxJobs())) - std::min<size_t>(1, batch->chunks.size());
    for (size_t i = 0; i < helpers; ++i) {
        std::shared_ptr<Impl> impl = d;
        d->helpers.start([impl, batch] { work(impl, batch); });
    }
    // The calling thread decodes as well, so a recognition progresses even when every helper
    // thread is busy.
    work(d, batch);
    {
        std::unique_lock lock(batch->mutex);
        batch->settled.wait(lock, [&] { return batch->isSettled(); });
        // Helpers that start from now on find nothing left to take and never touch the samples.
        batch->samples = nullptr;
        if (!batch->error.isEmpty()) {
            if (error)
                *error = batch->error;
            return std::nullopt;
        }
    }
    SpeechRecognitionOutput output;
    // Joined in chunk order, which matches what a single recogniser would produce.
    for (QList<RecognizedWordPiece>& pieces : batch->pieces)
        output.pieces.append(std::move(pieces));
    output.formattedString = PocketSphinxRecognizer::formattedString(output.pieces);
    return output;
}
