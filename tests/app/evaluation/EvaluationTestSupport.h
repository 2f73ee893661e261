#pragma once
// Shared pieces of the evaluation tests: an FCPXML titles project built from a few clips, a log
// whose lines can be read back, and a training root seeded with the synthetic scene folder.
#include "evaluation/EvaluationLog.h"
#include "evaluation/EvaluationTranscriptCache.h"
#include "evaluation/HumanTitle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace EvaluationTestSupport {

inline QString u(const char* text) { return QString::fromUtf8(text); }

// A titles project: frameDuration, tcStart and the spine's items given as XML.
inline QString titlesProject(const QString& frameDuration, const QString& tcStart, const QString& spineItems)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml version=\"1.10\"><resources>"
                          "<format id=\"r1\" frameDuration=\"%1\"/></resources><library><event name=\"E\">"
                          "<project name=\"P\"><sequence format=\"r1\" tcStart=\"%2\"><spine>%3</spine></sequence>"
                          "</project></event></library></fcpxml>")
        .arg(frameDuration, tcStart, spineItems);
}

inline HumanTitle title(const QString& text, int64_t offset, std::optional<QString> clip = std::nullopt)
{
    HumanTitle t;
    t.text = text;
    t.offsetFrames = offset;
    t.clipName = std::move(clip);
    return t;
}

inline QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (QFileInfo(source).isDir()) {
            QDir().mkpath(target);
        } else {
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(source, target))
                return false;
        }
    }
    return true;
}

inline QString fixtureFolder() { return QStringLiteral(KESTRUNE_FIXTURES_DIR "/evaluation"); }

// Copies the synthetic scene below root and seeds the transcript cache of this process's private
// temporary folder (cacheFolder overrides it).
inline bool seedScene(const QString& root, const QString& cacheFolder = EvaluationTranscriptCache::folder())
{
    if (!copyTree(fixtureFolder() + QStringLiteral("/Scene15"), root + QStringLiteral("/Scene15")))
        return false;
    const auto name = EvaluationTranscriptCache::fileName(fixtureFolder() + QStringLiteral("/Scene15/Scene15.wav"),
                                                          QStringLiteral("speechAnalyzer"), false);
    if (!name)
        return false;
    QDir().mkpath(cacheFolder);
    // Written atomically: test processes running side by side may seed the same entry.
    QFile source(fixtureFolder() + QStringLiteral("/Scene15.transcript.json"));
    QSaveFile target(QDir(cacheFolder).filePath(*name));
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    target.write(source.readAll());
    return target.commit();
}

}
