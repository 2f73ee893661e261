/*
 * Sends feedback records to an HTTP records endpoint and fills in the automatic fields. The base
 * address comes from an environment variable, or else from a user setting. send posts a JSON body
 * when there is no screenshot and no file, and multipart form data otherwise; it returns the
 * string "id" of the server's JSON answer. Every failure is thrown as a FeedbackError, whose
 * isPermanent tells retry logic whether sending again can help. Payload::toJson and fromJson give
 * a separate stored form with camelCase keys and Base64 binary data, while jsonBody and
 * buildMultipart use the snake_case field names on the wire.
 */
#include "feedback/FeedbackService.h"

#include "core/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <pwd.h>
#include <qcoro/qcoronetworkreply.h>
#include <unistd.h>

namespace {
const QString kRecordsPath = QStringLiteral("/api/collections/feedback/records");
const QString kBaseURLSetting = QStringLiteral("FeedbackServiceBaseURL");
// The transfer timeout applied to every request, in milliseconds (60 seconds).
constexpr int kTimeoutMs = 60000;
}

// ---- errors ----

FeedbackError::FeedbackError(Kind kind, QString description, int statusCode)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_description(std::move(description))
    , m_statusCode(statusCode)
{
}

FeedbackError FeedbackError::httpError(int statusCode, const QString& body)
{
    // The body is cut to 200 characters, so a 404 with a long HTML page yields "HTTP 404: "
    // followed by the page's first 200 characters.
    return FeedbackError(Kind::httpError, QStringLiteral("HTTP %1: %2").arg(statusCode).arg(body.left(200)), statusCode);
}

FeedbackError FeedbackError::invalidURL()
{
    return FeedbackError(Kind::invalidURL, QStringLiteral("Ungueltige Feedback-URL"));
}

FeedbackError FeedbackError::invalidResponse()
{
    return FeedbackError(Kind::invalidResponse, QStringLiteral("Ungueltige Antwort vom Feedback-Server"));
}

FeedbackError FeedbackError::notConfigured()
{
    return FeedbackError(Kind::notConfigured,
                         QStringLiteral("No feedback address is configured (set KESTRUNE_FEEDBACK_URL); nothing was sent"));
}

FeedbackError FeedbackError::transport(const QString& description)
{
    return FeedbackError(Kind::transport, description);
}

FeedbackError FeedbackError::jsonParse(const QString& description)
{
    return FeedbackError(Kind::jsonParse, description);
}

bool FeedbackError::isPermanent() const
{
    // Only 4xx answers are permanent, except 408 and 429: a 404 is permanent, while 429, 500 and
    // transport failures are not.
    return m_kind == Kind::httpError && m_statusCode >= 400 && m_statusCode < 500 && m_statusCode != 408
        && m_statusCode != 429;
}

// ---- record ----

QJsonValue FeedbackService::Payload::toJson() const
{
    QJsonObject object {
        { QStringLiteral("text"), text },
        { QStringLiteral("userName"), userName },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("osVersion"), osVersion },
        { QStringLiteral("appModule"), appModule },
        { QStringLiteral("diagnose"), diagnose },
    };
    // Optional members are written only when set, so a record without them has no such keys.
    if (screenshotPNG)
        object.insert(QStringLiteral("screenshotPNG"), QString::fromLatin1(screenshotPNG->toBase64()));
    if (submitterEmail)
        object.insert(QStringLiteral("submitterEmail"), *submitterEmail);
    if (files) {
        QJsonArray array;
        for (const FileAttachment& file : *files) {
            array.append(QJsonObject { { QStringLiteral("filename"), file.filename },
                                       { QStringLiteral("data"), QString::fromLatin1(file.data.toBase64()) } });
        }
        object.insert(QStringLiteral("files"), array);
    }
    return object;
}

namespace {
QString requiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw std::runtime_error(std::string("feedback record: missing or mistyped \"") + key + "\"");
    return value.toString();
}

QByteArray base64(const QJsonValue& value, const char* key)
{
    if (!value.isString())
        throw std::runtime_error(std::string("feedback record: \"") + key + "\" is not a string");
    // Aborts on any invalid Base64 character instead of skipping it, so damaged data is reported
    // rather than silently shortened.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error(std::string("feedback record: \"") + key + "\" is not Base64");
    return *decoded;
}
}

