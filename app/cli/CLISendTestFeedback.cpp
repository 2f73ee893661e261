#include "cli/CLIAdapter.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "feedback/FeedbackService.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>

namespace {

// 320 × 80, system blue, the text in white with its baseline origin 30 points above the bottom
// edge, as PNG bytes; nothing when any step fails.
std::optional<QByteArray> testImagePNG(const QString& stamp)
{
    QImage image(320, 80, QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    image.fill(QColor(0, 122, 255));
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(12, image.height() - 30), QStringLiteral("QXR feedback port-test ") + stamp);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

}

// Sends one feedback record and prints whether it arrived. Exit status 1 when it did not (also
// when no feedback address is configured: nothing is sent anywhere then).
int CLIAdapter::runSendTestFeedback(const QStringList& args)
{
    const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const bool withScreenshot = hasFlag(QStringLiteral("--with-screenshot"), args);

    FeedbackService::Payload payload;
    payload.text = argValue(QStringLiteral("--text"), args).value_or(QStringLiteral("PORT-TEST Kestrune Pro ") + stamp);
    payload.userName = FeedbackService::userName();
    payload.appVersion = FeedbackService::appVersion();
    payload.osVersion = FeedbackService::osVersion();
    payload.appModule = QStringLiteral("Kestrune Pro");
    payload.diagnose = FeedbackService::sammeleDiagnose(
        QStringLiteral("--- App-Status ---\nQuelle: CLI --send-test-feedback"));
    if (withScreenshot)
        payload.screenshotPNG = testImagePNG(stamp);

    try {
        const QString id = TaskWaiter::wait(FeedbackService::shared().send(payload));
        // Whether an image went out, not merely whether it was asked for.
        const bool attached = payload.screenshotPNG.has_value();
        printStdout(QStringLiteral("FEEDBACK-OK id=%1 screenshot=%2 module=Kestrune Pro")
                        .arg(id, attached ? QStringLiteral("true") : QStringLiteral("false")));
        return 0;
    } catch (const FeedbackError& error) {
        printStdout(QStringLiteral("FEEDBACK-FAIL ") + error.description());
        return 1;
    }
}
