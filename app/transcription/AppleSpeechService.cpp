/*
 * Transcribes audio files through the PocketSphinx recogniser pool and publishes its state through
 * one shared service object. transcribe checks authorisation, locale and availability, then marks
 * itself as transcribing. It runs the recogniser on a worker thread through QtConcurrent, passes
 * the outcome through a RecognitionCallbackHandler, and merges the raw pieces with
 * combineSegmentsIntoSentences, reporting progress at 0.1, 0.8 and 1.0. transcribeFromData writes
 * the given bytes to a private temporary file, calls transcribe on it and removes the file
 * afterwards. setIdle ends the transcribing state both on success and when the recogniser reports
 * an error.
 */
#include "transcription/AppleSpeechService.h"

#include "core/ValueFormatter.h"
#include "core/AppPaths.h"
#include "transcription/AppleSpeechRecognition.h"
#include "core/Log.h"
#include "speech/PocketSphinxRecognizer.h"
#include "speech/PocketSphinxRecognizerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

void logLine(const QString& message)
{
    klogLine(QStringLiteral("[AppleSpeechService] ") + message);
}

// What one run of the recogniser hands back to the main thread: a final result or an error.
struct RecognizerCallback {
    // runRecognizer sets exactly one of these two fields.
    std::optional<SpeechRecognitionResult> result;
    std::optional<SpeechRecognizerError> error;
};

// Runs on a pool thread. A missing output becomes an error carrying the pool's message. A
// successful output is always marked final, so the handler resumes on it at once. The cancel flag
// is passed through to the pool.
RecognizerCallback runRecognizer(const QString& path, const std::atomic_bool* cancel)
{
    RecognizerCallback callback;
    QString error;
    std::optional<SpeechRecognitionOutput> output = PocketSphinxRecognizerPool::shared().recognizeFile(path, &error, cancel);
    if (!output) {
        callback.error = SpeechRecognizerError(error);
        return callback;
    }
    SpeechRecognitionResult result;
    result.isFinal = true;
    result.bestTranscription = std::move(*output);
    callback.result = std::move(result);
    return callback;
}

QString localPath(const QUrl& url)
{
    // A URL that is not a local file falls back to its path component.
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

}

// MARK: - Errors

AppleSpeechError::AppleSpeechError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload))
{
    // The UTF-8 text is kept in a member because what() hands out a pointer that must stay valid
    // after it returns.
    m_what = errorDescription().toUtf8();
}

AppleSpeechError AppleSpeechError::localeNotSupported(const QString& identifier)
{
    return AppleSpeechError(Kind::localeNotSupported, identifier);
}

AppleSpeechError AppleSpeechError::fileWriteError(const QString& message)
{
    return AppleSpeechError(Kind::fileWriteError, message);
}

AppleSpeechError AppleSpeechError::notAuthorized()
{
    return AppleSpeechError(Kind::notAuthorized, {});
}

AppleSpeechError AppleSpeechError::recognizerNotAvailable()
{
    return AppleSpeechError(Kind::recognizerNotAvailable, {});
}

QString AppleSpeechError::errorDescription() const
{
    switch (m_kind) {
    case Kind::localeNotSupported:
        return QStringLiteral("Language '%1' is not supported for speech recognition on this device.").arg(m_payload);
    case Kind::fileWriteError:
        return QStringLiteral("Failed to write temporary audio file: ") + m_payload;
    case Kind::notAuthorized:
        return QStringLiteral("Speech recognition not authorized. Please enable in System Preferences > Security & "
                              "Privacy > Privacy > Speech Recognition.");
    case Kind::recognizerNotAvailable:
        return QStringLiteral(
            "Speech recognizer is not available. Please check your internet connection or try again later.");
    }
    return {};
}

const char* AppleSpeechError::what() const noexcept
{
    return m_what.constData();
}

// MARK: - Service

AppleSpeechService::AppleSpeechService()
{
    checkAuthorization();
}

AppleSpeechService& AppleSpeechService::shared()
{
    static AppleSpeechService* instance = new AppleSpeechService;
    return *instance;
}

bool AppleSpeechService::isAuthorized() const
{
    return m_isAuthorized;
}

double AppleSpeechService::progress() const
{
    return m_progress;
}

bool AppleSpeechService::isTranscribing() const
{
    return m_isTranscribing;
}

std::optional<QString> AppleSpeechService::errorMessage() const
{
    return m_errorMessage;
}

