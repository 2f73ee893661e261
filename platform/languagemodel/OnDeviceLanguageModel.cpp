/*
 * Supplies the on-device language model: systemDefault returns the model set through
 * setSystemDefaultForTesting when there is one. Otherwise it returns a built-in model that reports
 * systemUnsupported and whose sessions fail every respond call with OnDeviceModelError.
 */
#include "languagemodel/OnDeviceLanguageModel.h"

namespace {
class UnsupportedSession : public OnDeviceLanguageModelSession {
public:
    QCoro::Task<QString> respond(QString, OnDeviceGenerationOptions) override
    {
        throw OnDeviceModelError(QStringLiteral("not available on this system"));
        // The unreachable co_return makes this body a coroutine, so the error travels through the
        // returned task.
        co_return QString();
    }
    QCoro::Task<QJsonObject> respond(QString, GuidedSchema, OnDeviceGenerationOptions) override
    {
        throw OnDeviceModelError(QStringLiteral("not available on this system"));
        co_return QJsonObject();
    }
};

class UnsupportedModel : public OnDeviceLanguageModel {
public:
    Availability availability() const override { return Availability::systemUnsupported; }
    std::unique_ptr<OnDeviceLanguageModelSession> makeSession(std::optional<QString>) override
    {
        return std::make_unique<UnsupportedSession>();
    }
};

OnDeviceLanguageModel* g_override = nullptr;
}

OnDeviceLanguageModel& OnDeviceLanguageModel::systemDefault()
{
    static UnsupportedModel unsupported;
    return g_override ? *g_override : unsupported;
}

void OnDeviceLanguageModel::setSystemDefaultForTesting(OnDeviceLanguageModel* model)
{
    // The model is not owned, so the caller must keep it alive while it is set; passing nullptr
    // restores the built-in model.
    g_override = model;
}
