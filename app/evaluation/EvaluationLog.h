#pragma once
// The report log of an evaluation: every line goes to standard output (flushed at once) and is
// appended to the run's log file, optionally behind the time of day in brackets. Writing to the
// file never stops the run.
#include <QString>

class EvaluationLog {
public:
    enum class Stamp { timeOfDay, none };

    EvaluationLog(QString path, Stamp stamp);

    // Empties the log file (a failure is ignored).
    void reset() const;
    void log(const QString& line) const;
    const QString& path() const { return m_path; }

    // "<logs folder>/e2e_test_log.txt" and "<logs folder>/detailed_comparison.txt".
    static QString endToEndLogPath();
    static QString comparisonLogPath();

private:
    QString m_path;
    Stamp m_stamp;
};
