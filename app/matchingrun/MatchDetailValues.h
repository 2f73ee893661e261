#pragma once
// What the matching screen shows of a result, computed from the application state: the line's
// number and text, a caption's timecode (its clip's source timecode in event-direct mode), the
// captions no result uses, percentages and the colour tier of a similarity. Main thread.
#include "model/Caption.h"
#include "model/MatchResult.h"

#include <QList>
#include <QString>

class AppState;

struct MatchDetailValues {
    // Green, orange or red.
    enum class Tier { high, medium, low };

    // The line's number field (not its display label); 0 when the line is gone.
    static qint64 lineNumber(const MatchResult& result, const AppState& state);
    // character + ": " + dialogue; "?: " when the line is gone.
    static QString lineText(const MatchResult& result, const AppState& state);

    // In event-direct mode, a caption of the clip at index i of the import, lying on the matching
    // timeline (slot i x 100000): its distance d into the slot plus the clip's source start at
    // the rounded event rate, as a timecode at the event's rate. Otherwise, and whenever that
    // cannot be made (no import, no clip name, unknown clip, start before the slot), the stored
    // start frame at 24 frames per second.
    static QString displayTimecode(const Caption& caption, const AppState& state);

    // The captions of AppState::captions() that no match result uses, stably sorted by start.
    // Single timeline: a caption is used when any matched caption has its start frame. Event
    // direct: matched captions lie on the matching timeline, the working set per clip, so a
    // caption is used when a matched caption has its clip name and, less its clip's slot, its
    // start frame; the captions are ordered by their place on the matching timeline.
    static QList<Caption> unmatchedCaptions(const AppState& state);

    // A caption of the working set placed on the matching timeline: in event-direct mode its
    // frames move by its clip's slot (clip index x 100000), as matching does with every caption;
    // otherwise, or for a clip the import does not hold, unchanged.
    static Caption onMatchingTimeline(const Caption& caption, const AppState& state);

    // similarity x 100 truncated toward zero, then "%" (0.29 gives "28%"); values outside 0…1
    // are held to it, a value that is not a number reads as 0.
    static QString percentText(double similarity);
    // Caption rows and list scores: high from 0.9, medium from 0.7.
    static Tier scoreTier(double similarity);
    // The best-similarity bar: high from 0.8, medium from 0.6.
    static Tier bestSimilarityTier(double similarity);
};
