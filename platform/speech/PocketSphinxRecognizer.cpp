/*
 * Runs PocketSphinx over 16 kHz mono samples. recognizeFile decodes a file into samples, and
 * recognizeSamples cuts them with planChunks into utterance ranges. Each range goes to
 * Impl::decodeUtterance, which appends word pieces timed from the start of the audio. Impl holds
 * the configuration and decoder: load builds them on the first recognition call, and the
 * destructor frees them. Both recognition entry points take the Impl mutex before loading and
 * decoding, so one decoder is driven by one thread at a time. displayWord filters the decoder's
 * words, and formattedString joins the texts that are kept.
 */
#include "speech/PocketSphinxRecognizer.h"

#include "media/AudioReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace {

// Samples per 10 ms frame: 16000 / 100 = 160. planChunks measures energy per frame and cuts only
// at multiples of this, so every chunk but the last starts and ends on a frame boundary.
constexpr int kFrameSamples = PocketSphinxRecognizer::sampleRate / 100; // 10 ms

// The acoustic model is a folder, while the language model and dictionary are single files;
// modelFilesExist checks the folder through its "mdef" file.
QString acousticModelPath(const QString& dir) { return QDir(dir).filePath(QStringLiteral("en-us")); }
QString languageModelPath(const QString& dir) { return QDir(dir).filePath(QStringLiteral("en-us.lm.bin")); }
QString dictionaryPath(const QString& dir) { return QDir(dir).filePath(QStringLiteral("cmudict-en-us.dict")); }

}

struct PocketSphinxRecognizer::Impl {
    QString modelDirectory;
    std::mutex mutex;
    // config and decoder stay null until load succeeds, and a failed load leaves them null again,
    // so a later call retries from scratch.
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    // Frames per second for turning decoder frame numbers into seconds; stays 100 unless the
    // configuration reports a positive "-frate".
    int frameRate = 100;

    ~Impl()
    {
        // The decoder is freed before the configuration it was built from.
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }

    bool load(QString* error)
    {
        // A non-null decoder means an earlier load succeeded, so later calls return at once.
        if (decoder)
            return true;
        auto fail = [&](const QString& message) {
            if (error)
                *error = message;
            return false;
        };
        // A missing model fails here with the folder named in the message, before any library
        // call.
        if (!modelFilesExist(modelDirectory))
            return fail(QStringLiteral("The speech model is not installed in %1.").arg(modelDirectory));
        // The encoded paths stay alive in these locals until load returns, so the pointers handed
        // to cmd_ln_init remain valid.
        const QByteArray hmm = QFile::encodeName(acousticModelPath(modelDirectory));
        const QByteArray lm = QFile::encodeName(languageModelPath(modelDirectory));
        const QByteArray dict = QFile::encodeName(dictionaryPath(modelDirectory));
        // The library's log stream is one for the whole process: the decoder's own progress
        // output would flood the log, so it is switched off once, here, rather than per decoder
        // with "-logfn" (which closes and reopens that shared stream while other decoders may be
        // writing to it). Decoders are made one at a time; decoding runs in parallel.
        static std::once_flag quiet;
        std::call_once(quiet, [] { err_set_logfp(nullptr); });
        // Static, so it is shared by every recogniser in the process; it is held through both
        // cmd_ln_init and ps_init.
        static std::mutex creation;
        std::lock_guard creating(creation);
        // Silence removal stays off: it drops frames, and word times would no longer match the audio.
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                             dict.constData(), "-remove_silence", "no", nullptr);
        if (!config)
            return fail(QStringLiteral("The speech recogniser could not be configured."));
        // If the model does not load, the configuration is freed and nulled so the object goes
        // back to its unloaded state.
        decoder = ps_init(config);
        if (!decoder) {
            cmd_ln_free_r(config);
            config = nullptr;
            return fail(QStringLiteral("The speech model in %1 could not be loaded.").arg(modelDirectory));
        }
        const int32 rate = cmd_ln_int32_r(config, "-frate");
        if (rate > 0)
            frameRate = rate;
        return true;
    }

    // Decodes one utterance; appends its words with times shifted by offsetSeconds and capped at
    // the utterance's end.
    bool decodeUtterance(const int16_t* samples, size_t count, double offsetSeconds, QList<RecognizedWordPiece>& out,
                         QString* error)
    {
        auto fail = [&](const QString& message) {
            if (error)
                *error = message;
            return false;
        };
        // A fresh stream per utterance starts its frame count at zero; the whole utterance is
        // given at once so the decoder normalises it over all of its frames.
        if (ps_start_stream(decoder) < 0 || ps_start_utt(decoder) < 0)
            return fail(QStringLiteral("The speech recogniser could not start an utterance."));
        // Full-utterance mode passes all samples in one call. On failure the utterance is still
        // ended before returning, so the next call can start a new one.
        if (ps_process_raw(decoder, samples, count, FALSE, TRUE) < 0) {
            ps_end_utt(decoder);
            return fail(QStringLiteral("The speech recogniser failed to process the audio."));
        }
        if (ps_end_utt(decoder) < 0)
            return fail(QStringLiteral("The speech recogniser failed to finish the utterance."));

        // Times are capped at this end. Example: offset 30 s and 480000 samples give 30 + 480000 /
        // 16000 = 60 s.
        const double utteranceEnd = offsetSeconds + double(count) / sampleRate;
        logmath_t* logmath = ps_get_logmath(decoder);
        // Walks the segments of the best hypothesis; displayWord drops fillers and strips "(n)"
        // suffixes.
        for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
            const std::optional<QString> word = displayWord(QString::fromUtf8(ps_seg_word(seg)));
            if (!word)
                continue;
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            int32 acoustic = 0, language = 0, backoff = 0;
            // Only the log posterior is used; the acoustic, language and backoff outputs are
            // ignored.
            const int32 logPosterior = ps_seg_prob(seg, &acoustic, &language, &backoff);
            RecognizedWordPiece piece;
            piece.text = *word;
            // Example: offset 30 s, frame rate 100 and startFrame 250 give 30 + 2.5 = 32.5 s. A
            // negative start frame counts as 0.
            piece.timestamp = std::min(offsetSeconds + double(std::max(startFrame, 0)) / frameRate, utteranceEnd);
            // endFrame is inclusive, hence the +1. Example: frames 250 to 279 end at 30 + 280 /
            // 100 = 32.8 s, so the duration is 0.3 s. The max keeps the end from falling before
            // the start.
            const double end = std::min(offsetSeconds + double(std::max(endFrame + 1, startFrame)) / frameRate,
                                        utteranceEnd);
            // When both ends are capped at utteranceEnd, the duration becomes 0 rather than
            // negative.
            piece.duration = std::max(0.0, end - piece.timestamp);
            // logmath_exp turns the log posterior into a linear probability, which is then held
            // within 0 to 1.
            piece.confidence = std::clamp(logmath_exp(logmath, logPosterior), 0.0, 1.0);
            out.append(piece);
        }
        return true;
    }
};

