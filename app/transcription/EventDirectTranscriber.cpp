#include "transcription/EventDirectTranscriber.h"

#include "core/CancellationError.h"
#include "core/Log.h"
#include "audio/MediaAccessManager.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace {

const QString kLog = QStringLiteral("EventDirectTranscriber");

void log(const QString& message)
{
    klog(kLog, message);
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const ClipAudioExtractor::ExtractionError& extraction) {
        return extraction.errorCase() == ClipAudioExtractor::ExtractionError::Case::cancelled;
    } catch (...) {
        return false;
    }
}

// What a worker thread hands back: the extracted file's path and bytes, or the error.
struct ExtractedAudio {
    QString path;
    QByteArray bytes;
    std::exception_ptr error;
};

// Worker thread: extract the stretch and read the file whole.
ExtractedAudio extractAndRead(const EventDirectTranscriber::ExtractFunction& extract, const QString& sourcePath,
                              const MediaTime& start, const MediaTime& duration, const QString& clipName,
                              const std::atomic_bool* cancel)
{
    ExtractedAudio out;
    try {
        out.path = extract(sourcePath, start, duration, clipName, cancel).audioURL;
        QFile file(out.path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(out.path).fileName()).toStdString());
        out.bytes = file.readAll();
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

}

EventDirectTranscriber& EventDirectTranscriber::shared()
{
    static EventDirectTranscriber* instance = new EventDirectTranscriber;
    return *instance;
}

EventDirectTranscriber::EventDirectTranscriber()
{
    m_extract = [](const QString& path, const MediaTime& start, const MediaTime& duration, const QString& clipName,
                   const std::atomic_bool* cancel) {
        return ClipAudioExtractor::shared().extractAudio(path, start, duration, clipName, cancel);
    };
    m_transcribe = [](QByteArray audioData, QString filename, TranscriptionModelVersion version, QString languageCode,
                      QStringList contextualStrings, ProgressHandler progress, const std::atomic_bool* cancel) {
        return TranscriptionService::shared().transcribeFromData(std::move(audioData), std::move(filename), false,
                                                                 SegmentationMode::sentence, version,
                                                                 std::move(languageCode), std::move(contextualStrings),
                                                                 std::move(progress), cancel);
    };
}

TranscriptionModelVersion EventDirectTranscriber::engineFor(const QString& languageCode,
                                                            TranscriptionModelVersion requested)
{
    const QString code = languageCode.toLower();
    const QString prefix = code.left(2);
    const bool cjk = prefix == QLatin1String("ja") || prefix == QLatin1String("ko") || prefix == QLatin1String("zh")
                     || code.startsWith(QLatin1String("yue"));
    return cjk ? TranscriptionModelVersion::speechAnalyzer : requested;
}

void EventDirectTranscriber::cancel()
{
    m_isCancelled = true;
}

void EventDirectTranscriber::setProgress(double value)
{
    m_progress = value;
    emit stateChanged();
}

void EventDirectTranscriber::finishRun()
{
    MediaAccessManager::shared().stopAccessingSecurityScopedResources();
    m_isTranscribing = false;
    m_progress = 1.0;
    ++m_runToken; // late progress reports of this run are dropped
    emit stateChanged();
}

