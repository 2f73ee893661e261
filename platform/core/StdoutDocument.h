#pragma once
// Held while a command writes a document to standard output: every printStdout line goes to
// standard error meanwhile, so the document arrives whole and alone.
#include <QString>

class StdoutDocument {
public:
    StdoutDocument();
    ~StdoutDocument();
    StdoutDocument(const StdoutDocument&) = delete;
    StdoutDocument& operator=(const StdoutDocument&) = delete;

    // True while some StdoutDocument is held.
    static bool isHeld();
    // Writes the document itself (followed by one newline) to standard output, flushed at once.
    static void print(const QString& text);
};
