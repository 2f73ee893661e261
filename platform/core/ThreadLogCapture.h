#pragma once
// Holds back the log lines of one thread: while a ThreadLogCapture lives, every line the thread
// writes through klogLine() is kept in it instead of being written. Work that runs side by side on
// worker threads captures its lines and has them replayed in a fixed order, so the log reads
// the same whichever thread did the work and in which order the pieces finished.
//
// Captures nest: the innermost live capture of a thread takes the lines. A capture belongs to
// the thread that created it and must be destroyed on that thread.
#include "core/Log.h"

#include <QList>
#include <QString>

class ThreadLogCapture {
public:
    struct Line {
        QString text;
        LogLevel level = LogLevel::Info;
        bool operator==(const Line&) const = default;
    };

    ThreadLogCapture();
    ~ThreadLogCapture();
    ThreadLogCapture(const ThreadLogCapture&) = delete;
    ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;

    // The lines captured so far (the capture goes on, empty).
    QList<Line> takeLines();

    // Writes lines through klogLine() on the calling thread, in order.
    static void replay(const QList<Line>& lines);

    // Keeps the line when the calling thread has a live capture; false when it has none.
    static bool capture(const QString& text, LogLevel level);

private:
    ThreadLogCapture* m_outer = nullptr;
    QList<Line> m_lines;
};
