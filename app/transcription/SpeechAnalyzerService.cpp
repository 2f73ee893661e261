/*
 * Turns a speech analyser backend's results into transcription segments and keeps the service
 * state that views observe. transcribe first makes sure the locale's assets are installed through
 * ensureModelAvailable, which compares locales in BCP-47 form. It then runs a transcriber session
 * over the file and cuts its results with SegmentAssembler, while dictationTranscribe runs a
 * dictation session and maps results one to one. Coroutines copy m_backend into a local shared
 * pointer before awaiting, keeping that backend alive and in use even if setBackend replaces it
 * meanwhile. ScopeExit guards reset the busy flags and progress however a request ends.
 */
#include "transcription/SpeechAnalyzerService.h"

#include "core/CharacterPrefix.h"

#include "core/ObservableSetter.h"
#include "core/Log.h"
#include "transcription/TranscriptionError.h"

#include <QHash>
#include <utility>

namespace {

const QString kComponent = QStringLiteral("SpeechAnalyzerService");

void log(const QString& message)
{
    klog(kComponent, message);
}

// Runs the action when the scope ends, also when it ends by an exception.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> action) : m_action(std::move(action)) {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> m_action;
};

// Analyser segments carry no speaker or word timings; confidence is fixed at 1.0 and the remaining
// fields keep their defaults.
TranscriptionSegment analyserSegment(const QString& text, double start, double end)
{
    TranscriptionSegment segment;
    segment.text = text;
    segment.startTime = start;
    segment.endTime = end;
    segment.confidence = 1.0;
    return segment;
}

}

// MARK: - SpeechAnalyzerError

SpeechAnalyzerError::SpeechAnalyzerError(Kind kind, QString identifier)
    : m_kind(kind), m_identifier(std::move(identifier))
{
    // The message is encoded once here and kept in m_what, so the pointer what() returns stays
    // valid as long as the error lives.
    m_what = errorDescription().toUtf8();
}

SpeechAnalyzerError SpeechAnalyzerError::localeNotSupported(const QString& identifier)
{
    return SpeechAnalyzerError(Kind::localeNotSupported, identifier);
}

SpeechAnalyzerError SpeechAnalyzerError::modelNotAvailable()
{
    return SpeechAnalyzerError(Kind::modelNotAvailable, QString());
}

QString SpeechAnalyzerError::errorDescription() const
{
    switch (m_kind) {
    case Kind::localeNotSupported:
        return QStringLiteral("Language '") + m_identifier
               + QStringLiteral("' is not supported for SpeechAnalyzer transcription.");
    case Kind::modelNotAvailable:
        return QStringLiteral("Speech model is not available. Please check your internet connection.");
    }
    // Reached only for a Kind value outside the enumerators.
    return QString();
}

// MARK: - Segment assembly

void SpeechAnalyzerService::SegmentAssembler::add(const SpeechAnalyzerResult& result)
{
    for (const SpeechAnalyzerRun& run : result.runs) {
        // A timed run sets the start only if the pending segment has none yet, and always moves
        // the end. Runs "Hello" at 1–2 s and " world." at 2–3 s give one segment "Hello world."
        // from 1 to 3 s.
        if (run.timeRange) {
            if (!m_hasStart) {
                m_pendingStart = run.timeRange->start;
                m_hasStart = true;
            }
            m_pendingEnd = run.timeRange->end;
        } else if (!m_hasStart) {
            m_pendingStart = result.range.start;
            m_pendingEnd = result.range.end;
            m_hasStart = true;
        }
        // Appended after the times are updated, so a run that ends a sentence has already extended
        // the segment's end.
        append(run.text);
    }
}

void SpeechAnalyzerService::SegmentAssembler::append(const QString& text)
{
    m_pendingText += text;
    // Only the test uses the trimmed text; the raw pending text keeps the spaces between runs, and
    // whitespace-only pending text just waits for more.
    const QString trimmed = m_pendingText.trimmed();
    if (trimmed.isEmpty())
        return;
    const bool sentenceEnd = trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('!'))
                             || trimmed.endsWith(QLatin1Char('?'));
    // Long text is cut even without a sentence end, once it holds more than kMaxPendingLength
    // characters as counted by characterCount.
    if (sentenceEnd || characterCount(trimmed) > kMaxPendingLength) {
        m_segments.append(analyserSegment(trimmed, m_pendingStart, m_pendingEnd));
        m_pendingText.clear();
        // Clearing the flag lets the next run set the next segment's start.
        m_hasStart = false;
    }
}