FeedbackService::Payload FeedbackService::Payload::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw std::runtime_error("feedback record: not an object");
    const QJsonObject object = value.toObject();
    Payload payload;
    // All six text fields are required; a missing or non-string value throws before the optional
    // keys are read.
    payload.text = requiredString(object, "text");
    payload.userName = requiredString(object, "userName");
    payload.appVersion = requiredString(object, "appVersion");
    payload.osVersion = requiredString(object, "osVersion");
    payload.appModule = requiredString(object, "appModule");
    payload.diagnose = requiredString(object, "diagnose");
    if (object.contains(QStringLiteral("screenshotPNG")))
        payload.screenshotPNG = base64(object.value(QStringLiteral("screenshotPNG")), "screenshotPNG");
    // A key that is present must have the right type: a non-string email throws rather than being
    // dropped.
    if (object.contains(QStringLiteral("submitterEmail")))
        payload.submitterEmail = requiredString(object, "submitterEmail");
    if (object.contains(QStringLiteral("files"))) {
        const QJsonValue files = object.value(QStringLiteral("files"));
        if (!files.isArray())
            throw std::runtime_error("feedback record: \"files\" is not an array");
        QList<FileAttachment> attachments;
        for (const QJsonValue& element : files.toArray()) {
            // A non-object element turns into an empty object, so the required "filename" check
            // below throws for it.
            const QJsonObject file = element.toObject();
            attachments.append(FileAttachment { requiredString(file, "filename"),
                                                base64(file.value(QStringLiteral("data")), "data") });
        }
        payload.files = attachments;
    }
    return payload;
}

// ---- service ----

FeedbackService::FeedbackService() = default;

FeedbackService& FeedbackService::shared()
{
    static FeedbackService service;
    return service;
}

QNetworkAccessManager* FeedbackService::network()
{
    // Created on first use and parented to the application instance, so Qt deletes it together
    // with the application.
    if (!m_network)
        m_network = new QNetworkAccessManager(QCoreApplication::instance());
    return m_network;
}

std::optional<QString> FeedbackService::endpoint() const
{
    QString base = qEnvironmentVariable("KESTRUNE_FEEDBACK_URL");
    if (base.isEmpty())
        base = UserDefaults::shared().string(kBaseURLSetting);
    if (base.isEmpty())
        return std::nullopt;
    // Trailing slashes are removed so the records path is appended with exactly one slash:
    // "base//" becomes "base" followed by the records path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kRecordsPath;
}

