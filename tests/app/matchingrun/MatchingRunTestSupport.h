#pragma once
// Builders for the matching-run tests: events with clips in slots, results with caption matches,
// and a wait for a run's completion.
#include "matchingrun/MatchingEngine.h"
#include "model/AppState.h"

#include "app/matching/MatcherTestSupport.h"

#include <QEventLoop>
#include <QTimer>

namespace matchruntest {

using matchertest::caption;
using matchertest::line;
using matchertest::u;

struct ClipSpec {
    QString name;
    qint64 seconds = 60;
    std::optional<QString> scene = QStringLiteral("1");
    std::optional<QList<TimeRange>> rejects = std::nullopt;
};

inline EventClipInfo eventClip(const ClipSpec& clip)
{
    EventClipInfo::Init init;
    init.clipName = clip.name;
    init.sceneNumber = clip.scene;
    init.sourceStartTC = ExactTime(3600);
    init.duration = ExactTime(clip.seconds);
    init.fcpxRejectRanges = clip.rejects;
    return EventClipInfo(init);
}

// An event whose clips lie in slots i x 100000; takes as given (none: none at all).
inline EventImportResult event(const QList<ClipSpec>& clips, double fps = 25.0,
                               std::optional<QList<EventTake>> takes = QList<EventTake>())
{
    EventImportResult::Init init;
    init.eventName = QStringLiteral("Day");
    for (const ClipSpec& clip : clips)
        init.clips.append(eventClip(clip));
    init.frameRate = fps;
    init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    init.takes = std::move(takes);
    return EventImportResult(init);
}

// A take whose donor variant "24FPS" holds `donor` and whose variant "48FPS" holds `mirror`.
inline EventTake takeWithMirror(const QString& donor, const QString& mirror)
{
    EventTake take;
    take.takeName = QStringLiteral("1-1-1");
    take.variants = { QStringLiteral("24FPS"), QStringLiteral("48FPS") };
    take.donorVariant = QStringLiteral("24FPS");
    EventTakeAngle angle;
    angle.angleKey = QStringLiteral("A");
    angle.clipNameByVariant = { { QStringLiteral("24FPS"), donor }, { QStringLiteral("48FPS"), mirror } };
    take.angles = { angle };
    return take;
}

inline void useEvent(AppState& state, const EventImportResult& result)
{
    state.setEventDirectResult(result);
    state.setIsEventDirectMode(true);
}

inline CaptionMatch match(const QString& clip, qint64 start, qint64 end, double similarity,
                          MatchStatus status = MatchStatus::exactMatch, const QString& text = QStringLiteral("text"))
{
    CaptionMatch m;
    m.caption = caption(text, start, end, clip);
    m.similarity = similarity;
    m.matchStatus = status;
    return m;
}

inline MatchResult result(const DialogueKeyword& k, QList<CaptionMatch> matches,
                          MatchStatus status = MatchStatus::exactMatch)
{
    return MatchResult(QUuid::createUuid(), k.id, std::move(matches), status);
}

// Runs until the engine reports a finished run (or the time is up); true when it finished.
template <typename Start>
bool runToEnd(MatchingEngine& engine, Start start, int timeoutMs = 10000)
{
    bool finished = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&engine, &MatchingEngine::runFinished, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    start();
    if (!finished) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(connection);
    return finished;
}

}
