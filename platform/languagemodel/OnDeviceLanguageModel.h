#pragma once
// The platform's on-device language model, behind a small interface: availability with its
// reason, and conversations (with optional instructions) that answer text prompts or replies
// decoded into guided records described by a schema. This system has no on-device model: the
// default model reports the operating system as unsupported.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// A failed request to the model; what() is the platform's readable description.
class OnDeviceModelError : public std::runtime_error {
public:
    explicit OnDeviceModelError(const QString& description)
        : std::runtime_error(description.toStdString())
        , m_description(description)
    {
    }
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

// The schema of a guided record: its properties in declared order.
struct GuidedSchema {
    struct Property {
        QString name;
        QString type;         // "integer", "string", or "array of <Record>"
        QString description;
    };
    QString name;
    QList<Property> properties;
    QList<GuidedSchema> nested;  // records used by array properties
};

struct OnDeviceGenerationOptions {
    double temperature = 0.1;
    std::optional<int> maximumResponseTokens;  // none: no limit
};

class OnDeviceLanguageModelSession {
public:
    virtual ~OnDeviceLanguageModelSession() = default;
    // One turn with a text reply; OnDeviceModelError on failure.
    virtual QCoro::Task<QString> respond(QString prompt, OnDeviceGenerationOptions options) = 0;
    // One turn whose reply is decoded into a record of the schema (included in the prompt);
    // OnDeviceModelError on failure, also when the reply cannot be decoded.
    virtual QCoro::Task<QJsonObject> respond(QString prompt, GuidedSchema schema, OnDeviceGenerationOptions options) = 0;
};

class OnDeviceLanguageModel {
public:
    enum class Availability {
        available,
        systemUnsupported,            // the operating system has no on-device model
        deviceNotEligible,
        appleIntelligenceNotEnabled,
        modelNotReady,
        other,
    };

    virtual ~OnDeviceLanguageModel() = default;
    // Asked afresh on every call.
    virtual Availability availability() const = 0;
    // The textual form of an "other" reason.
    virtual QString otherReason() const { return QStringLiteral("unknown"); }
    // A new conversation with optional instructions (an empty text still counts) and no tools.
    virtual std::unique_ptr<OnDeviceLanguageModelSession> makeSession(std::optional<QString> instructions) = 0;

    // The model of this system (unavailable here); tests may replace it.
    static OnDeviceLanguageModel& systemDefault();
    static void setSystemDefaultForTesting(OnDeviceLanguageModel* model);
};
