/*
 * Keeps a thread-local pointer to the innermost live capture. Each capture remembers the one it
 * replaced and restores it on destruction, so captures on one thread must end in reverse order of
 * creation.
 */
#include "core/ThreadLogCapture.h"

#include <utility>

namespace {
thread_local ThreadLogCapture* t_current = nullptr;
}

ThreadLogCapture::ThreadLogCapture()
    : m_outer(t_current)
{
    t_current = this;
}

ThreadLogCapture::~ThreadLogCapture()
{
    t_current = m_outer;
}

QList<ThreadLogCapture::Line> ThreadLogCapture::takeLines()
{
    return std::exchange(m_lines, {});
}

void ThreadLogCapture::replay(const QList<Line>& lines)
{
    for (const Line& line : lines)
        klogLine(line.text, line.level);
}

bool ThreadLogCapture::capture(const QString& text, LogLevel level)
{
    if (!t_current)
        return false;
    t_current->m_lines.append({ text, level });
    return true;
}
