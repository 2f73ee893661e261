#pragma once
// The in-app developer flags, looked at once the window is shown and only when no command-line
// mode took the arguments: "--run-tests", "--run-transcription-test" and
// "--run-preprocessing-test" ("--compare-titles" and "--run-e2e-test" run as self-checks before
// any window). Each flag present starts its own run; each prints its
// banner, does its work, prints its closing line and ends the application (through the normal
// quit, so the session is saved) with status 0 when the work succeeded, else 1. A run whose
// engine cannot load, or whose harness is not part of this build, says so and ends with 1.
#include <QStringList>

namespace DeveloperFlags {
// The flags present, in table order.
QStringList present(const QStringList& args);
// Schedules a run for every flag present; false when there is none.
bool startIfRequested(const QStringList& args);
}
