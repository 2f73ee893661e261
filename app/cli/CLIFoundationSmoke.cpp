/*
 * Runs a one-question check of the on-device language model client. It prints the client's status
 * and availability and stops with status 1 when the model is unavailable. Otherwise it blocks on a
 * single completion request and prints the trimmed answer. The parameterless overload uses the
 * shared client, while the other accepts any client the caller passes in.
 */
#include "cli/CLIAdapter.h"
#include "llm/FoundationLLMClient.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"

#include <qcoro/qcorotask.h>

// Asks the on-device language model one fixed question and prints the answer. Exit status 1
// when the model is unavailable or the request fails.
int CLIAdapter::runFoundationSmoke()
{
    return runFoundationSmoke(FoundationLLMClient::shared());
}

int CLIAdapter::runFoundationSmoke(FoundationLLMClient& client)
{
    printStdout(QStringLiteral("=== Apple FoundationModels Smoke-Test ==="));
    printStdout(QStringLiteral("Status: ") + client.statusDescription());
    const bool available = client.isAvailable();
    printStdout(QStringLiteral("isAvailable: ") + (available ? QStringLiteral("true") : QStringLiteral("false")));
    if (!available) {
        printStdout(QStringLiteral("FAIL: Apple Intelligence nicht verfügbar auf diesem System."));
        return 1;
    }
    try {
        // TaskWaiter::wait blocks until the request finishes and rethrows its error here. Only
        // LLMBackendError is caught and turned into status 1; any other exception leaves this
        // function.
        const QString answer = TaskWaiter::wait(client.complete(
            QStringLiteral("Antworte nur mit dem Wort JA oder NEIN: Ist Berlin die Hauptstadt von Deutschland?"),
            QStringLiteral("Du antwortest extrem knapp.")));
        printStdout(QStringLiteral("RESPONSE: ") + answer.trimmed());
        printStdout(QStringLiteral("\u2705 FoundationModels läuft on-device."));
        return 0;
    } catch (const LLMBackendError& error) {
        printStdout(QStringLiteral("FAIL: ") + error.description());
        return 1;
    }
}
