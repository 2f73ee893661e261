#pragma once
// The platform's newer speech analyser (a transcriber module with per-run time ranges and a
// dictation module biased towards given phrases) and its language assets. Not present on this
// platform: UnavailableSpeechAnalyzerBackend reports itself unavailable with a reason, lists no
// locales and refuses every request. SpeechAnalyzerService is built on this interface and
// tested with scripted backends.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// An error reported by the analyser or its assets, with a readable text.
class SpeechAnalyzerBackendError : public std::runtime_error {
public:
    explicit SpeechAnalyzerBackendError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

// A stretch of audio in seconds from the start of the file.
struct SpeechTimeRange {
    double start = 0;
    double end = 0;
};

// One run of a result's text, with its own time range when the module reports one.
struct SpeechAnalyzerRun {
    QString text;
    std::optional<SpeechTimeRange> timeRange;
};

// One finished result of a module: its time range and its text as runs (runs carry their own
// spacing; the whole text is their concatenation).
struct SpeechAnalyzerResult {
    SpeechTimeRange range;
    QList<SpeechAnalyzerRun> runs;

    QString text() const
    {
        QString whole;
        for (const SpeechAnalyzerRun& run : runs)
            whole += run.text;
        return whole;
    }
};

enum class SpeechAnalyzerModule {
    transcriber, // no transcription or reporting options, the audio-time-range attribute
    dictation,   // the progressive short dictation preset
};

// One analyser running one module over one file.
class SpeechAnalysisSession {
public:
    virtual ~SpeechAnalysisSession() = default;
    // Sets an analysis context with the strings as contextual strings under the tag "general".
    virtual QCoro::Task<void> setContext(QStringList contextualStrings) = 0;
    // Analyses the audio file; answers the time of the last analysed sample, or nothing.
    virtual QCoro::Task<std::optional<double>> analyzeFile(QString path) = 0;
    // Finalises the analyser through the given time and ends it.
    virtual QCoro::Task<void> finalizeAndFinish(double through) = 0;
    // Ends the analyser without finalising (so that the results come to an end).
    virtual QCoro::Task<void> finish() = 0;
    // The module's finished results in order, once the analyser has ended.
    virtual QCoro::Task<QList<SpeechAnalyzerResult>> results() = 0;
};

// A download of language assets.
class SpeechAssetInstallationRequest {
public:
    virtual ~SpeechAssetInstallationRequest() = default;
    virtual QCoro::Task<void> downloadAndInstall() = 0;
};

class SpeechAnalyzerBackend {
public:
    virtual ~SpeechAnalyzerBackend() = default;
    virtual bool isAvailable() const = 0;
    // Why the analyser cannot be used ("" when it can).
    virtual QString unavailableReason() const = 0;
    // Locale identifiers the transcriber supports / has installed.
    virtual QCoro::Task<QStringList> supportedLocales() = 0;
    virtual QCoro::Task<QStringList> installedLocales() = 0;
    // An installation request for the transcriber assets of the locale; nullptr when nothing
    // needs downloading.
    virtual QCoro::Task<std::shared_ptr<SpeechAssetInstallationRequest>> assetInstallationRequest(QString localeIdentifier) = 0;
    // A new analyser with the one module for the locale.
    virtual std::unique_ptr<SpeechAnalysisSession> makeSession(SpeechAnalyzerModule module, QString localeIdentifier) = 0;
};

// The analyser on this platform: not present.
class UnavailableSpeechAnalyzerBackend : public SpeechAnalyzerBackend {
public:
    static const QString kUnavailableReason; // "The speech analyser is not available on this system"

    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return kUnavailableReason; }
    QCoro::Task<QStringList> supportedLocales() override;
    QCoro::Task<QStringList> installedLocales() override;
    QCoro::Task<std::shared_ptr<SpeechAssetInstallationRequest>> assetInstallationRequest(QString localeIdentifier) override;
    std::unique_ptr<SpeechAnalysisSession> makeSession(SpeechAnalyzerModule module, QString localeIdentifier) override;
};
