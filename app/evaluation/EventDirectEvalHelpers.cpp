#include "evaluation/EventDirectEvalHelpers.h"

#include "evaluation/EvaluationText.h"
#include "time/FrameMath.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> EventDirectEvalHelpers::readFCPXML(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString filePath = path.endsWith(QStringLiteral(".fcpxmld")) ? path + QStringLiteral("/Info.fcpxml") : path;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

SyncClipData EventDirectEvalHelpers::syncClip(const EventClipInfo& clip, int position, int framesPerSecond)
{
    SyncClipData data;
    data.clipName = clip.clipName;
    data.sceneNumber = clip.sceneNumber;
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
        if (!key.isEmpty() && normalised.contains(key))
            ++found;
    }
    return found;
}