QString PocketSphinxRecognizer::defaultModelDirectory()
{
    // POCKETSPHINX_MODEL_DIR is a macro that must be defined when this file is compiled.
    return QStringLiteral(POCKETSPHINX_MODEL_DIR);
}

bool PocketSphinxRecognizer::modelFilesExist(const QString& modelDirectory)
{
    // True only when all three are regular files; the acoustic model counts as present when its
    // "mdef" file is.
    return QFileInfo(QDir(acousticModelPath(modelDirectory)).filePath(QStringLiteral("mdef"))).isFile()
        && QFileInfo(languageModelPath(modelDirectory)).isFile() && QFileInfo(dictionaryPath(modelDirectory)).isFile();
}

bool PocketSphinxRecognizer::isAvailable()
{
    return modelFilesExist(defaultModelDirectory());
}

bool PocketSphinxRecognizer::supportsLocale(const QString& localeIdentifier)
{
    QString normalized = localeIdentifier;
    // "en_us" becomes "en-us" and matches case-insensitively; "en" or "en-GB" do not.
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    return normalized.compare(QStringLiteral("en-US"), Qt::CaseInsensitive) == 0;
}

PocketSphinxRecognizer& PocketSphinxRecognizer::shared()
{
    // Never deleted, so it stays valid until the process ends; the static initialisation runs once
    // even under concurrent first calls.
    static PocketSphinxRecognizer* instance = new PocketSphinxRecognizer();
    return *instance;
}

