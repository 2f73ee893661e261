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

// Counting and a pangram in a voice and pace the recogniser follows well.
inline const QString kSentence =
    QStringLiteral("One two three four five six seven eight nine ten. The quick brown fox jumps over the lazy dog.");

// Of its 17 distinct words the recogniser finds 13 to 15; fewer than this means it is broken.
inline constexpr qsizetype kMinimumSharedWords = 6;

inline bool espeakAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}

// Writes the text spoken by espeak-ng to dir/name (a WAV file); an empty string on failure.
inline QString speak(const QString& dir, const QString& name, const QString& text = kSentence)
{
    const QString path = dir + QLatin1Char('/') + name;
    QProcess process;
    process.start(QStringLiteral("espeak-ng"), { QStringLiteral("-v"), QStringLiteral("en-us+f2"), QStringLiteral("-s"),
                                                 QStringLiteral("140"), QStringLiteral("-w"), path, text });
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
