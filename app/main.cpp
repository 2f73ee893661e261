#include "KestruneProApp.h"
#include "CorvelDarkAppearance.h"
#include "MainWindow.h"
#include "cli/CLIAdapter.h"
#include "core/Log.h"
#include "core/TerminationSignals.h"
#include "feedback/FeedbackRetryQueue.h"
#include "views/window/AppDelegate.h"
#include "views/window/InstanceChannel.h"

#include <QApplication>
#include <QTimer>

namespace {
QStringList rawArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// The files on the command line (Qt has taken its own options out); none when any argument is a
// flag, because flags belong to the command-line modes and developer runs.
std::optional<QStringList> handedInFiles(const QStringList& arguments)
{
    QStringList files;
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1String("--")))
            return std::nullopt;
        files.append(argument);
    }
    return files;
}
}

int main(int argc, char** argv)
{
    const QStringList args = rawArguments(argc, argv);

    // Command-line uses work on a machine without a display; the offscreen visual harnesses draw
    // on the offscreen platform even with one, so no window of theirs ever reaches a screen.
    if (KestruneProApp::usesOffscreenPlatform(args))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (KestruneProApp::hasCommandLineMode(args) && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    qSetMessagePattern(QStringLiteral("%{message}"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrune Pro"));
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));

    if (const auto status = KestruneProApp::runSelfCheckIfRequested(args))
        return *status;

    // One window per user: a later start hands its files to the running one and ends.
    const std::optional<QStringList> files = handedInFiles(QApplication::arguments());
    InstanceChannel channel;
    if (files) {
        if (InstanceChannel::handToRunningInstance(*files))
            return 0;
        channel.listen();
    }

    corvel::CorvelDarkAppearance::apply(app);
    MainWindow window;
    QObject::connect(&window, &MainWindow::firstShown, &window, [args]() {
        klogLine(QStringLiteral("[App] Window shown"));
        // Feedback that could not be sent earlier goes out in the background from now on.
        FeedbackRetryQueue::shared().start();
        // The developer flags are looked at only when no command-line mode took the arguments.
        if (!CLIAdapter::handleIfNeeded(args))
            KestruneProApp::startDeveloperFlagsIfRequested(args);
    });
    QObject::connect(&channel, &InstanceChannel::filesReceived, &window, [&window](const QStringList& paths) {
        AppDelegate::shared().openFiles(paths);
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // They wait until the window has restored the session and attached the state.
    if (files)
        AppDelegate::shared().openFiles(*files);
    // A logout, `kill` or Ctrl+C in the terminal quits like the menu's Quit: the session is saved.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [](int signalNumber) {
        klogLine(QStringLiteral("[App] Quitting on signal %1").arg(signalNumber));
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}
