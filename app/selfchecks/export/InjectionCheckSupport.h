#pragma once
// What the keyword and caption injection checks share: the search for the project root that
// holds their test folder, the frame-rate detection of a document text, UTF-8 file reading and
// the report frame they print.
#include "time/ExactTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace InjectionCheckSupport {

// The first of these that holds testFolderPath: a folder above the program's own folder (up to
// six steps up), then the current working directory. None when neither does.
std::optional<QString> findProjectRoot(const QString& testFolderPath);

// denominator / numerator of the first frameDuration="N/Ds"; a group that does not read as a
// number counts as fallbackNumerator / fallbackDenominator; without a match fallbackRate.
double detectFrameRate(const QString& text, double fallbackRate, double fallbackNumerator, double fallbackDenominator);

// The whole file as UTF-8 text; throws std::runtime_error when it cannot be read or decoded.
QString readUtf8(const QString& path);

// round(seconds × fps), halves away from zero; an absent time counts as 0.
qint64 frames(const std::optional<ExactTime>& time, int fps);

// The integer part of a rate; throws std::runtime_error for a rate that is not a finite number
// of at least one frame per second.
int wholeFrameRate(double rate);

// What a check reports: its verdict, summary, progress lines, differences and count lines.
struct Report {
    bool passed = false;
    QString summary;
    QStringList details;
    QStringList differences;
    QStringList countLines;
};

// Prints the report frame around one run: the title block, the project root (or the two
// "could not find" lines, and false), the details, the differences, "Result:", "Summary:",
// the count lines and the closing rule. True when the check passed.
bool runAndPrint(const QString& title, const QString& testFolderPath,
                 const std::function<Report(const QString& projectRoot)>& run);

// The first of the named files (paths with their configured names) that does not exist, as
// the failed result "Test file not found: <name>" with the one detail "ERROR: Missing <path>".
std::optional<Report> missingFile(const QList<std::pair<QString, QString>>& files);

}
