#pragma once
// The plain value records that the timeline drag engine and its callers exchange: what is
// dragged, the lanes frozen at the press, one drag session, one preview tick and the commit.
#include "model/EditorKeyword.h"
#include "model/TimeRange.h"
#include "model/ZusatztitelBlockData.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <concepts>
#include <optional>

// A block that the ripple operations shift: an id and a start and an end in seconds, read and
// written in place. EditorKeyword and ZusatztitelBlockData satisfy it.
template <typename T>
concept TimelineRippleBlock = requires(T block) {
    { block.id } -> std::convertible_to<QUuid>;
    { block.startSeconds } -> std::convertible_to<double>;
    { block.endSeconds } -> std::convertible_to<double>;
    block.startSeconds = 0.0;
    block.endSeconds = 0.0;
};
static_assert(TimelineRippleBlock<EditorKeyword>);
static_assert(TimelineRippleBlock<ZusatztitelBlockData>);

// The shortest length a drag leaves a grabbed block with, in seconds.
inline constexpr double minKeywordDuration = 0.5;

// What one drag moves, with the identity of the dragged block, range or cut.
struct DragEngineKind {
    enum class Case {
        moveKeyword,                // id
        trimKeywordStart,           // id
        trimKeywordEnd,             // id
        rollEdit,                   // leftId, rightId, asymmetric
        crewKeywordRoll,            // crewIndex, kwId, isCrewLeft
        moveCrewTalk,               // index
        trimCrewTalkStart,          // index
        trimCrewTalkEnd,            // index
        moveZusatztitel,            // id
        trimZusatztitelStart,       // id
        trimZusatztitelEnd,         // id
        rippleMoveKeyword,          // id
        rippleTrimKeywordStart,     // id
        rippleTrimKeywordEnd,       // id
        rippleMoveZusatztitel,      // id
        rippleTrimZusatztitelStart, // id
        rippleTrimZusatztitelEnd,   // id
    };

    Case kind = Case::moveKeyword;
    QUuid id;                // the block of every id-carrying case
    QUuid leftId;            // rollEdit: the block whose end forms the cut
    QUuid rightId;           // rollEdit: the block whose start forms the cut
    bool asymmetric = false; // rollEdit: only the locked side moves
    int crewIndex = -1;      // crewKeywordRoll: the Discard range's index in the snapshot
    QUuid kwId;              // crewKeywordRoll: the keyword block across the cut
    bool isCrewLeft = false; // crewKeywordRoll: the Discard range lies before the cut
    int index = -1;          // the Discard range of the three crew-talk cases

    static DragEngineKind moveKeyword(QUuid id) { return withId(Case::moveKeyword, id); }
    static DragEngineKind trimKeywordStart(QUuid id) { return withId(Case::trimKeywordStart, id); }
    static DragEngineKind trimKeywordEnd(QUuid id) { return withId(Case::trimKeywordEnd, id); }
    static DragEngineKind rollEdit(QUuid leftId, QUuid rightId, bool asymmetric)
    {
        DragEngineKind k;
        k.kind = Case::rollEdit;
        k.leftId = leftId;
        k.rightId = rightId;
        k.asymmetric = asymmetric;
        return k;
    }
    static DragEngineKind crewKeywordRoll(int crewIndex, QUuid kwId, bool isCrewLeft)
    {
        DragEngineKind k;
        k.kind = Case::crewKeywordRoll;
        k.crewIndex = crewIndex;
        k.kwId = kwId;
        k.isCrewLeft = isCrewLeft;
        return k;
    }
    static DragEngineKind moveCrewTalk(int index) { return withIndex(Case::moveCrewTalk, index); }
    static DragEngineKind trimCrewTalkStart(int index) { return withIndex(Case::trimCrewTalkStart, index); }
    static DragEngineKind trimCrewTalkEnd(int index) { return withIndex(Case::trimCrewTalkEnd, index); }
    static DragEngineKind moveZusatztitel(QUuid id) { return withId(Case::moveZusatztitel, id); }
    static DragEngineKind trimZusatztitelStart(QUuid id) { return withId(Case::trimZusatztitelStart, id); }
    static DragEngineKind trimZusatztitelEnd(QUuid id) { return withId(Case::trimZusatztitelEnd, id); }
    static DragEngineKind rippleMoveKeyword(QUuid id) { return withId(Case::rippleMoveKeyword, id); }
    static DragEngineKind rippleTrimKeywordStart(QUuid id) { return withId(Case::rippleTrimKeywordStart, id); }
    static DragEngineKind rippleTrimKeywordEnd(QUuid id) { return withId(Case::rippleTrimKeywordEnd, id); }
    static DragEngineKind rippleMoveZusatztitel(QUuid id) { return withId(Case::rippleMoveZusatztitel, id); }
    static DragEngineKind rippleTrimZusatztitelStart(QUuid id) { return withId(Case::rippleTrimZusatztitelStart, id); }
    static DragEngineKind rippleTrimZusatztitelEnd(QUuid id) { return withId(Case::rippleTrimZusatztitelEnd, id); }

