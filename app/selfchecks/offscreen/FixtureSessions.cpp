/*
 * Builds each fixture session in memory as a full AppState and saves it through the
 * SessionManager. Two clips come from the prefix and their index, each wrapped in a one-camera
 * group, with takes derived from the groups; script lines, captions and keyword blocks are added
 * on top. write() clears the manager's current session before and after the save, and records only
 * ids it actually got; deleteWritten() works from those recorded ids alone. sessionsInRoot()
 * counts the listed sessions plus any folder under the root that the list does not explain.
 */
#include "selfchecks/offscreen/FixtureSessions.h"

#include "import/EventImporter.h"
#include "model/AppState.h"
#include "model/ClipTimelineEdits.h"
#include "model/EditorKeyword.h"
#include "model/WorkflowPhase.h"
#include "model/event/EventImportResult.h"
#include "sessions/SessionManager.h"
#include "sessions/SessionSidebarActions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

// The event's and the takes' frame rate; it matches the 24 timebase of every ExactTime below.
constexpr double frameRate = 24;

// Clip n gets scene n and starts at n × 86400 / 24 = 3600·n seconds, so clip 1 starts at one hour
// and clip 2 at two. Every clip is 240 / 24 = 10 seconds long, and the asset reference and the
// angle key are both "r<n>".
EventClipInfo fixtureClip(const QString& prefix, int n)
{
    EventClipInfo::Init init;
    init.clipName = QStringLiteral("%1-%2-1 Cam A").arg(prefix).arg(n);
    init.sceneNumber = QString::number(n);
    init.sourceStartTC = ExactTime(n * 86400, 24);
    init.duration = ExactTime(240, 24);
    init.clipType = EventClipInfo::ClipType::syncClip;
    // A path that can never exist: no media is ever found for a fixture clip.
    init.videoURL = QUrl::fromLocalFile(QStringLiteral("/dev/null/%1-%2.mov").arg(prefix).arg(n));
    init.audioSrcChannel = 1;
    init.videoAssetRef = QStringLiteral("r%1").arg(n);
    init.sourceInPoint = ExactTime(0, 24);
    init.angleKey = QStringLiteral("r%1").arg(n);
    return EventClipInfo(init);
}

// The index counts from zero and the name uses index + 1, so clip 1's group is "<P>-1-1", its clip
// name without " Cam A". Scene and duration come from its one camera.
EventClipGroup fixtureGroup(const EventClipInfo& clip, const QString& prefix, int index)
{
    EventClipGroup::Init init;
    init.groupName = QStringLiteral("%1-%2-1").arg(prefix).arg(index + 1);
    init.sceneNumber = clip.sceneNumber;
    init.cameras = {clip};
    init.duration = clip.duration;
    init.takeName = init.groupName;
    return EventClipGroup(init);
}

}

FixtureSessions::FixtureSessions(SessionManager& sessions) : m_sessions(sessions) { }

QStringList FixtureSessions::clipNames(const QString& prefix)
{
    // This must match the name format in fixtureClip for n = 1 and 2.
    return {QStringLiteral("%1-1-1 Cam A").arg(prefix), QStringLiteral("%1-2-1 Cam A").arg(prefix)};
}

std::optional<QUuid> FixtureSessions::write(const QString& name, const QString& prefix, int lineCount)
{
    AppState state;

    // The groups are built in clip order, so group i wraps clip i.
    const QList<EventClipInfo> clips = {fixtureClip(prefix, 1), fixtureClip(prefix, 2)};
    QList<EventClipGroup> groups;
    for (int i = 0; i < clips.size(); ++i)
        groups.append(fixtureGroup(clips[i], prefix, i));

    EventImportResult::Init event;
    event.eventName = prefix + QStringLiteral(" Event");
    event.clips = clips;
    event.groups = groups;
    event.frameRate = frameRate;
    event.sourceEventXML = QStringLiteral("<fcpxml version=\"1.13\"/>");
    // The current schema: a load starts no re-import of the (absent) source event.
    event.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    event.takes = EventImporter::buildTakes(groups, frameRate);

    QList<DialogueKeyword> lines;
    for (int k = 1; k <= lineCount; ++k) {
        DialogueKeyword line;
        line.number = k;
        line.character = prefix;
        // A single line reads "<P> line one.", the same text as every caption; otherwise line k
        // reads "<P> line k.".
        line.dialogue = lineCount == 1 ? prefix + QStringLiteral(" line one.") : QStringLiteral("%1 line %2.").arg(prefix).arg(k);
        // Every line is in scene "1", although the clips carry scenes 1 and 2.
        line.sceneNumber = QStringLiteral("1");
        line.isSelected = true;
        line.isManuallyAdded = false;
        line.provenance = ScriptProvenance::authored();
        lines.append(line);
    }
    state.setKeywords(lines);
    state.setIsEventDirectMode(true);
    state.setEventDirectResult(EventImportResult(event));

    EventDirectCaptions captions;
    TimelineEditsMap edits;
    for (const EventClipInfo& clip : clips) {
        Caption caption;
        caption.text = prefix + QStringLiteral(" line one.");
        caption.startTime = 0;
        caption.endTime = 48;
        caption.clipName = clip.clipName;
        captions.insert(clip.clipName, {caption});
        edits.insert(clip.clipName,
                     ClipTimelineEdits({EditorKeyword(lines.first().id, 0, 2, ConfidenceLevel::high, false, false)}));
    }
    state.setEventDirectCaptions(captions);
    state.setTimelineEdits(edits);
    state.setCurrentPhase(WorkflowPhase::keywords);
    state.setHighestCompletedPhase(WorkflowPhase::keywords);

    // No active session: the save creates a new one.
    m_sessions.setCurrentSessionId(std::nullopt);
    m_sessions.save(state, name);
    // The new id is read right after the save, then the current session is cleared again. Only an
    // id the save actually produced is recorded for clean-up.
    const std::optional<QUuid> id = m_sessions.currentSessionId();
    m_sessions.setCurrentSessionId(std::nullopt);
    if (id)
        m_written.append(*id);
    return id;
}

void FixtureSessions::deleteWritten()
{
    // The list is reloaded so sessionFolder answers for the store as it is now.
    m_sessions.loadSessionList();
    for (const QUuid& id : m_written) {
        const QFileInfo folder(m_sessions.sessionFolder(id));
        // isSymLink also catches a dangling link, for which QFileInfo::exists() is false. Ids
        // whose folder is gone are skipped, and the record is cleared either way.
        if (folder.exists() || folder.isSymLink())
            m_sessions.deleteSession(id);
    }
    m_written.clear();
}

int FixtureSessions::sessionsInRoot(SessionManager& sessions)
{
    sessions.loadSessionList();
    QSet<QString> listedFolders;
    for (const SessionInfo& info : sessions.sessions())
        listedFolders.insert(QFileInfo(sessions.sessionFolder(info.id)).absoluteFilePath());
    int count = sessions.sessions().size();
    // A folder the list does not show (unreadable, half written, renamed) may still be someone's
    // work: it counts too.
    const QFileInfoList entries = QDir(sessions.sessionsDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (!listedFolders.contains(entry.absoluteFilePath()))
            ++count;
    }
    return count;
}

void FixtureSessions::switchTo(AppState& state, SessionManager& sessions, const QUuid& target)
{
    // A temporary sidebar-actions object runs the load and is gone after the call.
    SessionSidebarActions(state, sessions).loadSession(target);
}