// The recogniser here runs on the machine with no permission prompt: the status is always
// "authorized".
void AppleSpeechService::checkAuthorization()
{
    // Emits stateChanged only on the first switch to authorised, so repeated calls stay silent.
    if (!m_isAuthorized) {
        m_isAuthorized = true;
        emit stateChanged();
    }
}

QCoro::Task<bool> AppleSpeechService::requestAuthorization()
{
    checkAuthorization();
    co_return m_isAuthorized;
}

void AppleSpeechService::setIdle()
{
    m_isTranscribing = false;
    // Progress is set to 1.0 here even when the state goes idle after an error.
    m_progress = 1.0;
    emit stateChanged();
}

QCoro::Task<QList<TranscriptionSegment>> AppleSpeechService::transcribe(QUrl audioURL, QString localeIdentifier,
                                                                        ProgressHandler progressHandler,
                                                                        const std::atomic_bool* cancel)
{
    // These checks run before any state changes, so a locale or availability error leaves
    // isTranscribing and progress as they were.
    if (!m_isAuthorized) {
        const bool granted = co_await requestAuthorization();
        if (!granted)
            throw AppleSpeechError::notAuthorized();
    }
    if (!PocketSphinxRecognizer::supportsLocale(localeIdentifier))
        throw AppleSpeechError::localeNotSupported(localeIdentifier);
    if (!PocketSphinxRecognizer::isAvailable())
        throw AppleSpeechError::recognizerNotAvailable();

    m_recognizerLocale = localeIdentifier;
    m_isTranscribing = true;
    m_progress = 0;
    m_errorMessage.reset();
    emit stateChanged();

    if (progressHandler)
        progressHandler(0.1);
    const QString path = localPath(audioURL);
    logLine(QStringLiteral("Starting recognition for file: %1").arg(path));
    logLine(QStringLiteral("Locale: %1, On-device: %2").arg(localeIdentifier).arg(1));

    // The recogniser works on a pool thread; its callback is handled back on this thread.
    std::optional<RecognitionCallbackHandler::Outcome> outcome;
    // The handler writes into the local outcome by reference. It is called directly below within
    // this frame, so the reference never outlives the variable.
    RecognitionCallbackHandler handler([&outcome](RecognitionCallbackHandler::Outcome result) {
        outcome = std::move(result);
    });
    const RecognizerCallback callback = co_await QtConcurrent::run(runRecognizer, path, cancel);
    handler.handle(callback.result, callback.error);
    // outcome stays empty whenever the handler did not resume, for example on a callback with
    // neither a result nor an error.
    if (!outcome) {
        // The recogniser always ends with a final result or an error; never wait forever.
        setIdle();
        throw SpeechRecognizerError(QStringLiteral("Speech recognition ended without a result."));
    }
    // The recogniser's own error is rethrown unchanged once the state is idle.
    if (const auto* error = std::get_if<SpeechRecognizerError>(&*outcome)) {
        setIdle();
        throw *error;
    }
    const QList<TranscriptionSegment>& pieces = std::get<QList<TranscriptionSegment>>(*outcome);

    logLine(QStringLiteral("Recognition complete, got %1 raw segments").arg(pieces.size()));
    if (progressHandler)
        progressHandler(0.8);
    QList<TranscriptionSegment> segments = AppleSpeechRecognition::combineSegmentsIntoSentences(pieces);
    logLine(QStringLiteral("After combining: %1 segments").arg(segments.size()));
    if (segments.isEmpty()) {
        logLine(QStringLiteral("WARNING: No segments produced!"));
    } else {
        // Logs at most the first three segments, each text cut to its first 50 UTF-16 units.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, segments.size()); ++i) {
            const TranscriptionSegment& segment = segments.at(i);
            logLine(QStringLiteral("Segment %1: '%2...' (%3 - %4)")
                        .arg(i)
                        .arg(segment.text.left(50))
                        .arg(ValueFormatter::fixed(segment.startTime, 2), ValueFormatter::fixed(segment.endTime, 2)));
        }
    }
    if (progressHandler)
        progressHandler(1.0);
    setIdle();
    co_return segments;
}