QList<TranscriptionSegment> SpeechAnalyzerService::SegmentAssembler::finish()
{
    // Pending text that never reached a sentence end or the length limit becomes the last segment
    // with its current times.
    const QString trimmed = m_pendingText.trimmed();
    if (!trimmed.isEmpty())
        m_segments.append(analyserSegment(trimmed, m_pendingStart, m_pendingEnd));
    m_pendingText.clear();
    m_hasStart = false;
    return m_segments;
}

QList<TranscriptionSegment> SpeechAnalyzerService::assembleSegments(const QList<SpeechAnalyzerResult>& results)
{
    SegmentAssembler assembler;
    for (const SpeechAnalyzerResult& result : results)
        assembler.add(result);
    return assembler.finish();
}

QList<TranscriptionSegment> SpeechAnalyzerService::dictationSegments(const QList<SpeechAnalyzerResult>& results)
{
    QList<TranscriptionSegment> segments;
    for (const SpeechAnalyzerResult& result : results) {
        // Dictation segments are timed by the whole result range, not by its runs.
        const QString text = result.text().trimmed();
        if (!text.isEmpty())
            segments.append(analyserSegment(text, result.range.start, result.range.end));
    }
    return segments;
}

// MARK: - Locales

QString SpeechAnalyzerService::localeIdentifier(const QString& languageCode)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("en"), QStringLiteral("en-US")}, {QStringLiteral("de"), QStringLiteral("de-DE")},
        {QStringLiteral("fr"), QStringLiteral("fr-FR")}, {QStringLiteral("es"), QStringLiteral("es-ES")},
        {QStringLiteral("it"), QStringLiteral("it-IT")}, {QStringLiteral("pt"), QStringLiteral("pt-BR")},
        {QStringLiteral("nl"), QStringLiteral("nl-NL")}, {QStringLiteral("pl"), QStringLiteral("pl-PL")},
        {QStringLiteral("ru"), QStringLiteral("ru-RU")}, {QStringLiteral("uk"), QStringLiteral("uk-UA")},
        {QStringLiteral("cs"), QStringLiteral("cs-CZ")}, {QStringLiteral("sk"), QStringLiteral("sk-SK")},
        {QStringLiteral("hu"), QStringLiteral("hu-HU")}, {QStringLiteral("ro"), QStringLiteral("ro-RO")},
        {QStringLiteral("bg"), QStringLiteral("bg-BG")}, {QStringLiteral("hr"), QStringLiteral("hr-HR")},
        {QStringLiteral("sr"), QStringLiteral("sr-RS")}, {QStringLiteral("sl"), QStringLiteral("sl-SI")},
        {QStringLiteral("da"), QStringLiteral("da-DK")}, {QStringLiteral("no"), QStringLiteral("nb-NO")},
        {QStringLiteral("sv"), QStringLiteral("sv-SE")}, {QStringLiteral("fi"), QStringLiteral("fi-FI")},
        {QStringLiteral("el"), QStringLiteral("el-GR")}, {QStringLiteral("tr"), QStringLiteral("tr-TR")},
        {QStringLiteral("lt"), QStringLiteral("lt-LT")}, {QStringLiteral("ja"), QStringLiteral("ja-JP")},
        {QStringLiteral("ko"), QStringLiteral("ko-KR")}, {QStringLiteral("zh"), QStringLiteral("zh-CN")},
        {QStringLiteral("ar"), QStringLiteral("ar-SA")}, {QStringLiteral("he"), QStringLiteral("he-IL")},
        {QStringLiteral("hi"), QStringLiteral("hi-IN")},
    };
    // Unknown codes come back as given, so "EN" stays "EN".
    return table.value(languageCode, languageCode);
}

QString SpeechAnalyzerService::bcp47Identifier(const QString& identifier)
{
    QString base = identifier;
    // Anything from "@" on is dropped before splitting: "en_US@calendar=x" becomes "en-US".
    const qsizetype at = base.indexOf(QLatin1Char('@'));
    if (at >= 0)
        base.truncate(at);
    QStringList parts = base.replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString& part = parts[i];
        if (i == 0) {
            part = part.toLower();
            continue;
        }
        // An empty part counts as not letters and is left lower case (still empty).
        bool letters = !part.isEmpty();
        for (QChar c : part)
            letters = letters && c.isLetter();
        // Four letters read as a script, two letters as a region; digits and other lengths are
        // lower-cased: "es_419" stays "es-419".
        if (letters && part.size() == 4)
            part = part.left(1).toUpper() + part.mid(1).toLower();
        else if (letters && part.size() == 2)
            part = part.toUpper();
        else
            part = part.toLower();
    }
    return parts.join(QLatin1Char('-'));
}

