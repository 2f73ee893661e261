#pragma once
// Errors of the transcription service, each with a readable English description.
#include <QByteArray>
#include <QString>
#include <exception>
#include <stdexcept>

// An underlying error with a domain and a code (the service's own failures, file errors).
class TranscriptionDomainError : public std::runtime_error {
public:
    TranscriptionDomainError(const QString& domain, int code, const QString& description)
        : std::runtime_error(description.toStdString()), m_domain(domain), m_code(code), m_description(description)
    {
    }
    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QString description() const { return m_description; }

private:
    QString m_domain;
    int m_code;
    QString m_description;
};

class TranscriptionError : public std::exception {
public:
    enum class Kind {
        modelLoadFailed,       // "Failed to load transcription models: " + underlying description
        audioConversionFailed, // "Failed to convert audio: " + underlying description
        transcriptionFailed,   // "Transcription failed: " + underlying description
        fileNotFound,          // "Audio file not found: " + the file's last path component
        modelNotLoaded,        // "Transcription models are not loaded. Please load models first."
        invalidAudioFormat,    // "Invalid audio format. Please provide a valid audio file."
    };

    static TranscriptionError modelLoadFailed(std::exception_ptr underlying);
    static TranscriptionError audioConversionFailed(std::exception_ptr underlying);
    static TranscriptionError transcriptionFailed(std::exception_ptr underlying);
    static TranscriptionError fileNotFound(const QString& path);
    static TranscriptionError modelNotLoaded();
    static TranscriptionError invalidAudioFormat();

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }
    // The carried error of the first three kinds (null otherwise); rethrow it to inspect it.
    std::exception_ptr underlying() const { return m_underlying; }

    // The readable description of any error thrown by the engines or the file layer: the
    // errorDescription()/description() of the program's error types, else what().
    static QString localizedDescription(const std::exception_ptr& error);

private:
    TranscriptionError(Kind kind, QString description, std::exception_ptr underlying = nullptr);
    Kind m_kind;
    QString m_description;
    QByteArray m_what;
    std::exception_ptr m_underlying;
};