    // True for the six ripple cases.
    bool isRipple() const { return kind >= Case::rippleMoveKeyword; }

    bool operator==(const DragEngineKind&) const = default;

private:
    static DragEngineKind withId(Case c, QUuid id)
    {
        DragEngineKind k;
        k.kind = c;
        k.id = id;
        return k;
    }
    static DragEngineKind withIndex(Case c, int index)
    {
        DragEngineKind k;
        k.kind = c;
        k.index = index;
        return k;
    }
};

// Which side of an asymmetric roll moves: the left block's end, or the right block's start.
enum class RollSide { left, right };

// The lanes as they were at the press.
struct DragEngineSnapshot {
    QList<EditorKeyword> keywords;
    QList<TimeRange> crewTalk;
    QList<ZusatztitelBlockData> zusatztitel;
    double clipDuration = 0; // seconds; nothing moves past it
    double fps = 0;          // the frame grid is k / fps; 0 or less: no grid

    bool operator==(const DragEngineSnapshot&) const = default;
};

// One drag: built at the press (or for one keyboard trim step) and unchanged afterwards apart
// from the two settable fields.
struct DragSession {
    DragEngineKind kind;
    DragEngineSnapshot snapshot;
    QList<double> snapTargets;      // ascending; empty for a keyboard trim
    double snapRadiusSec = 0;       // an edge snaps when strictly nearer than this
    QSet<QUuid> selectionGroupIds;  // settable: ids that travel with the grabbed block
    std::optional<RollSide> lockedRollSide; // settable: the side of an asymmetric roll

    bool operator==(const DragSession&) const = default;
};

// The outcome of one preview tick. An absent lane is unchanged; a present lane is complete.
// All fields at their initial values is the unchanged result.
struct DragPreviewResult {
    std::optional<QList<EditorKeyword>> keywords;
    std::optional<QList<TimeRange>> crewTalk;
    std::optional<QList<ZusatztitelBlockData>> zusatztitel;
    std::optional<double> snapLineSeconds;
    std::optional<QUuid> snappedKeywordId; // only together with snapLineSeconds
    QSet<QUuid> draggedKeywordIds;
    std::optional<double> moveDelta;       // plain keyword and title moves only

    bool isUnchanged() const { return *this == DragPreviewResult(); }
    bool operator==(const DragPreviewResult&) const = default;
};

// The outcome of a release; an absent lane is unchanged.
struct DragCommitResult {
    std::optional<QList<EditorKeyword>> keywords;
    std::optional<QList<TimeRange>> crewTalk;
    std::optional<QList<ZusatztitelBlockData>> zusatztitel;

    bool operator==(const DragCommitResult&) const = default;
};
