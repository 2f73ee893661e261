// Takes: the groups of one take name across their conform variants, the donor variant, the
// camera angles with their labels, and the multicam clip per variant.
#include "model/event/EventTakeBuilder.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// True only for non-empty text made wholly of number characters; conformVariant uses it to step
// past a trailing counter such as "2" after a rate token.
bool allNumeric(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isNumber())
            return false;
    }
    return true;
}


// A group whose name carries no rate token maps to the empty variant, so all such groups of one
// take share the variant "".
QString variantOf(const EventClipGroup& group)
{
    return EventTakeBuilder::conformVariant(group.groupName).value_or(QString());
}

// The rate of a variant text such as "24FPS" or "23.976fps"; nothing when it is not rated.
std::optional<double> variantRate(const QString& variant)
{
    // The FPS suffix is tested case-insensitively. The last three characters are dropped and the
    // rest is parsed in the C locale, so "23.976fps" gives 23.976, while "FPS" alone or "xFPS"
    // gives nothing.
    if (!variant.toUpper().endsWith(QLatin1String("FPS")))
        return std::nullopt;
    bool ok = false;
    const double rate = QLocale::c().toDouble(QStringView(variant).left(variant.size() - 3), &ok);
    if (!ok || !std::isfinite(rate))
        return std::nullopt;
    return rate;
}

}

// Groups are keyed by takeName, falling back to groupName; takeNames keeps first-seen order, and
// the pointers into groups are used only within this call.
QList<EventTake> EventTakeBuilder::buildTakes(const QList<EventClipGroup>& groups, double frameRate)
{
    QStringList takeNames;
    QHash<QString, QList<const EventClipGroup*>> byTake;
    for (const EventClipGroup& group : groups) {
        const QString name = group.takeName.value_or(group.groupName);
        auto it = byTake.find(name);
        if (it == byTake.end()) {
            takeNames.append(name);
            it = byTake.insert(name, {});
        }
        it->append(&group);
    }

    QList<EventTake> takes;
    takes.reserve(takeNames.size());
    for (const QString& name : takeNames)
        takes.append(buildOneTake(name, byTake.value(name), frameRate));
    // Takes come out ordered by QString comparison of take names, which is case-sensitive.
    std::stable_sort(takes.begin(), takes.end(),
                     [](const EventTake& a, const EventTake& b) { return a.takeName < b.takeName; });
    return takes;
}

EventTake EventTakeBuilder::buildOneTake(const QString& takeName, const QList<const EventClipGroup*>& takeGroups,
                                      double frameRate)
{
    // Every call draws fresh uuids for the take and its angles, so building twice from the same
    // groups gives takes that differ only by id.
    EventTake take;
    take.id = QUuid::createUuid();
    take.takeName = takeName;
    if (takeGroups.isEmpty())
        return take;

    QStringList keyOrder;
    QHash<QString, QString> labels;
    QHash<QString, QMap<QString, QString>> clipMaps;
    QStringList variants;

    // A label is fixed by the first group and camera index where an angle key appears. Clip names
    // are gathered per variant, and a later group with the same variant overwrites the earlier
    // clip name, as it does for mcClip.
    for (const EventClipGroup* group : takeGroups) {
        const QString variant = variantOf(*group);
        if (!variants.contains(variant))
            variants.append(variant);
        for (int index = 0; index < group->cameras.size(); ++index) {
            const EventClipInfo& camera = group->cameras.at(index);
            const QString key = camera.angleKey.value_or(camera.clipName);
            if (!labels.contains(key)) {
                keyOrder.append(key);
                labels.insert(key, angleLabel(camera, *group, index));
            }
            clipMaps[key].insert(variant, camera.clipName);
        }
        if (group->mcClip)
            take.mcClipNamesByVariant.insert(variant, group->mcClip->clipName);
    }

    for (const QString& key : keyOrder) {
        EventTakeAngle angle;
        angle.id = QUuid::createUuid();
        angle.angleKey = key;
        angle.label = labels.value(key);
        angle.clipNameByVariant = clipMaps.value(key);
        take.angles.append(angle);
    }

    // variants was filled in first-seen order; sorting makes the non-donor tail ascending.
    std::sort(variants.begin(), variants.end());

    // Donor candidates are groups with audio that are not picture-only variants, else all groups.
    // At frameRate 24, candidates 48FPS then 24FPS have distances 24 and 0, so 24FPS replaces
    // 48FPS as donor.
    QList<const EventClipGroup*> candidates;
    for (const EventClipGroup* group : takeGroups) {
        if (group->audioURL && !group->isPictureOnlyConformVariant())
            candidates.append(group);
    }
    if (candidates.isEmpty())
        candidates = takeGroups;
    const EventClipGroup* donor = candidates.first();
    for (const EventClipGroup* candidate : candidates.mid(1)) {
        if (isDonorRankedBefore(*candidate, *donor, frameRate))
            donor = candidate;
    }

    take.donorVariant = variantOf(*donor);
    // The donor variant always comes first, even when it is "", followed by the sorted rest
    // without it.
    take.variants.append(take.donorVariant);
    for (const QString& variant : variants) {
        if (variant != take.donorVariant)
            take.variants.append(variant);
    }
    // The scene number comes from the first group of the take only.
    take.sceneNumber = takeGroups.first()->sceneNumber;
    return take;
}

