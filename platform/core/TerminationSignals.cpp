/*
 * Uses a self-pipe. The asynchronous handler writes the signal number as one byte to a
 * non-blocking pipe, and a QSocketNotifier on the read end emits terminationRequested on the
 * object's thread. The pipe is process-wide, so only the first instance installs handlers; later
 * ones find it open and report not installed.
 */
#include "core/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = { -1, -1 };
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void onTerminationSignal(int signalNumber)
{
    // write may change errno, which the interrupted code could be reading, so errno is restored.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // When the pipe is full, the non-blocking write fails instead of blocking inside the handler,
    // and that byte is lost.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (const int signalNumber : kSignals)
        m_installed = ::sigaction(signalNumber, &action, nullptr) == 0 && m_installed;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // Drains every pending byte, since several signals can arrive before the notifier fires. It
    // stops when the empty non-blocking pipe makes read fail.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