QByteArray FeedbackService::jsonBody(const Payload& payload)
{
    const QJsonObject body {
        { QStringLiteral("text"), payload.text },
        { QStringLiteral("user_name"), payload.userName },
        { QStringLiteral("app_version"), payload.appVersion },
        { QStringLiteral("os_version"), payload.osVersion },
        { QStringLiteral("app_module"), payload.appModule },
        { QStringLiteral("diagnose"), payload.diagnose },
        { QStringLiteral("submitter_email"), payload.submitterEmail.value_or(QString()) },
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString FeedbackService::escapedFilename(const QString& name)
{
    QString escaped;
    escaped.reserve(name.size());
    // Quotes, CR and LF are percent-encoded so a file name cannot close the quoted filename
    // parameter or end the header line: a"b becomes a%22b.
    for (const QChar c : name) {
        if (c == QLatin1Char('"'))
            escaped += QStringLiteral("%22");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("%0D");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("%0A");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray FeedbackService::buildMultipart(const Payload& payload, const std::optional<QByteArray>& screenshot,
                                           const QString& boundary)
{
    const QByteArray boundaryLine = "--" + boundary.toUtf8() + "\r\n";
    QByteArray body;
    // Each part is a boundary line, its headers, a blank line, the value and CRLF.
    const auto field = [&](const char* name, const QString& value) {
        body += boundaryLine;
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        body += value.toUtf8();
        body += "\r\n";
    };
    field("text", payload.text);
    field("user_name", payload.userName);
    field("app_version", payload.appVersion);
    field("os_version", payload.osVersion);
    field("app_module", payload.appModule);
    field("diagnose", payload.diagnose);
    // The email field is always sent, empty when the payload has none.
    field("submitter_email", payload.submitterEmail.value_or(QString()));
    const auto filePart = [&](const char* name, const QString& filename, const char* type, const QByteArray& data) {
        body += boundaryLine;
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"; filename=\""
            + escapedFilename(filename).toUtf8() + "\"\r\n";
        body += QByteArray("Content-Type: ") + type + "\r\n\r\n";
        body += data;
        body += "\r\n";
    };
    if (screenshot)
        filePart("screenshot", QStringLiteral("feedback.png"), "image/png", *screenshot);
    if (payload.files) {
        for (const FileAttachment& file : *payload.files)
            filePart("files", file.filename, "application/octet-stream", file.data);
    }
    // The closing boundary carries a trailing "--", which ends the body.
    body += "--" + boundary.toUtf8() + "--\r\n";
    return body;
}

QCoro::Task<QString> FeedbackService::send(Payload payload)
{
    const std::optional<QString> address = endpoint();
    if (!address)
        throw FeedbackError::notConfigured();
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw FeedbackError::invalidURL();

    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QByteArray body;
    // An empty file list counts as no files, so such a payload goes as JSON; jsonBody has no files
    // key.
    const bool hasFiles = payload.files && !payload.files->isEmpty();
    if (!payload.screenshotPNG && !hasFiles) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        body = jsonBody(payload);
    } else {
        // A fresh random UUID makes it very unlikely that the boundary appears inside the attached
        // data.
        const QString boundary = QStringLiteral("----QXRFeedback-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("multipart/form-data; boundary=") + boundary);
        body = buildMultipart(payload, payload.screenshotPNG, boundary);
    }

    QNetworkReply* reply = network()->post(request, body);
    // Resumes when the reply has finished, whether it succeeded or failed; deleteLater keeps the
    // reply usable for the rest of this coroutine.
    co_await reply;
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived: a network error becomes a transport error, and any
    // other case is an invalid response.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            throw FeedbackError::transport(reply->errorString());
        throw FeedbackError::invalidResponse();
    }
    const QByteArray answer = reply->readAll();
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        const QString text = QString::fromUtf8(answer);
        // The round trip matches only for valid UTF-8; a binary error body is reported as an empty
        // text.
        const bool validUtf8 = text.toUtf8() == answer;
        throw FeedbackError::httpError(code, validUtf8 ? text : QString());
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw FeedbackError::jsonParse(parseError.errorString());
    const QJsonValue id = document.object().value(QStringLiteral("id"));
    // Any 2xx answer must be a JSON object with a string "id"; that id is the result of send.
    if (!document.isObject() || !id.isString())
        throw FeedbackError::invalidResponse();
    co_return id.toString();
}

// ---- automatic fields ----

QString FeedbackService::appVersion()
{
    QString version = QCoreApplication::applicationVersion();
    // An empty version becomes "0", so the result is "0 (0)"; version 1.2 gives "1.2 (0)".
    if (version.isEmpty())
        version = QStringLiteral("0");
    // No build number is stamped into this build; a missing value is written as "0".
    return version + QStringLiteral(" (0)");
}

QString FeedbackService::osVersion()
{
    return QSysInfo::prettyProductName();
}

QString FeedbackService::userName()
{
    // Prefers the password database entry of the real user ID and falls back to the USER
    // environment variable, which may be empty.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString FeedbackService::sammeleDiagnose(const QString& appContext)
{
    QStringList lines {
        QStringLiteral("=== Kestrune Pro Diagnose ==="),
        QStringLiteral("Datum: ") + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
        QStringLiteral("App-Version: ") + appVersion(),
        QStringLiteral("OS: ") + osVersion(),
    };
    // The context is separated from the fixed header lines by one blank line and is left out when
    // it is empty.
    if (!appContext.isEmpty()) {
        lines.append(QString());
        lines.append(appContext);
    }
    return lines.join(QLatin1Char('\n'));
}
