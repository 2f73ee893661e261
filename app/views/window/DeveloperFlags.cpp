#include "DeveloperFlags.h"

#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>

namespace {
const QString rule = QString(70, QLatin1Char('='));

struct Flag {
    QString name;
    QStringList banner;
    bool loadsEngine;
    QString harness;
    QString closing;
};

const QList<Flag>& flags()
{
    static const QList<Flag> table {
        { QStringLiteral("--run-tests"),
          { QStringLiteral("\n=== Running Automated Tests ===\n"), QStringLiteral("=== Test 1: Keyword Injection ===") },
          false, QStringLiteral("keyword and caption injection checks"), QStringLiteral("\n=== All Tests Complete ===\n") },
        { QStringLiteral("--run-transcription-test"),
          { QString(), rule, QStringLiteral("  COMPREHENSIVE TRANSCRIPTION ENGINE COMPARISON TEST"), rule, QString(),
            QStringLiteral("This test compares:"), QStringLiteral("  • Apple Speech Pro vs Parakeet v3"),
            QStringLiteral("  • Voice Isolation: Off, 40%, 60%, 80%"), QStringLiteral("  • Normalize: On/Off"),
            QStringLiteral("  • Segmentation: Sentence vs Word"), QStringLiteral("  • Speaker Diarization: On/Off"), QString(),
            QStringLiteral("Loading Parakeet v3 model...") },
          true, QStringLiteral("transcription engine comparison"), QStringLiteral("\n=== Transcription Test Complete ===\n") },
        { QStringLiteral("--run-preprocessing-test"),
          { QString(), rule, QStringLiteral("  VOICE ISOLATION + NORMALIZE TEST"), rule, QString(),
            QStringLiteral("Testing Parakeet v3 with:"), QStringLiteral("  • Raw (no preprocessing)"),
            QStringLiteral("  • Voice Isolation: 40%, 60%, 80%"), QStringLiteral("  • Normalize only"),
            QStringLiteral("  • Voice Isolation 60% + Normalize"), QString(), QStringLiteral("Loading Parakeet v3 model...") },
          true, QStringLiteral("preprocessing comparison"), QStringLiteral("\n=== Preprocessing Test Complete ===\n") },
        { QStringLiteral("--compare-titles"),
          { QStringLiteral("Running detailed Human vs App comparison..."), QStringLiteral("(Scene 15 only filter enabled)"),
            QString() },
          false, QStringLiteral("title comparison"), QStringLiteral("\n=== Comparison Complete ===") },
        { QStringLiteral("--run-e2e-test"),
          { rule, QStringLiteral("  END-TO-END TEST: APP vs HUMAN TIMELINE"), rule, QString(),
            QStringLiteral("Loading Parakeet v3 model...") },
          true, QStringLiteral("end-to-end evaluation"), QStringLiteral("\n=== E2E Test Complete ===\n") },
    };
    return table;
}

void finish(const Flag& flag, int status)
{
    printStdout(flag.closing);
    QCoreApplication::exit(status);
}

void run(const Flag& flag)
{
    for (const QString& line : flag.banner)
        printStdout(line);
    if (flag.loadsEngine) {
        try {
            TaskWaiter::wait(TranscriptionService::shared().loadModels(TranscriptionModelVersion::v3));
        } catch (...) {
            printStdout(QStringLiteral("ERROR: Failed to load model: ")
                        + TranscriptionError::localizedDescription(std::current_exception()));
            finish(flag, 1);
            return;
        }
        printStdout(QStringLiteral("✓ Parakeet v3 model loaded successfully"));
        printStdout(QString());
    }
    printStdout(QStringLiteral("ERROR: The %1 is not available in this build.").arg(flag.harness));
    finish(flag, 1);
}
}

QStringList DeveloperFlags::present(const QStringList& args)
{
    QStringList names;
    for (const Flag& flag : flags())
        if (args.contains(flag.name))
            names.append(flag.name);
    return names;
}

bool DeveloperFlags::startIfRequested(const QStringList& args)
{
    bool started = false;
    for (const Flag& flag : flags()) {
        if (!args.contains(flag.name))
            continue;
        started = true;
        QTimer::singleShot(0, qApp, [flag]() { run(flag); });
    }
    return started;
}
