/*
 * Talks to a local language-model server over HTTP. `checkStatus` reads the server's model list
 * and records availability and a chosen model through `setStatus`, which emits `statusChanged`.
 * `complete` refuses to run until a status check has marked the server available. When it does
 * run, it posts a non-streaming generate request built from `config` and returns the reply text,
 * and transport, HTTP or format failures are thrown as `LLMBackendError`. Every request has an
 * idle transfer timeout, and `limitTotalTime` adds a limit on its total duration.
 */
#include "llm/OllamaClient.h"

#include "core/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace {
const QString kComponent = QStringLiteral("OllamaClient");

// Joins the base path and the component with exactly one slash. An empty base path gives
// "/api/tags", and "/v1/" gives "/v1/api/tags".
QUrl endpoint(const QUrl& base, const QString& component)
{
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

// Aborts the reply when it has not finished within totalMs.
void limitTotalTime(QNetworkReply* reply, int totalMs)
{
    // The timer uses the reply as its context, so deleting the reply cancels it. The `QPointer`
    // also guards the check in case the reply has already been deleted.
    QPointer<QNetworkReply> guarded(reply);
    QTimer::singleShot(totalMs, reply, [guarded]() {
        if (guarded && guarded->isRunning())
            guarded->abort();
    });
}
}

OllamaClient::OllamaClient(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

OllamaClient::~OllamaClient() = default;

OllamaClient& OllamaClient::shared()
{
    // Heap-allocated with no parent and never deleted, so it lives as long as the program.
    static OllamaClient* instance = new OllamaClient();
    return *instance;
}

// Emits `statusChanged` on every call, even when the values did not change.
void OllamaClient::setStatus(bool available, std::optional<QString> model)
{
    m_isAvailable = available;
    m_loadedModel = std::move(model);
    emit statusChanged();
}

// Prefers the first name that starts with `modelName`. With "qwen3" and ["llama3:8b", "qwen3:14b"]
// it picks "qwen3:14b". With no match it falls back to the first name, and with an empty list it
// returns empty.
std::optional<QString> OllamaClient::chooseLoadedModel(const QStringList& names, const QString& modelName)
{
    for (const QString& name : names) {
        if (name.startsWith(modelName))
            return name;
    }
    if (names.isEmpty())
        return std::nullopt;
    return names.first();
}

QCoro::Task<void> OllamaClient::checkStatus()
{
    QNetworkRequest request(endpoint(config.baseURL(), QStringLiteral("api/tags")));
    request.setTransferTimeout(idleTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    limitTotalTime(reply, resourceTimeoutMs);
    co_await reply;
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a failure with no HTTP status is logged here; an HTTP error status falls through to the
    // next check and marks the server unavailable without a log line.
    if (reply->error() != QNetworkReply::NoError && !statusAttribute.isValid()) {
        setStatus(false, std::nullopt);
        klog(kComponent, QStringLiteral("Not available: %1").arg(reply->errorString()));
        co_return;
    }
    if (statusAttribute.toInt() != 200) {
        setStatus(false, std::nullopt);
        co_return;
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    const QJsonValue models = document.object().value(QStringLiteral("models"));
    QStringList names;
    // The whole list is rejected if the JSON is malformed, if "models" is not an array, or if any
    // entry lacks a string "name".
    bool valid = parseError.error == QJsonParseError::NoError && document.isObject() && models.isArray();
    if (valid) {
        for (const QJsonValue& entry : models.toArray()) {
            if (!entry.toObject().value(QStringLiteral("name")).isString()) {
                valid = false;
                break;
            }
            names << entry.toObject().value(QStringLiteral("name")).toString();
        }
    }
    if (!valid) {
        setStatus(false, std::nullopt);
        const QString reason = parseError.error != QJsonParseError::NoError
            ? parseError.errorString()
            : QStringLiteral("The data couldn\u2019t be read because it is missing.");
        klog(kComponent, QStringLiteral("Not available: %1").arg(reason));
        co_return;
    }
    const auto model = chooseLoadedModel(names, config.modelName);
    // The server counts as available even when it reports no models, in which case the model is
    // empty.
    setStatus(true, model);
    klog(kComponent, QStringLiteral("Available: %1 models, active: %2").arg(names.size()).arg(model.value_or(QStringLiteral("none"))));
}

QJsonObject OllamaClient::generateRequestBody(const QString& prompt, const std::optional<QString>& systemPrompt) const
{
    // "stream" is false so the whole reply comes back as one JSON object, which `complete` parses.
    QJsonObject body {
        { QStringLiteral("model"), config.modelName },
        { QStringLiteral("prompt"), prompt },
        { QStringLiteral("stream"), false },
        { QStringLiteral("options"), QJsonObject {
              { QStringLiteral("temperature"), config.temperature },
              { QStringLiteral("num_predict"), static_cast<qint64>(config.maxTokens) },
          } },
    };
    const QString lowered = config.modelName.toLower();
    // The "think" option is switched off only for model names containing "qwen" or "deepseek",
    // compared in lower case.
    if (lowered.contains(QStringLiteral("qwen")) || lowered.contains(QStringLiteral("deepseek")))
        body.insert(QStringLiteral("think"), false);
    if (systemPrompt)
        body.insert(QStringLiteral("system"), *systemPrompt);
    return body;
}

QCoro::Task<QString> OllamaClient::complete(QString prompt, std::optional<QString> systemPrompt)
{
    // Thrown before any network traffic unless the last `checkStatus` succeeded, so `checkStatus`
    // must have run first.
    if (!m_isAvailable)
        throw LLMBackendError(LLMError::notAvailable());

    QNetworkRequest request(endpoint(config.baseURL(), QStringLiteral("api/generate")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // `completionTimeoutMs` is used both as the idle timeout and as the total limit.
    request.setTransferTimeout(completionTimeoutMs);
    const QByteArray body = QJsonDocument(generateRequestBody(prompt, systemPrompt)).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_network->post(request, body);
    limitTotalTime(reply, completionTimeoutMs);
    co_await reply;
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError && !statusAttribute.isValid())
        throw LLMBackendError(reply->errorString());
    // A missing status attribute with no network error becomes 0 and is thrown as "HTTP 0".
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status != 200)
        throw LLMBackendError(LLMError::serverError(QStringLiteral("HTTP %1").arg(status)));

    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw LLMBackendError(QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format: %1")
                                  .arg(parseError.errorString()));
    const QJsonObject object = document.object();
    // "done" must be a boolean, but its value is not checked; the "response" text is returned
    // trimmed.
    if (!object.value(QStringLiteral("response")).isString() || !object.value(QStringLiteral("done")).isBool())
        throw LLMBackendError(QStringLiteral("The data couldn\u2019t be read because it is missing."));
    co_return object.value(QStringLiteral("response")).toString().trimmed();
}