QCoro::Task<QList<TranscriptionSegment>> AppleSpeechService::transcribeFromData(QByteArray audioData, QString filename,
                                                                                QString localeIdentifier,
                                                                                ProgressHandler progressHandler,
                                                                                const std::atomic_bool* cancel)
{
    logLine(QStringLiteral("transcribeFromData called - data: %1 bytes, filename: %2, locale: %3")
                .arg(audioData.size())
                .arg(filename, localeIdentifier));
    // A filename without a suffix gets .wav; for example, "clip" is written as
    // AppleSpeech_<uppercase UUID>.wav.
    QString extension = QFileInfo(filename).suffix();
    if (extension.isEmpty())
        extension = QStringLiteral("wav");
    const QString tempPath = AppPaths::privateTempPath(
        QStringLiteral("AppleSpeech_%1.%2")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), extension));

    logLine(QStringLiteral("Writing to temp file: %1").arg(tempPath));
    {
        QFile file(tempPath);
        QString writeError;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            writeError = file.errorString();
        else if (file.write(audioData) != audioData.size())
            writeError = file.errorString();
        else if (!file.flush())
            writeError = file.errorString();
        if (!writeError.isEmpty()) {
            logLine(QStringLiteral("Failed to write temp file: %1").arg(writeError));
            throw AppleSpeechError::fileWriteError(writeError);
        }
    }
    logLine(QStringLiteral("Temp file written successfully"));

    QList<TranscriptionSegment> segments;
    std::exception_ptr failure;
    // Any exception is caught so the temporary file is removed on success and failure alike, and
    // the exception is then rethrown unchanged.
    try {
        segments = co_await transcribe(QUrl::fromLocalFile(tempPath), localeIdentifier, progressHandler, cancel);
        logLine(QStringLiteral("transcribeFromData returning %1 segments").arg(segments.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    QFile::remove(tempPath);
    logLine(QStringLiteral("Cleaned up temp file"));
    if (failure)
        std::rethrow_exception(failure);
    co_return segments;
}

// Maps a bare language code to one regional identifier; for example, "no" gives "nb-NO" and "pt"
// gives "pt-BR". Any code not in the table, including one that already carries a region such as
// "en-GB", comes back unchanged.
QString AppleSpeechService::localeIdentifier(const QString& languageCode)
{
    static const QHash<QString, QString> table = {
        { QStringLiteral("en"), QStringLiteral("en-US") }, { QStringLiteral("de"), QStringLiteral("de-DE") },
        { QStringLiteral("fr"), QStringLiteral("fr-FR") }, { QStringLiteral("es"), QStringLiteral("es-ES") },
        { QStringLiteral("it"), QStringLiteral("it-IT") }, { QStringLiteral("pt"), QStringLiteral("pt-BR") },
        { QStringLiteral("nl"), QStringLiteral("nl-NL") }, { QStringLiteral("pl"), QStringLiteral("pl-PL") },
        { QStringLiteral("ru"), QStringLiteral("ru-RU") }, { QStringLiteral("uk"), QStringLiteral("uk-UA") },
        { QStringLiteral("cs"), QStringLiteral("cs-CZ") }, { QStringLiteral("sk"), QStringLiteral("sk-SK") },
        { QStringLiteral("hu"), QStringLiteral("hu-HU") }, { QStringLiteral("ro"), QStringLiteral("ro-RO") },
        { QStringLiteral("bg"), QStringLiteral("bg-BG") }, { QStringLiteral("hr"), QStringLiteral("hr-HR") },
        { QStringLiteral("sr"), QStringLiteral("sr-RS") }, { QStringLiteral("sl"), QStringLiteral("sl-SI") },
        { QStringLiteral("da"), QStringLiteral("da-DK") }, { QStringLiteral("no"), QStringLiteral("nb-NO") },
        { QStringLiteral("sv"), QStringLiteral("sv-SE") }, { QStringLiteral("fi"), QStringLiteral("fi-FI") },
        { QStringLiteral("el"), QStringLiteral("el-GR") }, { QStringLiteral("tr"), QStringLiteral("tr-TR") },
        { QStringLiteral("lt"), QStringLiteral("lt-LT") }, { QStringLiteral("ja"), QStringLiteral("ja-JP") },
        { QStringLiteral("ko"), QStringLiteral("ko-KR") }, { QStringLiteral("zh"), QStringLiteral("zh-CN") },
        { QStringLiteral("ar"), QStringLiteral("ar-SA") }, { QStringLiteral("he"), QStringLiteral("he-IL") },
        { QStringLiteral("hi"), QStringLiteral("hi-IN") },
    };
    return table.value(languageCode, languageCode);
}
