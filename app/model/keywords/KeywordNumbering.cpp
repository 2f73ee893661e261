/*
 * Implements the non-template parts of line numbering: zero-padded labels, a scene's start number
 * with a fallback to merged keys that share a component, and a what-if collision test. The test
 * applies a suffix to a copy of the slots and reorders them with reanchoredAfterSuffixing the way
 * an edit would. It then renumbers them with numbers() from the header and looks for a clash.
 * isTarget is how it finds its slot again after reordering.
 */
#include "model/keywords/KeywordNumbering.h"

#include "model/keywords/SceneMerge.h"

#include <algorithm>

namespace KeywordNumbering {

QString label(qint64 number, const QString& suffix)
{
    // "%03lld": at least three characters, zero-padded after the sign. Built by hand: every
    // row of the script editors asks for its label, and printf-style formatting is slow.
    const bool negative = number < 0;
    // Negating in unsigned arithmetic gives the magnitude of the most negative qint64 as well,
    // whose negation does not fit in a signed value.
    const quint64 magnitude = negative ? quint64(0) - quint64(number) : quint64(number);
    QString digits = QString::number(magnitude);
    // The minus sign counts toward the width of three, so -5 gets one zero ("-05") and -123 gets
    // none ("-123").
    const qsizetype width = negative ? 2 : 3;
    QString out;
    out.reserve(std::max(width, digits.size()) + 1 + suffix.size());
    if (negative)
        out += QLatin1Char('-');
    for (qsizetype i = digits.size(); i < width; ++i)
        out += QLatin1Char('0');
    out += digits;
    out += suffix;
    return out;
}

qint64 startNumber(const std::optional<QString>& scene, const SceneStartNumbers& startNumbers)
{
    if (!scene || startNumbers.isEmpty())
        return 1;
    const auto own = startNumbers.constFind(*scene);
    // An entry of 0 or below is treated as unset and falls through to the component search.
    if (own != startNumbers.constEnd() && own.value() > 0)
        return own.value();
    const QSet<QString> components = SceneMerge::components(*scene);
    std::optional<qint64> best;
    // Keeps the smallest matching start. Example: scene "6" with no own entry and starts {"5,6":
    // 40, "6,7": 10}: both keys contain "6", so the result is 10.
    for (auto it = startNumbers.constBegin(); it != startNumbers.constEnd(); ++it) {
        if (it.value() < 1)
            continue;
        if (best && it.value() >= *best)
            continue;
        if (SceneMerge::components(it.key()).intersects(components))
            best = it.value();
    }
    return best.value_or(1);
}

std::optional<qint64> collidingNumberAfterSuffixing(QList<Slot> slotList, qsizetype index, const QString& suffix,
                                                    const SceneStartNumbers& startNumbers)
{
    if (index < 0 || index >= slotList.size() || !slotList[index].exists || suffix.isEmpty())
        return std::nullopt;
    const QString oldSuffix = slotList[index].suffix;
    // slotList is taken by value, so these edits touch only the hypothetical copy; isTarget marks
    // the slot because reanchoring may move it to another index.
    slotList[index].suffix = suffix;
    slotList[index].isTarget = true;
    const auto unsuffixed = [](const Slot& s) { return s.exists && s.suffix.isEmpty(); };
    const auto scene = [](const Slot& s) { return s.scene; };
    // Only a slot that had no suffix before is reanchored; swapping one suffix for another leaves
    // the order as it is.
    if (oldSuffix.isEmpty()) {
        if (auto moved = reanchoredAfterSuffixing(slotList, index, unsuffixed, scene))
            slotList = std::move(*moved);
    }
    const QList<qint64> numbers = KeywordNumbering::numbers(
        slotList, unsuffixed, scene, [](const Slot& s) { return s.exists; }, startNumbers,
        [](const Slot&) { return std::optional<qint64>(); });
    qsizetype target = -1;
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        if (slotList[i].isTarget) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return std::nullopt;
    const qint64 n = numbers[target];
    const std::optional<QString> targetScene = slotList[target].scene;
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        if (i == target)
            continue;
        const Slot& s = slotList[i];
        // A clash needs the same number, the same scene and the same suffix ignoring case, so "a"
        // collides with an existing "A". Slots with exists false never collide.
        if (s.exists && numbers[i] == n && s.scene == targetScene
            && s.suffix.compare(suffix, Qt::CaseInsensitive) == 0)
            return n;
    }
    return std::nullopt;
}

}
