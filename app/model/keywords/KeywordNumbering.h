#pragma once
// The one numbering rule of script lines, shared by the application state, the script block
// editor, the timeline editor and script transfer.
//
// Lines are numbered per scene from the scene's start number; a variant (a line with a
// suffix) repeats the number of its scene's latest unsuffixed line; an override replaces the
// shown number of its own line only. All functions are pure and generic: callers pass the
// ordered elements and small functions that describe one element.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Scene key ("12", or a merged key such as "5,6") -> first number of that scene.
using SceneStartNumbers = QMap<QString, qint64>;

namespace KeywordNumbering {

// "%03d" followed by the suffix: (7, "A") -> "007A", (12, "") -> "012", 1234 -> "1234",
// -5 -> "-05".
QString label(qint64 number, const QString& suffix = {});

// First number of a scene under a start map (always >= 1):
// absent key or empty map -> 1; the key's own entry when > 0; otherwise the smallest entry >= 1
// among the keys sharing a component with this key (SceneMerge::components); otherwise 1.
qint64 startNumber(const std::optional<QString>& scene, const SceneStartNumbers& startNumbers);

// A stand-in for a line when only numbering matters (testing a suffix before applying it,
// finding the number a new line would get).
struct Slot {
    QString suffix;
    std::optional<QString> scene;
    bool exists = true;    // false: keeps its place but neither counts nor collides
    bool isTarget = false; // internal to the collision test

    Slot() = default;
    Slot(QString suffix, std::optional<QString> scene, bool exists = true)
        : suffix(std::move(suffix)), scene(std::move(scene)), exists(exists) {}
};

namespace detail {
struct SceneCounters {
    bool hasStart = false;
    qint64 start = 1;
    std::optional<qint64> counter;
    std::optional<qint64> base;
};

class SceneTable {
public:
    explicit SceneTable(const SceneStartNumbers& starts) : m_starts(starts) {}
    SceneCounters& at(const std::optional<QString>& key)
    {
        SceneCounters& c = key ? m_byKey[*key] : m_noScene;
        if (!c.hasStart) {
            c.start = startNumber(key, m_starts);
            c.hasStart = true;
        }
        return c;
    }

private:
    const SceneStartNumbers& m_starts;
    QHash<QString, SceneCounters> m_byKey;
    SceneCounters m_noScene;
};
}

// One number per element, in element order. Container: anything with size() and operator[].
//   isUnsuffixed(e) -> bool, sceneKey(e) -> std::optional<QString>, isPresent(e) -> bool,
//   overrideNumber(e) -> std::optional<qint64>.
template <typename Container, typename IsUnsuffixed, typename SceneKey, typename IsPresent, typename OverrideNumber>
QList<qint64> numbers(const Container& elements, IsUnsuffixed isUnsuffixed, SceneKey sceneKey, IsPresent isPresent,
                      const SceneStartNumbers& startNumbers, OverrideNumber overrideNumber)
{
    QList<qint64> out;
    const qsizetype n = qsizetype(elements.size());
    out.reserve(n);
    detail::SceneTable scenes(startNumbers);
    qint64 current = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto& e = elements[i];
        if (!isPresent(e)) {
            out.append(current >= 1 ? current : 1);
            continue;
        }
        detail::SceneCounters& scene = scenes.at(sceneKey(e));
        const qint64 s = scene.start;
        current = scene.counter ? *scene.counter : s - 1;
        qint64 number;
        if (isUnsuffixed(e)) {
            current += 1;
            scene.counter = current;
            const std::optional<qint64> override = overrideNumber(e);
            number = override ? std::max<qint64>(*override, 1) : std::max(current, s);
            scene.base = number;
        } else {
            number = scene.base ? *scene.base : std::max(current, s);
        }
        out.append(number);
    }
    return out;
}

// Every element present, no overrides.
template <typename Container, typename IsUnsuffixed, typename SceneKey>
QList<qint64> numbers(const Container& elements, IsUnsuffixed isUnsuffixed, SceneKey sceneKey,
                      const SceneStartNumbers& startNumbers)
{
    using E = std::decay_t<decltype(elements[0])>;
    return numbers(elements, isUnsuffixed, sceneKey, [](const E&) { return true; }, startNumbers,
                   [](const E&) { return std::optional<qint64>(); });
}

// The order after the element at index has just received a suffix, so that it becomes a
// variant of the next unsuffixed line of its scene; absent when nothing moves.
template <typename T, typename IsUnsuffixed, typename SceneKey>
std::optional<QList<T>> reanchoredAfterSuffixing(const QList<T>& list, qsizetype index, IsUnsuffixed isUnsuffixed,
                                                 SceneKey sceneKey)
{
    const qsizetype n = list.size();
    if (index < 0 || index >= n || isUnsuffixed(list[index]))
        return std::nullopt;
    const std::optional<QString> scene = sceneKey(list[index]);
    qsizetype i = index + 1;
    while (i < n && !isUnsuffixed(list[i]))
        ++i;
    if (i >= n || sceneKey(list[i]) != scene)
        return std::nullopt;
    qsizetype j = i + 1;
    while (j < n && !isUnsuffixed(list[j]) && sceneKey(list[j]) == scene)
        ++j;
    // Move [index, i) to where position j was.
    QList<T> out;
    out.reserve(n);
    for (qsizetype k = 0; k < index; ++k)
        out.append(list[k]);
    for (qsizetype k = i; k < j; ++k)
        out.append(list[k]);
    for (qsizetype k = index; k < i; ++k)
        out.append(list[k]);
    for (qsizetype k = j; k < n; ++k)
        out.append(list[k]);
    return out;
}

// The order after the element at index has just lost its suffix: it moves behind the variants
// that followed it, so they keep their base; absent when nothing moves.
template <typename T, typename IsUnsuffixed, typename SceneKey>
std::optional<QList<T>> reanchoredAfterClearingSuffix(const QList<T>& list, qsizetype index,
                                                      IsUnsuffixed isUnsuffixed, SceneKey sceneKey)
{
    const qsizetype n = list.size();
    if (index < 0 || index >= n || !isUnsuffixed(list[index]))
        return std::nullopt;
    const std::optional<QString> scene = sceneKey(list[index]);
    qsizetype j = index + 1;
    while (j < n && !isUnsuffixed(list[j]) && sceneKey(list[j]) == scene)
        ++j;
    if (j == index + 1)
        return std::nullopt;
    QList<T> out = list;
    T target = out.takeAt(index);
    out.insert(j - 1, std::move(target));
    return out;
}

// The number the slot at index would share with another slot of its scene carrying the same
// suffix (compared ignoring case) if it took the given suffix; absent when no collision.
std::optional<qint64> collidingNumberAfterSuffixing(QList<Slot> slotList, qsizetype index, const QString& suffix,
                                                    const SceneStartNumbers& startNumbers);

}
