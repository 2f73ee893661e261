#pragma once
// English speech made on the spot with espeak-ng for the recogniser tests, and a loose measure of
// how much of it came back (the recogniser is modest on synthetic voices).
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace SpokenAudio {

inline const QString kSentence = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. This is a test of the speech recognition system.");

inline bool espeakAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}

// Writes the text spoken by espeak-ng to dir/name (a WAV file); an empty string on failure.
inline QString speak(const QString& dir, const QString& name, const QString& text = kSentence)
{
    const QString path = dir + QLatin1Char('/') + name;
    QProcess process;
    process.start(QStringLiteral("espeak-ng"), { QStringLiteral("-w"), path, text });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return path;
}

inline QSet<QString> wordSet(const QString& text)
{
    QSet<QString> words;
    static const QRegularExpression separators(QStringLiteral("[^a-z']+"));
    for (const QString& word : text.toLower().split(separators, Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

// The distinct words that the recognised text shares with the spoken one.
inline qsizetype sharedWordCount(const QString& recognised, const QString& spoken = kSentence)
{
    return wordSet(recognised).intersect(wordSet(spoken)).size();
}

}
