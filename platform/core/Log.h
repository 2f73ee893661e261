#pragma once
// One logging helper for the whole program: every line is "[Component] message".
#include <QString>

enum class LogLevel { Info, Warning, Error };

// Writes "[component] message" to the log (standard error through Qt's message handler).
void klog(const QString& component, const QString& message, LogLevel level = LogLevel::Info);
inline void klogWarning(const QString& component, const QString& message) { klog(component, message, LogLevel::Warning); }
inline void klogError(const QString& component, const QString& message) { klog(component, message, LogLevel::Error); }

// Writes a line exactly as given (the text already carries its "[Component] " prefix).
void klogLine(const QString& line, LogLevel level = LogLevel::Info);

// Prints text to standard output followed by one newline, flushed at once.
void printStdout(const QString& text);
