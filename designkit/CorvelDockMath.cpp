/*
 * Provides the dock's layout arithmetic as functions that only read their arguments. heights turns
 * shares into rounded row heights that respect minimums. sharesAfterDrag moves one divider within
 * a pair and turns the heights back into fractions. reorderedIndex counts the rows a translation
 * has crossed. columnWidth rounds and clamps a width.
 */
#include "CorvelDockMath.h"

#include <algorithm>
#include <cmath>

namespace corvel::CorvelDockMath {

namespace {

double minimumOf(const ShareMap& minHeights, const QString& id)
{
    // A missing or negative minimum counts as 0.
    return std::max(0.0, minHeights.value(id, 0.0));
}

// Each listed id gets its height divided by the heights' sum, and ids not listed keep their base
// share. If the heights sum to 0 or less, the base map is returned unchanged.
ShareMap normalised(const QStringList& ids, const QList<double>& heights, const ShareMap& base)
{
    double sum = 0;
    for (double h : heights)
        sum += h;
    if (sum <= 0)
        return base;
    ShareMap result = base;
    for (int i = 0; i < ids.size() && i < heights.size(); ++i)
        result.insert(ids[i], heights[i] / sum);
    return result;
}

} // namespace

double columnWidth(double proposed, double minWidth, double maxWidth)
{
    // std::round rounds halves away from zero, and the minimum is applied before the maximum.
    double width = std::round(proposed);
    if (width < minWidth)
        width = minWidth;
    if (width > maxWidth)
        width = maxWidth;
    return width;
}

QList<double> heights(const QStringList& ids, const ShareMap& shares, const ShareMap& minHeights, double available)
{
    const int n = int(ids.size());
    QList<double> result;
    if (n == 0)
        return result;
    QList<double> minimums;
    double minimumSum = 0;
    for (const QString& id : ids) {
        minimums.append(minimumOf(minHeights, id));
        minimumSum += minimums.last();
    }
    const double space = std::max(0.0, available);
    // When space cannot cover the minimums, they are scaled down in proportion: minimums 100 and
    // 300 with 200 of space give 50 and 150. Because space is never negative, this branch requires
    // a positive minimum sum, so the division is defined.
    if (space < minimumSum) {
        for (double m : minimums)
            result.append(std::round(space * m / minimumSum));
        return result;
    }
    QList<double> raw;
    double rawSum = 0;
    for (const QString& id : ids) {
        // A missing share counts as 1/n and a negative one as 0. If every share is 0, all fall
        // back to equal shares.
        raw.append(std::max(0.0, shares.value(id, 1.0 / n)));
        rawSum += raw.last();
    }
    if (rawSum <= 0)
        std::fill(raw.begin(), raw.end(), 1.0 / n);

    QList<bool> pinned(n, false);
    QList<double> h(n, 0.0);
    // Each pass splits the space left after pinned rows among the free rows by share, and pins any
    // row whose share falls below its minimum. For example, shares 0.5 and 0.5 over 300 with
    // minimums 200 and 0 give 150 and 150 in the first pass, which pins the first row. The second
    // pass gives 200 and 100.
    for (int pass = 0; pass < n; ++pass) {
        double pinnedSum = 0;
        double freeShares = 0;
        for (int i = 0; i < n; ++i) {
            if (pinned[i])
                pinnedSum += minimums[i];
            else
                freeShares += raw[i];
        }
        const double remaining = space - pinnedSum;
        bool pinnedNew = false;
        for (int i = 0; i < n; ++i) {
            if (pinned[i]) {
                h[i] = minimums[i];
                continue;
            }
            const double candidate = freeShares > 0 ? remaining * raw[i] / freeShares : remaining / n;
            if (candidate < minimums[i]) {
                pinned[i] = true;
                pinnedNew = true;
                h[i] = minimums[i];
            } else {
                h[i] = candidate;
            }
        }
        if (!pinnedNew)
            break;
    }
    // Heights are rounded one by one, so their total can differ from the available space by a
    // point or so.
    for (double value : h)
        result.append(std::round(value));
    return result;
}

ShareMap sharesAfterDrag(const QStringList& ids, const ShareMap& shares, const ShareMap& minHeights, double available,
                         int dividerIndex, double delta)
{
    QList<double> h = heights(ids, shares, minHeights, available);
    // An out-of-range divider or no space leaves the heights as computed, so only normalisation
    // happens.
    if (dividerIndex >= 0 && dividerIndex + 1 < ids.size() && available > 0) {
        const double a = h[dividerIndex];
        const double b = h[dividerIndex + 1];
        const double ma = minimumOf(minHeights, ids[dividerIndex]);
        const double mb = minimumOf(minHeights, ids[dividerIndex + 1]);
        const double pair = a + b;
        // If the pair is already below its two minimums, the drag changes nothing.
        if (pair >= ma + mb) {
            // For example, heights 200 and 100 with minimums 50 and 80, dragged by +50, give
            // min(250, 220) = 220 and 80.
            const double upper = std::min(std::max(a + delta, ma), pair - mb);
            h[dividerIndex] = upper;
            h[dividerIndex + 1] = pair - upper;
        }
    }
    return normalised(ids, h, shares);
}

int reorderedIndex(int from, const QList<double>& rowHeights, double gap, double translation)
{
    const int n = int(rowHeights.size());
    // With fewer than two rows, or a start past the end, the start is only clamped into range.
    if (n < 2 || from >= n)
        return std::clamp(from, 0, std::max(0, n - 1));
    if (from < 0)
        return 0;
    int target = from;
    double passed = 0;
    if (translation > 0) {
        for (int k = from + 1; k < n; ++k) {
            const double h = rowHeights[k] + gap;
            // A row counts as crossed once the translation is at least half its height plus the
            // gap. For example, heights 100, 60 and 100 with a gap of 8, from row 0 with +40: row
            // 1 needs 34, so it is crossed; row 2 needs a further 54, so it is not. The result is
            // 1.
            if (translation - passed >= h / 2) {
                target = k;
                passed += h;
            } else {
                break;
            }
        }
    } else if (translation < 0) {
        for (int k = from - 1; k >= 0; --k) {
            const double h = rowHeights[k] + gap;
            if (-translation - passed >= h / 2) {
                target = k;
                passed += h;
            } else {
                break;
            }
        }
    }
    return target;
}

} // namespace corvel::CorvelDockMath