// Only records the folder; the model is loaded on the first recognition call.
PocketSphinxRecognizer::PocketSphinxRecognizer(QString modelDirectory) : d(std::make_unique<Impl>())
{
    d->modelDirectory = std::move(modelDirectory);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() = default;

QString PocketSphinxRecognizer::modelDirectory() const
{
    return d->modelDirectory;
}

std::optional<SpeechRecognitionOutput> PocketSphinxRecognizer::recognizeFile(const QString& path, QString* error)
{
    QString decodeError;
    const std::optional<std::vector<int16_t>> samples = AudioDecode::decodeMono16kInt16(path, &decodeError);
    if (!samples) {
        if (error)
            *error = QStringLiteral("The audio of %1 could not be read: %2").arg(QFileInfo(path).fileName(), decodeError);
        return std::nullopt;
    }
    return recognizeSamples(*samples, error);
}

std::optional<SpeechRecognitionOutput> PocketSphinxRecognizer::recognizeSamples(const std::vector<int16_t>& samples,
                                                                                QString* error,
                                                                                double maxUtteranceSeconds)
{
    // The lock is held for the whole recognition, so other callers on this instance wait until it
    // finishes.
    std::lock_guard lock(d->mutex);
    // Loading happens even for empty input, so a missing model still fails here.
    if (!d->load(error))
        return std::nullopt;
    SpeechRecognitionOutput output;
    // With the default 30 s, the search window is min(10, 30 / 3) = 10 s. Empty samples give no
    // chunks, so the output has no pieces and an empty string.
    for (const Chunk& chunk : planChunks(samples, maxUtteranceSeconds, searchSecondsFor(maxUtteranceSeconds))) {
        // Example: a chunk starting at sample 480000 is offset by 30 s.
        const double offset = double(chunk.begin) / sampleRate;
        // On a failure the pieces already decoded are dropped with the local output.
        if (!d->decodeUtterance(samples.data() + chunk.begin, size_t(chunk.end - chunk.begin), offset, output.pieces,
                                error))
            return std::nullopt;
    }
    output.formattedString = formattedString(output.pieces);
    return output;
}

bool PocketSphinxRecognizer::recognizeUtterance(const int16_t* samples, size_t count, double offsetSeconds,
                                                QList<RecognizedWordPiece>& out, QString* error)
{
    std::lock_guard lock(d->mutex);
    // Decoding runs only after load succeeds, and *error holds the message from whichever step
    // failed.
    return d->load(error) && d->decodeUtterance(samples, count, offsetSeconds, out, error);
}

QString PocketSphinxRecognizer::formattedString(const QList<RecognizedWordPiece>& pieces)
{
    QStringList words;
    for (const RecognizedWordPiece& piece : pieces)
        words.append(piece.text);
    return words.join(QLatin1Char(' '));
}

std::vector<PocketSphinxRecognizer::Chunk> PocketSphinxRecognizer::planChunks(const std::vector<int16_t>& samples,
                                                                              double maxSeconds, double searchSeconds)
{
    std::vector<Chunk> chunks;
    const int64_t total = int64_t(samples.size());
    if (total == 0)
        return chunks;
    // Seconds become 10 ms frames: 30 s gives 3000 frames, and the window is held between 1 and
    // that count. Example: 10 s gives 1000.
    const int64_t maxFrames = std::max<int64_t>(1, int64_t(maxSeconds * 100));
    const int64_t searchFrames = std::clamp<int64_t>(int64_t(searchSeconds * 100), 1, maxFrames);

    // Energy of each 10 ms frame, then averaged over 200 ms around it.
    const int64_t frameCount = (total + kFrameSamples - 1) / kFrameSamples;
    // The last frame may be partial. Example: 16050 samples give (16050 + 159) / 160 = 101 frames.
    std::vector<double> energy(size_t(frameCount), 0.0);
    for (int64_t i = 0; i < total; ++i) {
        const double v = samples[size_t(i)];
        energy[size_t(i / kFrameSamples)] += v * v;
    }
    // Prefix sums let each window's energy be found with one subtraction.
    std::vector<double> prefix(size_t(frameCount) + 1, 0.0);
    for (int64_t f = 0; f < frameCount; ++f)
        prefix[size_t(f) + 1] = prefix[size_t(f)] + energy[size_t(f)];
    auto smoothed = [&](int64_t f) {
        const int64_t lo = std::max<int64_t>(0, f - 10);
        const int64_t hi = std::min<int64_t>(frameCount, f + 10);
        // The window is [f-10, f+10), which is 20 frames or 200 ms, trimmed at the edges and
        // divided by its real length. Example: f = 3 averages frames 0 to 12, which is 13 frames.
        return (prefix[size_t(hi)] - prefix[size_t(lo)]) / double(hi - lo);
    };

    int64_t beginFrame = 0;
    while (beginFrame < frameCount) {
        // When the rest fits within maxFrames, it becomes the last chunk and ends exactly at
        // total.
        if (frameCount - beginFrame <= maxFrames) {
            chunks.push_back({ beginFrame * kFrameSamples, total });
            break;
        }
        // Cut at the start of the quietest frame of the last stretch (the latest one on a tie).
        int64_t cutFrame = beginFrame + maxFrames;
        // Frame beginFrame + maxFrames lies inside the audio here, because more than maxFrames
        // frames remain. Example: begin 0, maxFrames 3000 and searchFrames 1000 search frames 2001
        // to 3000; "<=" keeps the latest frame on a tie.
        double quietest = smoothed(cutFrame);
        for (int64_t f = beginFrame + maxFrames - searchFrames + 1; f <= beginFrame + maxFrames; ++f) {
            const double e = smoothed(f);
            if (e <= quietest) {
                quietest = e;
                cutFrame = f;
            }
        }
        // Keeps every chunk at least one frame long, so the loop always advances.
        cutFrame = std::max(cutFrame, beginFrame + 1);
        chunks.push_back({ beginFrame * kFrameSamples, cutFrame * kFrameSamples });
        beginFrame = cutFrame;
    }
    return chunks;
}

std::optional<QString> PocketSphinxRecognizer::displayWord(const QString& decoderWord)
{
    const QString word = decoderWord.trimmed();
    if (word.isEmpty())
        return std::nullopt;
    const QChar first = word.front();
    // Words beginning with '<', '[' or '+' are silence or noise fillers and are not shown.
    if (first == QLatin1Char('<') || first == QLatin1Char('[') || first == QLatin1Char('+'))
        return std::nullopt;
    static const QRegularExpression alternate(QStringLiteral("\\(\\d+\\)$"));
    QString shown = word;
    // Removes a trailing "(digits)": "the(2)" becomes "the".
    shown.remove(alternate);
    // A word made only of the suffix, such as "(2)", leaves nothing and is dropped.
    if (shown.isEmpty())
        return std::nullopt;
    return shown;
}
