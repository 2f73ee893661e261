#pragma once
// The platform's newer speech analyser: a transcriber pass (sentence-cut text with per-run time
// ranges) and a dictation pass biased towards given phrases, plus the language assets they
// need. The analyser is reached through SpeechAnalyzerBackend; on this platform it is not
// present, platformAvailable() answers false and every request throws
// TranscriptionError::modelNotLoaded. The cutting of results into segments, the dictation
// mapping, the asset flow and the locale matching are built on the backend interface and work
// with any backend that is available.
#include "speech/SpeechAnalyzerBackend.h"
#include "model/TranscriptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class SpeechAnalyzerError : public std::exception {
public:
    enum class Kind {
        localeNotSupported, // "Language '<id>' is not supported for SpeechAnalyzer transcription."
        modelNotAvailable,  // "Speech model is not available. Please check your internet connection."
    };
    static SpeechAnalyzerError localeNotSupported(const QString& identifier);
    static SpeechAnalyzerError modelNotAvailable();

    Kind kind() const { return m_kind; }
    QString localeIdentifier() const { return m_identifier; }
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    SpeechAnalyzerError(Kind kind, QString identifier);
    Kind m_kind;
    QString m_identifier;
    QByteArray m_what;
};

class SpeechAnalyzerService : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(double)>;

    static SpeechAnalyzerService& shared();
    // A service on its own backend (tests); nullptr means the platform's backend (unavailable here).
    explicit SpeechAnalyzerService(std::shared_ptr<SpeechAnalyzerBackend> backend = nullptr, QObject* parent = nullptr);

    // Whether the speech analyser exists on this system (the shared service's backend).
    static bool platformAvailable();
    static QString unavailableReason();

    // Replaces the backend (tests; nullptr restores the platform's) and re-reads the installed locales.
    void setBackend(std::shared_ptr<SpeechAnalyzerBackend> backend);
    std::shared_ptr<SpeechAnalyzerBackend> backend() const { return m_backend; }
    bool isAvailable() const;

    // Observable state; stateChanged() after every change.
    bool isTranscribing() const { return m_isTranscribing; }
    double progress() const { return m_progress; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool isModelInstalled() const { return m_isModelInstalled; }
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }

    // The whole file cut into sentence segments (no speaker, confidence 1.0, no words).
    // Progress 0.05, 0.1, 0.2, 0.7 (when finalised), 0.9, 1.0.
    QCoro::Task<QList<TranscriptionSegment>> transcribe(QString audioPath, QString localeIdentifier,
                                                        QStringList contextualStrings,
                                                        ProgressHandler progressHandler = {});
    // One segment per non-empty dictation result, biased towards the strings. Changes no state.
    QCoro::Task<QList<TranscriptionSegment>> dictationTranscribe(QString audioPath, QString localeIdentifier,
                                                                 QStringList biasStrings,
                                                                 ProgressHandler progressHandler = {});
    // Makes sure the transcriber assets of the locale are installed, downloading them when
    // needed. Answers true or throws (SpeechAnalyzerError::localeNotSupported, or the asset
    // download's error).
    QCoro::Task<bool> ensureModelAvailable(QString localeIdentifier, ProgressHandler progressHandler = {});

    // Whether the shared service's transcriber supports / has installed the locale (BCP-47 compare).
    static QCoro::Task<bool> isLocaleSupported(QString identifier);
    static QCoro::Task<bool> isLocaleInstalled(QString identifier);

    // Language code → locale identifier (the 31-row table: "en" → "en-US", "no" → "nb-NO", ...);
    // exact, case-sensitive lookup; other codes come back unchanged.
    static QString localeIdentifier(const QString& languageCode);
    // The BCP-47 form of a locale identifier: "_" → "-", language lower case, script title case,
    // region upper case ("de_de" → "de-DE", "zh_hans_cn" → "zh-Hans-CN").
    static QString bcp47Identifier(const QString& identifier);
    // True when a listed locale has the same BCP-47 form as the identifier.
    static bool containsLocale(const QStringList& locales, const QString& identifier);

    // Cuts a transcriber's results into segments: runs are appended to a pending text, which
    // becomes a segment when, trimmed, it ends with ".", "!" or "?" or holds more than 150
    // characters; a segment starts at its first run's time range (or that run's result) and
    // ends at its last timed run.
    class SegmentAssembler {
    public:
        static constexpr int kMaxPendingLength = 150;
        void add(const SpeechAnalyzerResult& result);
        // Emits the pending text as a last segment (when not blank) and answers all segments.
        QList<TranscriptionSegment> finish();

    private:
        void append(const QString& text);
        QList<TranscriptionSegment> m_segments;
        QString m_pendingText;
        double m_pendingStart = 0;
        double m_pendingEnd = 0;
        bool m_hasStart = false;
    };
    static QList<TranscriptionSegment> assembleSegments(const QList<SpeechAnalyzerResult>& results);
    // One segment per dictation result whose trimmed text is not empty, timed by the result.
    static QList<TranscriptionSegment> dictationSegments(const QList<SpeechAnalyzerResult>& results);

signals:
    void stateChanged();

private:
    QCoro::Task<bool> supports(QString identifier);
    QCoro::Task<bool> hasInstalled(QString identifier);
    QCoro::Task<void> refreshInstalledLocales();
    void report(double value, const ProgressHandler& handler);
    void setTranscribing(bool value);
    void setProgress(double value);
    void setErrorMessage(const std::optional<QString>& value);
    void setModelInstalled(bool value);
    void setDownloading(bool value);
    void setDownloadProgress(double value);

    std::shared_ptr<SpeechAnalyzerBackend> m_backend;
    bool m_isTranscribing = false;
    double m_progress = 0;
    std::optional<QString> m_errorMessage;
    bool m_isModelInstalled = false;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
};
