#pragma once
// The program's entry: scans the command line for the self-check flags before any window
// exists; the first flag of the table that is present runs its harness and ends the process.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class KestruneProApp {
public:
    // The values a harness receives, read by position after the winning flag.
    struct HarnessArguments {
        QString eventPath;                   // first argument after the flag, or empty
        std::optional<QString> eventFilter;  // second argument after the flag
        std::optional<QString> sessionPath;  // first argument after the flag
        QString outputDir;                   // first argument, or temporary folder + default name
    };

    enum class HarnessKind { Plain, MainThread, Asynchronous };

    struct SelfCheck {
        QString flag;
        HarnessKind kind;
        QString defaultOutputFolderName;  // for harnesses that write into an output folder
        std::function<bool(const HarnessArguments&)> run;  // true when every check passed
    };

    // The self-check table in test order.
    static const std::vector<SelfCheck>& selfChecks();

    // The flags of the offscreen visual harnesses, in their test order after the other rows.
    static const QStringList& offscreenHarnessFlags();
    // True when the winning row is an offscreen visual harness: those always draw on Qt's
    // offscreen platform, display or not.
    static bool usesOffscreenPlatform(const QStringList& args);

    // The winning row for an argument list (program path included), or nullptr.
    static const SelfCheck* matchingSelfCheck(const QStringList& args);

    // The harness arguments of a row for an argument list.
    static HarnessArguments harnessArguments(const SelfCheck& check, const QStringList& args);

    // The in-app developer flags, tested when the window is first shown and the command-line
    // adapter took nothing; each present flag runs (true when its checks passed).
    struct DeveloperFlag {
        QString flag;
        std::function<bool()> run;
    };
    static const std::vector<DeveloperFlag>& developerFlags();
    // Schedules every present developer flag on the main thread, then ends the process with
    // status 1 when one of them failed, else 0. False when none is present.
    static bool startDeveloperFlagsIfRequested(const QStringList& args);

    // True when some self-check flag, batch-mode flag or developer flag is on the command line.
    static bool hasCommandLineMode(const QStringList& args);

    // Runs the winning harness, if any, and returns its exit status (0 pass, 1 fail);
    // std::nullopt when no self-check flag is present.
    static std::optional<int> runSelfCheckIfRequested(const QStringList& args);
};
