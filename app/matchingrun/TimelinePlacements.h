#pragma once
// Keyword blocks per clip from the match results: the clips of the imported event (each in its
// slot of the matching timeline) or of the assembled sequence, the blocks derived from the caption
// matches that lie on each clip (chained end to start by the drag engine's rule), and the
// regenerated entries of AppState::timelineEdits, which keep what the user added beside the
// keywords. Main thread; reads the state and writes only its timeline edits.
#include "matchingrun/ClipRegenInfo.h"
#include "model/EditorKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class AppState;
struct MatchResult;

struct TimelinePlacements {
    struct ClipFrameInfo {
        qint64 offset = 0;
        qint64 durationFrames = 0;
        double fps = 0;
        bool operator==(const ClipFrameInfo&) const = default;
    };

    static QString rejectsAsCrewKey() { return QStringLiteral("autoLabelFCPXRejectsAsCrew"); }

    // high from 0.8, medium from 0.5, low below.
    static ConfidenceLevel confidence(double similarity);

    // Every clip in clip order: the imported event's clips in event-direct mode, else the clips
    // of the assembled sequence.
    static QList<ClipRegenInfo> clipRegenInfos(const AppState& appState);
    // The first clip with that name.
    static std::optional<ClipFrameInfo> clipFrameInfo(const QString& clipName, const AppState& appState);

    // The blocks of one clip, sorted by start and chained; empty without matches on the clip or
    // for a rate that is not above 0.
    static QList<EditorKeyword> derivedClipKeywords(const QString& clipName, qint64 offset, qint64 durationFrames,
                                                    double fps, const AppState& appState);

    // Replaces the keyword blocks of every given clip by derived ones, keeping titles, crew-talk
    // ranges and triggers (reject ranges become crew talk when the setting asks for it). A forked
    // mirror clip is left alone, or its entry removed when reDeriveForkedMirrors.
    static void applyRegenerated(const QList<ClipRegenInfo>& infos, AppState& appState, bool reDeriveForkedMirrors);

    // The same for a re-match of one line: a clip whose entry holds blocks the user moved,
    // trimmed or placed by hand keeps every other block as it is and only has the line's
    // machine-made blocks replaced (none when the user placed the line there by hand); every
    // other clip is regenerated as above.
    static void applyLineRegeneration(const QList<ClipRegenInfo>& infos, AppState& appState, const QUuid& keywordId,
                                      bool reDeriveForkedMirrors);

    // The clips that carry a line: those with a match of it in the given results or in the
    // state's results, and those whose stored entry holds a block of it.
    static QStringList clipsCarryingLine(const QUuid& keywordId, const QList<MatchResult>& previousResults,
                                         const AppState& appState);
};
