// Audio disabling of non-primary clips for "--extract-audio": connected sync-clips and mc-clips
// (on a positive lane) are marked video-only by adding srcEnable="video" to their start tags.
// The text is edited directly; the document is not parsed.
#include "cli/CLIAdapter.h"

#include <QRegularExpression>

namespace {

qsizetype countOccurrences(const QString& text, const QString& needle)
{
    qsizetype count = 0;
    qsizetype from = 0;
    while ((from = text.indexOf(needle, from)) >= 0) {
        ++count;
        from += needle.size();
    }
    return count;
}

}

QString CLIAdapter::disableAudioOnNonPrimaryClips(const QString& xml)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("(<sync-clip\\s+(?:[^>]*?\\s)?lane=\")(\\d+)(\"[^>]*?)(/?>)")),
        QRegularExpression(QStringLiteral("(<mc-clip\\s+(?:[^>]*?\\s)?lane=\")(\\d+)(\"[^>]*?)(/?>)")),
    };
    const QString attribute = QStringLiteral("srcEnable=\"video\"");
    QString result = xml;
    for (const QRegularExpression& pattern : patterns) {
        if (!pattern.isValid())
            continue;
        QList<QRegularExpressionMatch> matches;
        QRegularExpressionMatchIterator it = pattern.globalMatch(result);
        while (it.hasNext())
            matches.append(it.next());
        // Last to first, so an insertion never moves a match still to be visited.
        for (qsizetype i = matches.size() - 1; i >= 0; --i) {
            const QRegularExpressionMatch& match = matches.at(i);
            bool ok = false;
            const qlonglong lane = match.captured(2).toLongLong(&ok);
            if (!ok || lane <= 0)
                continue;
            if (match.captured(0).contains(QStringLiteral("srcEnable=")))
                continue;
            result.insert(match.capturedStart(4), QLatin1Char(' ') + attribute);
        }
    }
    const qsizetype added = countOccurrences(result, attribute) - countOccurrences(xml, attribute);
    if (added > 0)
        log(QStringLiteral("Disabled audio on %1 non-primary clip(s) via srcEnable=\"video\"").arg(added));
    else
        log(QStringLiteral("No non-primary clips with audio found (nothing to disable)"));
    return result;
}
