/*
 * Counts the live StdoutDocument objects in one atomic counter, so nested holders keep standard
 * output reserved until the last one ends.
 */
#include "core/StdoutDocument.h"

#include <QByteArray>
#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> held {0};
}

StdoutDocument::StdoutDocument()
{
    ++held;
}

StdoutDocument::~StdoutDocument()
{
    --held;
}

bool StdoutDocument::isHeld()
{
    return held.load() > 0;
}

void StdoutDocument::print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // print ignores the count and always writes to standard output.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
