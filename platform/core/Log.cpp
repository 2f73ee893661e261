/*
 * Sends each log line first to the calling thread's ThreadLogCapture, when one is live, and
 * otherwise to Qt's message handler under one "kestrune" category at the matching severity.
 * printStdout writes to standard error instead of standard output while any StdoutDocument is
 * held.
 */
#include "core/Log.h"
#include "core/StdoutDocument.h"

#include "core/ThreadLogCapture.h"

#include <QLoggingCategory>
#include <cstdio>

Q_LOGGING_CATEGORY(kestruneLog, "kestrune")

void klogLine(const QString& line, LogLevel level)
{
    // A captured line is kept for a later replay through klogLine, so it must not also be written
    // now.
    if (ThreadLogCapture::capture(line, level))
        return;
    switch (level) {
    case LogLevel::Info: qCInfo(kestruneLog).noquote() << line; break;
    case LogLevel::Warning: qCWarning(kestruneLog).noquote() << line; break;
    case LogLevel::Error: qCCritical(kestruneLog).noquote() << line; break;
    }
}

void klog(const QString& component, const QString& message, LogLevel level)
{
    klogLine(QStringLiteral("[%1] %2").arg(component, message), level);
}

void printStdout(const QString& text)
{
    // While a document is on standard output, other printed lines go to standard error.
    std::FILE* stream = StdoutDocument::isHeld() ? stderr : stdout;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