// An unrated a never outranks anything, and a rated a beats an unrated b. Two rated variants
// compare by distance from frameRate, then by variant text. At 24, 24FPS (distance 0) beats
// 23.976FPS (about 0.024).
bool EventTakeBuilder::isDonorRankedBefore(const EventClipGroup& a, const EventClipGroup& b, double frameRate)
{
    const QString variantA = variantOf(a);
    const QString variantB = variantOf(b);
    const auto rateA = variantRate(variantA);
    const auto rateB = variantRate(variantB);
    if (!rateA)
        return false;
    if (!rateB)
        return true;
    const double distanceA = std::abs(*rateA - frameRate);
    const double distanceB = std::abs(*rateB - frameRate);
    if (distanceA != distanceB)
        return distanceA < distanceB;
    return variantA < variantB;
}

// The first angle entry whose clip name matches decides; a non-empty angle name wins, and an empty
// one falls through to the clip-name pattern.
QString EventTakeBuilder::angleLabel(const EventClipInfo& camera, const EventClipGroup& group, int index)
{
    if (group.angles) {
        for (const EventAngleInfo& angle : *group.angles) {
            if (angle.clipName == camera.clipName) {
                if (!angle.angleName.isEmpty())
                    return angle.angleName;
                break;
            }
        }
    }
    // A whole-word "Cam" plus one letter in the clip name gives that letter upper-cased, so "Scene
    // 4 cam b" becomes "Cam B". Failing that, the index picks a letter, wrapping every 26, so
    // index 27 gives "Cam B".
    static const QRegularExpression camPattern(QStringLiteral("\\bCam\\s+([A-Za-z])\\b"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = camPattern.match(camera.clipName);
    if (match.hasMatch())
        return QStringLiteral("Cam ") + match.captured(1).toUpper();
    int position = index % 26;
    if (position < 0)
        position = 0;
    return QStringLiteral("Cam ") + QChar(u'A' + position);
}

// Upper-casing is only for the shape test; the token is returned as written. The part before FPS
// must start and end with a number and hold at most one point, so "23.976fps" passes while
// "24.fps", ".5FPS" and "1.2.3FPS" fail.
std::optional<QString> EventTakeBuilder::rateToken(const QString& token)
{
    const QString upper = token.toUpper();
    if (!upper.endsWith(QLatin1String("FPS")))
        return std::nullopt;
    const QStringView body = QStringView(upper).left(upper.size() - 3);
    if (body.isEmpty())
        return std::nullopt;
    if (!body.front().isNumber() || !body.back().isNumber())
        return std::nullopt;
    int points = 0;
    for (const QChar c : body) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (!c.isNumber())
            return std::nullopt;
    }
    if (points > 1)
        return std::nullopt;
    return token;
}

// At least two space-separated words are needed: "Scene 1 24FPS" gives "24FPS". With three or more
// words and an all-numeric last word, the word before it is tried, so "Scene 1 24FPS 2" gives
// "24FPS". A bare "24FPS" gives nothing.
std::optional<QString> EventTakeBuilder::conformVariant(const QString& name)
{
    const QStringList tokens = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.size() < 2)
        return std::nullopt;
    if (auto token = rateToken(tokens.last()))
        return token;
    if (tokens.size() == 2)
        return std::nullopt;
    if (allNumeric(tokens.last()))
        return rateToken(tokens.at(tokens.size() - 2));
    return std::nullopt;
}
