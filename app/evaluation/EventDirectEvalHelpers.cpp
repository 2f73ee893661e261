/*
 * Small shared steps of the production-path evaluations: reading FCPXML files and bundles,
 * building a synthetic clip record, normalising text, counting phrase coverage, logging and
 * filtering titles by clip.
 */
#include "evaluation/EventDirectEvalHelpers.h"

#include "core/Log.h"
#include "evaluation/EditorTitles.h"
#include "evaluation/EvaluationText.h"
#include "time/FrameMath.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> EventDirectEvalHelpers::readFCPXML(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A bundle directory is read through its Info.fcpxml file.
    const QString filePath = path.endsWith(QStringLiteral(".fcpxmld")) ? path + QStringLiteral("/Info.fcpxml") : path;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Invalid UTF-8 makes the whole read fail instead of yielding replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

SyncClipData EventDirectEvalHelpers::syncClip(const EventClipInfo& clip, int position, int framesPerSecond)
{
    SyncClipData data;
    data.clipName = clip.clipName;
    data.sceneNumber = clip.sceneNumber;
    // Clips are spaced kClipSpacing frames apart by position, so position 2 starts at frame 200000
    // and clips shorter than that spacing never overlap.
    data.clipOffset = static_cast<int64_t>(position) * kClipSpacing;
    data.clipDuration = FrameMath::framesRoundedOrZero(clip.duration.toSeconds(), framesPerSecond);
    data.clipStart = FrameMath::framesRoundedOrZero(clip.sourceStartTC.toSeconds(), framesPerSecond);
    data.groupIndex = 0;
    data.clipStartTime = clip.sourceStartTC;
    data.clipDurationTime = clip.duration;
    data.clipOffsetTime = ExactTime::zero();
    return data;
}

QString EventDirectEvalHelpers::normText(const QString& text)
{
    return EvaluationText::normKey(text);
}

int EventDirectEvalHelpers::coverage(const QString& transcript, const QStringList& phrases)
{
    const QString normalised = normText(transcript);
    int found = 0;
    for (const QString& phrase : phrases) {
        const QString key = normText(phrase);
        // Example: transcript "Go now, go!" normalises to "go now go"; phrases "go", "NOW!" and
        // "?" give "go", "now" and an empty key, so the count is 2. The test is a plain substring,
        // so "go" also counts inside "going".
        if (!key.isEmpty() && normalised.contains(key))
            ++found;
    }
    return found;
}

EventDirectEvalHelpers::LogFunction EventDirectEvalHelpers::consoleLog(const QString& component)
{
    // The component is captured by value, so the returned function stays valid after the caller's
    // string is gone.
    return [component](const QString& line) {
        printStdout(line);
        klog(component, line);
    };
}

std::optional<QList<HumanTitle>> EventDirectEvalHelpers::readTitles(const QString& titlesPath, const QString& eventPath,
                                                                    const LogFunction& log)
{
    const std::optional<QString> titlesText = readFCPXML(titlesPath);
    // The event file is read only to prove it readable; its text is not used.
    if (!titlesText || !readFCPXML(eventPath)) {
        log(QStringLiteral("ERROR: cannot read XML"));
        return std::nullopt;
    }
    try {
        return EditorTitles::parseHumanTitles(*titlesText, EditorTitles::detectFrameRate(*titlesText));
    } catch (const std::exception&) {
        log(QStringLiteral("ERROR: parse titles"));
    }
    return std::nullopt;
}

QList<HumanTitle> EventDirectEvalHelpers::titlesOnClips(const QList<HumanTitle>& titles, const std::optional<QString>& sceneFilter)
{
    QList<HumanTitle> kept;
    for (const HumanTitle& title : titles) {
        if (title.isActionCut || !title.clipName)
            continue;
        // A prefix test: the filter "12" keeps clips named "12A" and also "120".
        if (sceneFilter && !title.clipName->startsWith(*sceneFilter))
            continue;
        kept.append(title);
    }
    return kept;
}
