#pragma once
// What lies under a point of the timeline's two editable lanes: a block, one of its edges, a cut
// where two blocks meet, or empty space at a clip time.
#include <QUuid>

struct TimelineHitResult {
    enum class Kind {
        keyword,             // id
        keywordLeftEdge,     // id
        keywordRightEdge,    // id
        rollEdit,            // leftId, rightId
        crewTalk,            // index
        crewTalkLeftEdge,    // index
        crewTalkRightEdge,   // index
        crewKeywordRoll,     // index (the Discard range), kwId, isCrewLeft
        zusatztitel,         // id
        zusatztitelLeftEdge, // id
        zusatztitelRightEdge, // id
        emptyZt,             // seconds
        empty,               // seconds
    };

    Kind kind = Kind::empty;
    QUuid id;
    QUuid leftId;
    QUuid rightId;
    int index = -1;
    QUuid kwId;
    bool isCrewLeft = false;
    double seconds = 0;

    static TimelineHitResult withId(Kind kind, const QUuid& id)
    {
        TimelineHitResult r;
        r.kind = kind;
        r.id = id;
        return r;
    }
    static TimelineHitResult withIndex(Kind kind, int index)
    {
        TimelineHitResult r;
        r.kind = kind;
        r.index = index;
        return r;
    }
    static TimelineHitResult roll(const QUuid& leftId, const QUuid& rightId)
    {
        TimelineHitResult r;
        r.kind = Kind::rollEdit;
        r.leftId = leftId;
        r.rightId = rightId;
        return r;
    }
    static TimelineHitResult crewKeywordRoll(int crewIndex, const QUuid& kwId, bool isCrewLeft)
    {
        TimelineHitResult r;
        r.kind = Kind::crewKeywordRoll;
        r.index = crewIndex;
        r.kwId = kwId;
        r.isCrewLeft = isCrewLeft;
        return r;
    }
    static TimelineHitResult emptyAt(Kind kind, double seconds)
    {
        TimelineHitResult r;
        r.kind = kind;
        r.seconds = seconds;
        return r;
    }

    bool isKeywordBlock() const { return kind == Kind::keyword || kind == Kind::keywordLeftEdge || kind == Kind::keywordRightEdge; }
    bool isCrewTalk() const { return kind == Kind::crewTalk || kind == Kind::crewTalkLeftEdge || kind == Kind::crewTalkRightEdge; }
    bool isZusatztitel() const
    {
        return kind == Kind::zusatztitel || kind == Kind::zusatztitelLeftEdge || kind == Kind::zusatztitelRightEdge;
    }
    bool isEmpty() const { return kind == Kind::empty || kind == Kind::emptyZt; }

    bool operator==(const TimelineHitResult&) const = default;
};
