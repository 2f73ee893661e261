#pragma once
// A user's feedback, or a diagnostics ticket, as one record, and the service that uploads it to
// the maker's feedback service with one HTTP request (JSON, or multipart form data when the
// record carries a screenshot or files) and returns the identifier the service gives it.
//
// The service's base address is the environment variable KESTRUNE_FEEDBACK_URL, else the setting
// "FeedbackServiceBaseURL"; the records path "/api/collections/feedback/records" is appended.
// With neither, nothing is configured and nothing is sent anywhere.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QNetworkAccessManager;

class FeedbackError : public std::runtime_error {
public:
    enum class Kind { httpError, invalidURL, invalidResponse, notConfigured, transport, jsonParse };

    static FeedbackError httpError(int statusCode, const QString& body);
    static FeedbackError invalidURL();
    static FeedbackError invalidResponse();
    static FeedbackError notConfigured();
    static FeedbackError transport(const QString& description);
    static FeedbackError jsonParse(const QString& description);

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    QString description() const { return m_description; }
    // A failure that sending the same record again cannot mend: an HTTP 4xx answer other than
    // 408 (time-out) and 429 (too many requests).
    bool isPermanent() const;

private:
    FeedbackError(Kind kind, QString description, int statusCode = 0);
    Kind m_kind;
    QString m_description;
    int m_statusCode;
};

class FeedbackService {
public:
    struct FileAttachment {
        QString filename;
        QByteArray data;
        friend bool operator==(const FileAttachment&, const FileAttachment&) = default;
    };

    struct Payload {
        QString text;
        QString userName;
        QString appVersion;
        QString osVersion;
        QString appModule;
        QString diagnose;
        std::optional<QByteArray> screenshotPNG;
        std::optional<QString> submitterEmail;
        std::optional<QList<FileAttachment>> files;

        // Stored form: field names as members, bytes as Base64, absent optionals left out.
        QJsonValue toJson() const;
        // Throws std::runtime_error on a missing or mistyped member.
        static Payload fromJson(const QJsonValue& value);
        friend bool operator==(const Payload&, const Payload&) = default;
    };

    static FeedbackService& shared();

    // The full records URL, or nothing when no base address is configured.
    std::optional<QString> endpoint() const;

    // Uploads one record; returns the stored record's identifier. Throws FeedbackError.
    QCoro::Task<QString> send(Payload payload);

    static QString appVersion();
    static QString osVersion();
    static QString userName();
    // "=== Kestrune Pro Diagnose ===", date, app version, OS, then (when not empty) an empty
    // line and the context; joined by line feeds.
    static QString sammeleDiagnose(const QString& appContext);

    // The JSON body of a record without screenshot and files.
    static QByteArray jsonBody(const Payload& payload);
    // The multipart body; file names are escaped so that no quote, CR or LF reaches a header.
    static QByteArray buildMultipart(const Payload& payload, const std::optional<QByteArray>& screenshot,
                                     const QString& boundary);
    static QString escapedFilename(const QString& name);

private:
    FeedbackService();
    QNetworkAccessManager* network();
    QNetworkAccessManager* m_network = nullptr;
};
