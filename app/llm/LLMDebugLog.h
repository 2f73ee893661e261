#pragma once
// Debug records of the language-model passes: appended to files in the logs folder of the data
// folder (owner-only permissions: they hold dialogue and transcripts). Write failures are ignored.
#include <QString>

namespace LLMDebugLog {
// Appends text followed by a line break to an existing file, or creates the file with text alone.
void appendRecord(const QString& fileName, const QString& text);
// Appends a line that already ends with its line break.
void appendLine(const QString& fileName, const QString& line);
// The full path of a debug file.
QString path(const QString& fileName);
}
