#pragma once
// The in-app developer flags, looked at once the window is shown and only when no command-line
// mode took the arguments: "--run-tests", "--run-transcription-test", "--run-preprocessing-test",
// "--compare-titles" and "--run-e2e-test". Each flag present starts its own run; each prints its
// banner, does its work, prints its closing line and ends the application (through the normal
// quit, so the session is saved). The evaluation harnesses behind them are not part of this
// build: a run whose engine or harness is missing says so and ends with status 1.
#include <QStringList>

namespace DeveloperFlags {
// The flags present, in table order.
QStringList present(const QStringList& args);
// Schedules a run for every flag present; false when there is none.
bool startIfRequested(const QStringList& args);
}
