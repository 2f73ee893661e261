#pragma once
// The built-in file recogniser behind the appleSpeech engine choice. On this platform it runs
// PocketSphinx with the US English model; every other locale is not supported.
#include "model/TranscriptionSegment.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class AppleSpeechError : public std::exception {
public:
    enum class Kind { localeNotSupported, fileWriteError, notAuthorized, recognizerNotAvailable };
    static AppleSpeechError localeNotSupported(const QString& identifier);
    static AppleSpeechError fileWriteError(const QString& message);
    static AppleSpeechError notAuthorized();
    static AppleSpeechError recognizerNotAvailable();

    Kind kind() const { return m_kind; }
    QString errorDescription() const;
    const char* what() const noexcept override;

private:
    AppleSpeechError(Kind kind, QString payload);
    Kind m_kind;
    QString m_payload;
    QByteArray m_what;
};

class AppleSpeechService : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(double)>;

    static AppleSpeechService& shared();

    bool isAuthorized() const;
    double progress() const;
    bool isTranscribing() const;
    std::optional<QString> errorMessage() const;

    void checkAuthorization();
    QCoro::Task<bool> requestAuthorization();

    // Whole file → joined sentence-like segments (no speaker, no word list). The utterances of
    // the file are recognised in parallel (PocketSphinxRecognizerPool); several calls may run at
    // once. A set *cancel stops the recognition before its next utterance (it then fails).
    QCoro::Task<QList<TranscriptionSegment>> transcribe(QUrl audioURL, QString localeIdentifier,
                                                        ProgressHandler progressHandler = {},
                                                        const std::atomic_bool* cancel = nullptr);
    // Bytes of an audio file → temporary file → transcribe → file removed.
    QCoro::Task<QList<TranscriptionSegment>> transcribeFromData(QByteArray audioData, QString filename,
                                                                QString localeIdentifier,
                                                                ProgressHandler progressHandler = {},
                                                                const std::atomic_bool* cancel = nullptr);

    // Language code → locale identifier ("en" → "en-US"); unknown codes come back unchanged.
    static QString localeIdentifier(const QString& languageCode);

signals:
    void stateChanged();

private:
    AppleSpeechService();
    void setIdle();

    bool m_isAuthorized = false;
    bool m_isTranscribing = false;
    double m_progress = 0;
    std::optional<QString> m_errorMessage;
    // The locale of the last started recognition (the recogniser in use), kept after it ends.
    std::optional<QString> m_recognizerLocale;
};