bool SpeechAnalyzerService::containsLocale(const QStringList& locales, const QString& identifier)
{
    // Both sides are normalised, so "de_de" matches a listed "de-DE"; the list is scanned in
    // order.
    const QString wanted = bcp47Identifier(identifier);
    for (const QString& locale : locales) {
        if (bcp47Identifier(locale) == wanted)
            return true;
    }
    return false;
}

// MARK: - Service

SpeechAnalyzerService& SpeechAnalyzerService::shared()
{
    // Created on the first call with the default backend and never deleted.
    static SpeechAnalyzerService* instance = new SpeechAnalyzerService;
    return *instance;
}

SpeechAnalyzerService::SpeechAnalyzerService(std::shared_ptr<SpeechAnalyzerBackend> backend, QObject* parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : std::make_shared<UnavailableSpeechAnalyzerBackend>())
{
    // Not awaited here; the installed flag changes only when the backend's answer arrives.
    refreshInstalledLocales();
}

bool SpeechAnalyzerService::platformAvailable()
{
    return shared().isAvailable();
}

QString SpeechAnalyzerService::unavailableReason()
{
    return shared().m_backend->unavailableReason();
}

bool SpeechAnalyzerService::isAvailable() const
{
    return m_backend->isAvailable();
}

void SpeechAnalyzerService::setBackend(std::shared_ptr<SpeechAnalyzerBackend> backend)
{
    m_backend = backend ? std::move(backend) : std::make_shared<UnavailableSpeechAnalyzerBackend>();
    refreshInstalledLocales();
}

