/*
 * Runs developer flags from a fixed table. startIfRequested queues one run for each flag found in
 * the arguments. Each run prints the flag's banner, blocks until the transcription model loads if
 * the flag needs it, calls the flag's work and ends the event loop through finish. present reports
 * the same matches without running anything.
 */
#include "DeveloperFlags.h"

#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>

namespace {
// A row of 70 '=' characters that frames the banners.
const QString rule = QString(70, QLatin1Char('='));

// The harness behind a flag: true when it did its work; absent when it is not in this build.
using Harness = std::function<bool()>;

// One table entry: banner lines printed in order, whether the model must load before the work, the
// harness name used in the not-available message, the closing line and the work itself.
struct Flag {
    QString name;
    QStringList banner;
    bool loadsEngine;
    QString harness;
    QString closing;
    Harness work;
};

const QList<Flag>& flags()
{
    // Built once, on the first call, as a function-local static; both lookups walk it in this
    // order.
    static const QList<Flag> table {
        { QStringLiteral("--run-tests"),
          { QStringLiteral("\n=== Running Automated Tests ===\n"), QStringLiteral("=== Test 1: Keyword Injection ===") },
          false, QStringLiteral("keyword and caption injection check"), QStringLiteral("\n=== All Tests Complete ===\n"), nullptr },
        { QStringLiteral("--run-transcription-test"),
          { QString(), rule, QStringLiteral("  COMPREHENSIVE TRANSCRIPTION ENGINE COMPARISON TEST"), rule, QString(),
            QStringLiteral("This test compares:"), QStringLiteral("  • Apple Speech Pro vs Parakeet v3"),
            QStringLiteral("  • Voice Isolation: Off, 40%, 60%, 80%"), QStringLiteral("  • Normalize: On/Off"),
            QStringLiteral("  • Segmentation: Sentence vs Word"), QStringLiteral("  • Speaker Diarization: On/Off"), QString(),
            QStringLiteral("Loading Parakeet v3 model...") },
          true, QStringLiteral("transcription engine comparison"), QStringLiteral("\n=== Transcription Test Complete ===\n"), nullptr },
        { QStringLiteral("--run-preprocessing-test"),
          { QString(), rule, QStringLiteral("  VOICE ISOLATION + NORMALIZE TEST"), rule, QString(),
            QStringLiteral("Testing Parakeet v3 with:"), QStringLiteral("  • Raw (no preprocessing)"),
            QStringLiteral("  • Voice Isolation: 40%, 60%, 80%"), QStringLiteral("  • Normalize only"),
            QStringLiteral("  • Voice Isolation 60% + Normalize"), QString(), QStringLiteral("Loading Parakeet v3 model...") },
          true, QStringLiteral("preprocessing comparison"), QStringLiteral("\n=== Preprocessing Test Complete ===\n"), nullptr },
    };
    return table;
}

void finish(const Flag& flag, int status)
{
    printStdout(flag.closing);
    // exit only asks the event loop to return with this status and does not stop the caller, so
    // every caller returns right after finish.
    QCoreApplication::exit(status);
}

void run(const Flag& flag)
{
    for (const QString& line : flag.banner)
        printStdout(line);
    if (flag.loadsEngine) {
        try {
            // Blocks until the load finishes; any exception thrown by the load or the wait lands
            // in the catch-all below and ends the run with 1.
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
    // An empty work function means this build has no harness; the run reports that by harness name
    // and ends with 1.
    if (!flag.work) {
        printStdout(QStringLiteral("ERROR: The %1 is not available in this build.").arg(flag.harness));
        finish(flag, 1);
        return;
    }
    finish(flag, flag.work() ? 0 : 1);
}
}

QStringList DeveloperFlags::present(const QStringList& args)
{
    QStringList names;
    // A flag counts once however often it appears, and the result follows table order, not
    // argument order.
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
        // Deferred to the event loop so the run starts only once the loop is running; the lambda
        // holds its own copy of the flag, so the run does not depend on this loop's variable.
        QTimer::singleShot(0, qApp, [flag]() { run(flag); });
    }
    return started;
}
