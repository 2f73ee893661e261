/*
 * Reads the matchers' QXR_ environment settings: each raw value passes through a parse function
 * that checks it and otherwise returns the caller's default, and the read functions join the two.
 * The SyncClipMatcher accessors keep their first result in a function-local static, so changing a
 * variable after its first read has no effect. useDynamicProgramming, keepFragments and the two
 * alignment paths read the environment on every call.
 */
#include "matching/MatcherTunables.h"

#include "matching/SyncClipMatcher.h"

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <charconv>
#include <cmath>
#include <string_view>

namespace MatcherTunables {

std::optional<QByteArray> environmentValue(const char* name)
{
    // Checked first so that a variable set to an empty value yields an empty array rather than
    // none; the parsers treat both cases as unset.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

bool parseFlag(const std::optional<QByteArray>& value)
{
    return value && *value == QByteArrayLiteral("1");
}

namespace {

// Drops one leading "+" that is followed by a digit or a point (from_chars has no plus sign).
std::string_view withoutPlus(std::string_view text)
{
    // A '+' is dropped only when another character follows that is not itself a sign: "+0.5"
    // becomes "0.5", while "+", "++1" and "+-1" are kept and then fail to parse.
    if (text.size() > 1 && text.front() == '+' && text[1] != '+' && text[1] != '-')
        return text.substr(1);
    return text;
}

}

double parseDouble(const std::optional<QByteArray>& value, double fallback, bool unbounded)
{
    if (!value || value->isEmpty())
        return fallback;
    const std::string_view text = withoutPlus(std::string_view(value->constData(), size_t(value->size())));
    double parsed = 0;
    // General format takes both "0.25" and "2.5e-1"; from_chars ignores the locale, so a comma as
    // decimal separator does not parse.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                           std::chars_format::general);
    // A partial parse such as "0.5x" or "0.5 " stops before the end and gives the fallback, as
    // does an out-of-range value.
    if (ec != std::errc() || end != text.data() + text.size())
        return fallback;
    // Rejects "inf" and "nan" as well as zero and negatives, so "-0.2" gives the fallback.
    if (!std::isfinite(parsed) || !(parsed > 0))
        return fallback;
    // Bounded values are fractions: "1" is kept, but "1.2" falls back unless the caller passes
    // unbounded.
    if (!unbounded && parsed > 1)
        return fallback;
    return parsed;
}

int64_t parsePositiveInt(const std::optional<QByteArray>& value, int64_t fallback)
{
    if (!value || value->isEmpty())
        return fallback;
    const std::string_view text = withoutPlus(std::string_view(value->constData(), size_t(value->size())));
    int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
    // Trailing text such as "12ms", or a value beyond the int64_t range, gives the fallback.
    if (ec != std::errc() || end != text.data() + text.size())
        return fallback;
    // Zero and negatives such as "-5" also give the fallback.
    return parsed > 0 ? parsed : fallback;
}

bool readFlag(const char* name)
{
    return parseFlag(environmentValue(name));
}

double readDouble(const char* name, double fallback, bool unbounded)
{
    return parseDouble(environmentValue(name), fallback, unbounded);
}

int64_t readPositiveInt(const char* name, int64_t fallback)
{
    return parsePositiveInt(environmentValue(name), fallback);
}

bool useDynamicProgramming()
{
    return readFlag("QXR_USE_DP");
}

bool keepFragments()
{
    return readFlag("QXR_KEEP_FRAGMENTS");
}

QString ctcPythonPath()
{
    // A non-empty setting wins; an empty variable counts as unset.
    const QString configured = qEnvironmentVariable("QXR_CTC_PYTHON");
    if (!configured.isEmpty())
        return configured;
    return QDir(AppPaths::dataFolder()).filePath(QStringLiteral("ctc_env/bin/python"));
}

QString ctcScriptPath()
{
    const QString configured = qEnvironmentVariable("QXR_CTC_SCRIPT");
    if (!configured.isEmpty())
        return configured;
    // applicationDirPath needs a QCoreApplication, so without one the script is looked for in the
    // working directory.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(appDir).filePath(QStringLiteral("ctc_align.py"));
}

}

// The per-clip matcher's tunables: each read once, on first use (function-local statics are
// initialised once even when first read from several threads at the same time).

bool SyncClipMatcher::ablationNoIDF()
{
    // Each accessor below caches its value on the first call. Doubles must be fractions in (0, 1]
    // unless read unbounded, integers must be positive, and an invalid setting keeps the default
    // shown.
    static const bool v = MatcherTunables::readFlag("QXR_NO_IDF");
    return v;
}

double SyncClipMatcher::idfDampFactor()
{
    static const double v = MatcherTunables::readDouble("QXR_IDF_DAMP", 0.55);
    return v;
}

int64_t SyncClipMatcher::mergeGapFrames()
{
    static const int64_t v = MatcherTunables::readPositiveInt("QXR_MERGE_GAP", 48);
    return v;
}

double SyncClipMatcher::swMinAvgScore()
{
    static const double v = MatcherTunables::readDouble("QXR_SW_MIN_AVG", 0.45);
    return v;
}

double SyncClipMatcher::swMinMatchRatio()
{
    static const double v = MatcherTunables::readDouble("QXR_SW_MIN_RATIO", 0.4);
    return v;
}

double SyncClipMatcher::junkSegmentMinScore()
{
    static const double v = MatcherTunables::readDouble("QXR_JUNK_MIN", 0.45);
    return v;
}

int64_t SyncClipMatcher::recoveryMinGap()
{
    static const int64_t v = MatcherTunables::readPositiveInt("QXR_RECOVERY_MIN", 3);
    return v;
}

double SyncClipMatcher::recoverySemMinScore()
{
    static const double v = MatcherTunables::readDouble("QXR_RECOVERY_SEM", 0.55);
    return v;
}

bool SyncClipMatcher::ablationNoShortGen()
{
    static const bool v = MatcherTunables::readFlag("QXR_NO_SHORTGEN");
    return v;
}

double SyncClipMatcher::forceFillCompressionMin()
{
    static const double v = MatcherTunables::readDouble("QXR_SHORTGEN_MIN", 0.5);
    return v;
}

bool SyncClipMatcher::anchorGapFillEnabled()
{
    // Inverted switch: gap filling stays on unless QXR_NO_ANCHOR_GAPFILL is exactly "1".
    static const bool v = !MatcherTunables::readFlag("QXR_NO_ANCHOR_GAPFILL");
    return v;
}

double SyncClipMatcher::anchorGapFillMinAnchor()
{
    static const double v = MatcherTunables::readDouble("QXR_ANCHOR_MIN", 0.75);
    return v;
}

double SyncClipMatcher::headExpandMinScore()
{
    static const double v = MatcherTunables::readDouble("QXR_HEAD_MIN", 0.55);
    return v;
}

int64_t SyncClipMatcher::headExpandMaxGapFrames()
{
    static const int64_t v = MatcherTunables::readPositiveInt("QXR_HEAD_GAP", 96);
    return v;
}

double SyncClipMatcher::shortKwThreshold()
{
    static const double v = MatcherTunables::readDouble("QXR_SHORT_KW_THRESH", 0.7);
    return v;
}

bool SyncClipMatcher::ablationNoClipDedup()
{
    static const bool v = MatcherTunables::readFlag("QXR_NO_CLIP_DEDUP");
    return v;
}

double SyncClipMatcher::pickupGapSeconds()
{
    // Read unbounded because a gap in seconds may exceed one: "4" is kept as 4.0, where a bounded
    // read would fall back to 2.5.
    static const double v = MatcherTunables::readDouble("QXR_PICKUP_GAP_S", 2.5, /*unbounded*/ true);
    return v;
}

double SyncClipMatcher::pickupMinScore()
{
    static const double v = MatcherTunables::readDouble("QXR_PICKUP_MIN_SCORE", 0.62);
    return v;
}