QCoro::Task<void> SpeechAnalyzerService::refreshInstalledLocales()
{
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    if (!backend->isAvailable()) {
        // An unavailable backend is not asked; the flag turns false at once.
        setModelInstalled(false);
        co_return;
    }
    try {
        const QStringList installed = co_await backend->installedLocales();
        // If setBackend swapped the backend while this was suspended, the old backend's answer is
        // dropped; a failure is only logged and leaves the flag as it was.
        if (backend == m_backend)
            setModelInstalled(!installed.isEmpty());
    } catch (const std::exception& error) {
        klogWarning(kComponent, QStringLiteral("Cannot read the installed locales: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<bool> SpeechAnalyzerService::supports(QString identifier)
{
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    // Errors from the backend propagate to the caller.
    const QStringList locales = co_await backend->supportedLocales();
    co_return containsLocale(locales, identifier);
}

QCoro::Task<bool> SpeechAnalyzerService::hasInstalled(QString identifier)
{
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    const QStringList locales = co_await backend->installedLocales();
    co_return containsLocale(locales, identifier);
}

QCoro::Task<bool> SpeechAnalyzerService::isLocaleSupported(QString identifier)
{
    // The static forms always ask the shared service, not the instance they might be compared
    // with.
    co_return co_await shared().supports(identifier);
}

QCoro::Task<bool> SpeechAnalyzerService::isLocaleInstalled(QString identifier)
{
    co_return co_await shared().hasInstalled(identifier);
}

QCoro::Task<bool> SpeechAnalyzerService::ensureModelAvailable(QString localeIdentifier, ProgressHandler progressHandler)
{
    // A locale the backend does not support throws before any state changes.
    if (!(co_await supports(localeIdentifier)))
        throw SpeechAnalyzerError::localeNotSupported(localeIdentifier);
    if (co_await hasInstalled(localeIdentifier)) {
        log(QStringLiteral("Locale %1 already installed").arg(localeIdentifier));
        co_return true;
    }
    log(QStringLiteral("Downloading model for locale: %1").arg(localeIdentifier));
    // Taken only here, after the two checks, which took their own copies.
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    setDownloading(true);
    setDownloadProgress(0);
    // Declared after the flags are raised, so on success, on a missing request or when the
    // download throws, downloading ends false and download progress ends at 1.0.
    ScopeExit downloadEnded([this]() {
        setDownloading(false);
        setDownloadProgress(1.0);
    });
    std::shared_ptr<SpeechAssetInstallationRequest> request = co_await backend->assetInstallationRequest(localeIdentifier);
    // Without a request nothing is downloaded and the installed flag is not set, yet the answer is
    // still true; the handler then hears nothing.
    if (request) {
        if (progressHandler)
            progressHandler(0.1);
        setDownloadProgress(0.1);
        co_await request->downloadAndInstall();
        if (progressHandler)
            progressHandler(1.0);
        setDownloadProgress(1.0);
        setModelInstalled(true);
        log(QStringLiteral("Model downloaded successfully for locale: %1").arg(localeIdentifier));
    }
    co_return true;
}

QCoro::Task<QList<TranscriptionSegment>> SpeechAnalyzerService::transcribe(QString audioPath, QString localeIdentifier,
                                                                           QStringList contextualStrings,
                                                                           ProgressHandler progressHandler)
{
    // Checked before any state changes, so an unavailable backend throws with the observable state
    // untouched.
    if (!isAvailable())
        throw TranscriptionError::modelNotLoaded();
    log(QStringLiteral("Starting transcription for: %1").arg(audioPath));
    log(QStringLiteral("Locale: %1").arg(localeIdentifier));
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    setTranscribing(true);
    setProgress(0);
    setErrorMessage(std::nullopt);
    // Whether the transcription succeeds or throws, isTranscribing returns to false and progress
    // ends at 1.0.
    ScopeExit ended([this]() {
        setTranscribing(false);
        setProgress(1.0);
    });

    report(0.05, progressHandler);
    // The caller's handler is not passed on, so asset download progress shows only in
    // downloadProgress, and the caller sees 0.05 and then 0.1.
    if (!(co_await ensureModelAvailable(localeIdentifier)))
        throw SpeechAnalyzerError::modelNotAvailable();
    report(0.1, progressHandler);

    // The session is owned by this coroutine and destroyed when transcribe ends, by return or by
    // exception.
    std::unique_ptr<SpeechAnalysisSession> session =
        backend->makeSession(SpeechAnalyzerModule::transcriber, localeIdentifier);
    if (!contextualStrings.isEmpty()) {
        // Context is set only when strings were given.
        co_await session->setContext(contextualStrings);
        log(QStringLiteral("Set contextual bias with %1 strings").arg(contextualStrings.size()));
    }
    report(0.2, progressHandler);
    log(QStringLiteral("Starting analysis..."));
    const std::optional<double> lastSample = co_await session->analyzeFile(audioPath);
    // When analyzeFile answers a value, the session is finalised through it; otherwise it is only
    // finished.
    if (lastSample) {
        report(0.7, progressHandler);
        co_await session->finalizeAndFinish(*lastSample);
    } else {
        co_await session->finish();
    }
    report(0.9, progressHandler);

    // Results are read only after the session has finished, then cut into segments in one pass.
    const QList<TranscriptionSegment> segments = assembleSegments(co_await session->results());
    log(QStringLiteral("Transcription complete: %1 segments").arg(segments.size()));
    report(1.0, progressHandler);
    co_return segments;
}

QCoro::Task<QList<TranscriptionSegment>> SpeechAnalyzerService::dictationTranscribe(QString audioPath,
                                                                                    QString localeIdentifier,
                                                                                    QStringList biasStrings,
                                                                                    ProgressHandler progressHandler)
{
    if (!isAvailable())
        throw TranscriptionError::modelNotLoaded();
    std::shared_ptr<SpeechAnalyzerBackend> backend = m_backend;
    std::unique_ptr<SpeechAnalysisSession> session =
        backend->makeSession(SpeechAnalyzerModule::dictation, localeIdentifier);
    // Unlike transcribe, the context is set even when the list is empty, and no locale assets are
    // checked or downloaded.
    co_await session->setContext(biasStrings);
    const std::optional<double> lastSample = co_await session->analyzeFile(audioPath);
    if (lastSample) {
        if (progressHandler)
            progressHandler(0.7);
        co_await session->finalizeAndFinish(*lastSample);
    } else {
        co_await session->finish();
    }
    // The handler hears only 0.7 (when finalised) and 0.9; nothing reports 1.0.
    if (progressHandler)
        progressHandler(0.9);
    co_return dictationSegments(co_await session->results());
}

// MARK: - State

void SpeechAnalyzerService::report(double value, const ProgressHandler& handler)
{
    // Every step goes both to the caller's handler, when set, and to the observable progress.
    if (handler)
        handler(value);
    setProgress(value);
}

void SpeechAnalyzerService::setTranscribing(bool value)
{
    setObservable(this, m_isTranscribing, value, &SpeechAnalyzerService::stateChanged);
}

void SpeechAnalyzerService::setProgress(double value)
{
    setObservable(this, m_progress, value, &SpeechAnalyzerService::stateChanged);
}

void SpeechAnalyzerService::setErrorMessage(const std::optional<QString>& value)
{
    setObservable(this, m_errorMessage, value, &SpeechAnalyzerService::stateChanged);
}

void SpeechAnalyzerService::setModelInstalled(bool value)
{
    setObservable(this, m_isModelInstalled, value, &SpeechAnalyzerService::stateChanged);
}

void SpeechAnalyzerService::setDownloading(bool value)
{
    setObservable(this, m_isDownloading, value, &SpeechAnalyzerService::stateChanged);
}

void SpeechAnalyzerService::setDownloadProgress(double value)
{
    setObservable(this, m_downloadProgress, value, &SpeechAnalyzerService::stateChanged);
}
