#pragma once
// Records the checks of a command-line self-check harness: each check prints one line,
// "  ✓ label" or "  ✗ FAILED: label", and a failed label is kept for the summary. A failed check
// never stops the run.
#include <QString>
#include <QStringList>

class SelfCheckRecorder {
public:
    void check(bool condition, const QString& label);
    void reset() { m_failures.clear(); }
    const QStringList& failures() const { return m_failures; }
    bool passed() const { return m_failures.isEmpty(); }

private:
    QStringList m_failures;
};