QCoro::Task<EventDirectTranscriber::ClipCaptions>
EventDirectTranscriber::transcribeAllClips(EventImportResult event, QString languageCode, QStringList contextualStrings,
                                           TranscriptionModelVersion version, bool forceRefresh)
{
    const TranscriptionModelVersion engine = engineFor(languageCode, version);
    if (engine != version)
        log(QStringLiteral("CJK language '%1' → routing ASR to SpeechAnalyzer (Parakeet is European-only)")
                .arg(languageCode));

    m_isTranscribing = true;
    m_isCancelled = false;
    m_progress = 0;
    m_failedGroups.clear();
    m_skippedGroups.clear();
    ++m_runToken;
    emit stateChanged();
    MediaAccessManager::shared().startAccessingSecurityScopedResources();

    const double fps = event.frameRate;
    ClipCaptions result;
    const int count = static_cast<int>(event.groups.size());

    for (int i = 0; i < count; ++i) {
        const EventClipGroup& group = event.groups[i];
        if (m_isCancelled) {
            finishRun();
            throw TranscriptionError::cancelled();
        }
        m_currentClipName = group.groupName;
        setProgress(static_cast<double>(i) / count);
        log(QStringLiteral("Group %1/%2: %3 (%4 cameras)").arg(i + 1).arg(count).arg(group.groupName).arg(group.cameras.size()));

        if (group.isPictureOnlyConformVariant()) {
            log(QStringLiteral("Skipping %1 — picture-only conform variant (keywords come from %2)")
                    .arg(group.groupName, group.pairedGroupName.value_or(QStringLiteral("the paired take"))));
            continue;
        }
        if (!group.audioURL) {
            if (group.hasNoAudioBySource()) {
                log(QStringLiteral("Skipping %1 — source declares no audio track (silent/MOS)").arg(group.groupName));
                m_skippedGroups.append({group.groupName, QStringLiteral("No audio track in source (silent/MOS clip)")});
            } else {
                log(QStringLiteral("⚠️ Failed %1 — no audio URL could be resolved").arg(group.groupName));
                m_failedGroups.append({group.groupName, QStringLiteral("No audio source")});
            }
            emit stateChanged();
            continue;
        }
        const std::optional<TranscriptionWindow> window = transcriptionWindow(group, fps);
        if (!window) {
            log(QStringLiteral("Skipping %1 — sound starts after the take ends").arg(group.groupName));
            m_skippedGroups.append(
                {group.groupName, QStringLiteral("Set recording starts after this clip ends — no sound to transcribe")});
            emit stateChanged();
            continue;
        }
        const EventClipInfo& reference = group.cameras.first();
        const std::optional<QString> cacheURL =
            transcriptCacheURL(group.audioURL->toLocalFile(), window->startInWAV.cmTimeValue(),
                               window->duration.cmTimeValue(), engine, languageCode, fps, contextualStrings);

        QList<Caption> groupCaptions;
        if (const auto cached = cachedCaptions(cacheURL, forceRefresh)) {
            groupCaptions = *cached;
            for (Caption& caption : groupCaptions)
                caption.clipName = reference.clipName;
            log(QStringLiteral("💾 Cache hit %1 (%2 captions)").arg(group.groupName).arg(groupCaptions.size()));
        } else {
            if (forceRefresh)
                log(QStringLiteral("♻️ Force refresh %1 — ignoring any cached transcript, re-extracting").arg(group.groupName));
            std::exception_ptr failure;
            try {
                groupCaptions = co_await transcribeWindow(group, *window, engine, languageCode, contextualStrings, fps, i, count);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                if (m_isCancelled || isCancellation(failure)) {
                    finishRun();
                    throw TranscriptionError::cancelled();
                }
                const QString reason = ::TranscriptionError::localizedDescription(failure);
                log(QStringLiteral("⚠️ Failed %1: %2").arg(group.groupName, reason));
                m_failedGroups.append({group.groupName, reason});
                emit stateChanged();
                continue;
            }
            if (cacheURL)
                writeCachedCaptions(*cacheURL, groupCaptions);
        }

        distributeCaptions(groupCaptions, group, fps, result);
        log(QStringLiteral("%1 → %2 captions → %3 clips")
                .arg(group.groupName)
                .arg(groupCaptions.size())
                .arg(group.cameras.size() + (group.mcClip ? 1 : 0)));
    }

    log(QStringLiteral("Done: %1 clips transcribed from %2 groups (%3 failed, %4 skipped without audio)")
            .arg(result.size())
            .arg(count)
            .arg(m_failedGroups.size())
            .arg(m_skippedGroups.size()));
    finishRun();
    co_return result;
}

QCoro::Task<QList<Caption>> EventDirectTranscriber::transcribeWindow(const EventClipGroup& group,
                                                                    const TranscriptionWindow& window,
                                                                    TranscriptionModelVersion engine,
                                                                    const QString& languageCode,
                                                                    const QStringList& contextualStrings,
                                                                    double frameRate, int index, int count)
{
    // Extraction and reading block: they run on a worker thread.
    const QString sourcePath = group.audioURL->toLocalFile();
    const MediaTime start = window.startInWAV.cmTimeValue();
    const MediaTime duration = window.duration.cmTimeValue();
    const QString clipName = group.groupName;
    QFuture<ExtractedAudio> job = QtConcurrent::run(extractAndRead, m_extract, sourcePath, start, duration, clipName,
                                                    static_cast<const std::atomic_bool*>(&m_isCancelled));
    const ExtractedAudio extracted = co_await job;
    if (extracted.error)
        std::rethrow_exception(extracted.error);

    QString name = group.groupName.section(QLatin1Char('/'), -1);
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name += QStringLiteral(".wav");

    // Progress reports may come from any thread; each is applied on the main thread, and
    // dropped once this run has ended.
    QPointer<EventDirectTranscriber> self(this);
    const quint64 token = m_runToken;
    ProgressHandler progress = [self, token, index, count](double fraction) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, index, count, fraction]() {
                if (self && self->m_runToken == token && self->m_isTranscribing)
                    self->setProgress((index + fraction) / count);
            },
            Qt::QueuedConnection);
    };

    const QList<TranscriptionSegment> segments =
        co_await m_transcribe(extracted.bytes, name, engine, languageCode, contextualStrings, progress, &m_isCancelled);
    const QList<Caption> captions =
        captionsFromSegments(segments, window.leadFrames, frameRate, group.cameras.first().clipName);
    QFile::remove(extracted.path);
    co_return captions;
}
