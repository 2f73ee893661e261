/*
 * Helpers shared by the injection checks. findProjectRoot locates the folder that holds a check's
 * test files, readUtf8 and detectFrameRate load a document and work out its rate, and frames and
 * wholeFrameRate turn times into frame counts. runAndPrint prints the framed report of one run and
 * returns its verdict, and missingFile produces the failed report for the first absent input.
 */
#include "selfchecks/export/InjectionCheckSupport.h"

#include "selfchecks/HarnessReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <stdexcept>

namespace {
const QString kRule = QStringLiteral("========================================");
}

namespace InjectionCheckSupport {

std::optional<QString> findProjectRoot(const QString& testFolderPath)
{
    // Starts at the executable's folder and calls cdUp before the first test, so that folder
    // itself is never searched; at most six parent folders are tried, stopping early at the
    // filesystem root.
    QDir folder(QCoreApplication::applicationDirPath());
    for (int step = 0; step < 6; ++step) {
        if (!folder.cdUp())
            break;
        if (QFileInfo::exists(folder.filePath(testFolderPath)))
            return folder.absolutePath();
    }
    // The working directory is searched only after every parent has failed.
    const QString current = QDir::currentPath();
    if (QFileInfo::exists(current + QLatin1Char('/') + testFolderPath))
        return current;
    return std::nullopt;
}

double detectFrameRate(const QString& text, double fallbackRate, double fallbackNumerator, double fallbackDenominator)
{
    // Only whole-number groups match, so a duration such as "1001/24000s" matches but a decimal
    // does not, and the rate falls back to fallbackRate.
    static const QRegularExpression pattern(QStringLiteral("frameDuration=\"(\\d+)/(\\d+)s\""));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fallbackRate;
    bool numeratorOk = false;
    bool denominatorOk = false;
    double numerator = match.captured(1).toDouble(&numeratorOk);
    double denominator = match.captured(2).toDouble(&denominatorOk);
    if (!numeratorOk)
        numerator = fallbackNumerator;
    if (!denominatorOk)
        denominator = fallbackDenominator;
    // For example, "100/2400s" gives 2400 / 100 = 24. A numerator of 0 gives an infinite rate,
    // which wholeFrameRate rejects.
    return denominator / numerator;
}

QString readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()).toStdString());
    // Decoding is strict: any invalid byte sequence sets hasError, and the function then throws
    // instead of returning text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        throw std::runtime_error(QStringLiteral("%1 is not UTF-8 text").arg(path).toStdString());
    return text;
}

qint64 frames(const std::optional<ExactTime>& time, int fps)
{
    // A time that cannot be converted counts as 0 frames, the same as an absent time.
    return time ? time->toFrames(fps).value_or(0) : 0;
}

int wholeFrameRate(double rate)
{
    if (!std::isfinite(rate) || rate < 1.0 || rate > 1e6)
        throw std::runtime_error(QStringLiteral("Invalid frame rate: %1").arg(rate).toStdString());
    // Truncates instead of rounding, so 29.97 becomes 29.
    return int(rate);
}

bool runAndPrint(const QString& title, const QString& testFolderPath,
                 const std::function<Report(const QString& projectRoot)>& run)
{
    HarnessReport report(QStringLiteral("\n") + kRule);
    report.line(title);
    report.line(kRule + QLatin1Char('\n'));
    const std::optional<QString> root = findProjectRoot(testFolderPath);
    if (!root) {
        report.line(QStringLiteral("ERROR: Could not find project root with test files"));
        report.line(QStringLiteral("Looking for folder: ") + testFolderPath);
        // Returns before run is called, so the check itself never executes without its test
        // folder.
        return false;
    }
    report.line(QStringLiteral("Project root: ") + *root);
    const Report result = run(*root);
    report.line(QStringLiteral("\nTest Details:"));
    for (const QString& detail : result.details)
        report.line(QStringLiteral("  ") + detail);
    if (!result.differences.isEmpty()) {
        report.line(QStringLiteral("\nDifferences Found:"));
        for (const QString& difference : result.differences)
            report.line(QStringLiteral("  - ") + difference);
    }
    report.line(QStringLiteral("\n") + kRule);
    report.line(QStringLiteral("Result: ") + (result.passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED")));
    report.line(QStringLiteral("Summary: ") + result.summary);
    for (const QString& count : result.countLines)
        report.line(count);
    report.line(kRule + QLatin1Char('\n'));
    return result.passed;
}

std::optional<Report> missingFile(const QList<std::pair<QString, QString>>& files)
{
    for (const auto& [path, name] : files) {
        if (!QFileInfo::exists(path))
            return Report{false, QStringLiteral("Test file not found: ") + name, {QStringLiteral("ERROR: Missing ") + path}, {}, {}};
    }
    return std::nullopt;
}

}
