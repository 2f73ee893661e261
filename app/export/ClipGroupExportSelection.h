#pragma once
// The choices of the clip group export picker on a set of chosen group ids: all, none, the
// inverse, exactly the groups marked done, and one group toggled. Pure functions.
#include "model/ClipGroup.h"

#include <QList>
#include <QSet>
#include <QString>

class ClipGroupExportSelection {
public:
    ClipGroupExportSelection() = delete;

    // The done ids that belong to a listed group.
    static QSet<QString> doneIDsInList(const QList<ClipGroup>& groups, const QSet<QString>& doneGroupIDs);
    static QSet<QString> all(const QList<ClipGroup>& groups);
    // Listed groups not chosen before; chosen ids of no listed group are dropped.
    static QSet<QString> invert(const QList<ClipGroup>& groups, const QSet<QString>& selection);
    static QSet<QString> toggle(const QSet<QString>& selection, const QString& id);
    // "3/8": chosen ids over listed groups.
    static QString countText(const QList<ClipGroup>& groups, const QSet<QString>& selection);
};
