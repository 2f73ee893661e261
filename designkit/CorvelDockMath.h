#pragma once
// The layout arithmetic of the dock column: column width, height distribution among expanded
// panels by shares and minimums, new shares after a divider drag, and the target row of a
// reorder drag. Pure functions.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvel::CorvelDockMath {

using ShareMap = QHash<QString, double>;

// Rounded to a whole point (halves away from zero), raised to min, then lowered to max.
double columnWidth(double proposed, double minWidth, double maxWidth);
// One rounded height per identifier; panels whose share would leave them under their minimum
// are pinned at it, in passes (at most one per panel).
QList<double> heights(const QStringList& ids, const ShareMap& shares, const ShareMap& minHeights, double available);
// The share map after dragging the divider below panel `dividerIndex` by `delta` (down positive).
ShareMap sharesAfterDrag(const QStringList& ids, const ShareMap& shares, const ShareMap& minHeights, double available,
                         int dividerIndex, double delta);
// The row a dragged row lands on.
int reorderedIndex(int from, const QList<double>& rowHeights, double gap, double translation);

} // namespace corvel::CorvelDockMath
