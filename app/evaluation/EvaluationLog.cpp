/*
 * Each report line goes to standard output and is appended to the log file, which is reopened for
 * every line so nothing stays open between calls; the stamp choice only decides whether a
 * bracketed time of day leads the file entry.
 */
#include "evaluation/EvaluationLog.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QTime>

EvaluationLog::EvaluationLog(QString path, Stamp stamp) : m_path(std::move(path)), m_stamp(stamp) {}

void EvaluationLog::reset() const
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

void EvaluationLog::log(const QString& line) const
{
    printStdout(line);
    QString entry = line;
    // Only the file entry carries the stamp; printStdout gets the bare line.
    if (m_stamp == Stamp::timeOfDay)
        entry = QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + line;
    entry += QLatin1Char('\n');
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(entry.toUtf8());
}

QString EvaluationLog::endToEndLogPath()
{
    return QDir(AppPaths::logsFolder()).filePath(QStringLiteral("e2e_test_log.txt"));
}

QString EvaluationLog::comparisonLogPath()
{
    return QDir(AppPaths::logsFolder()).filePath(QStringLiteral("detailed_comparison.txt"));
}
