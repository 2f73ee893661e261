#pragma once
// Environment tuning values of the caption matchers ("QXR_" variables), all read here.
//
// The per-clip matcher's eighteen tunables are exposed as static accessors of SyncClipMatcher
// (each read once per process, lazily and thread-safely); this header holds the parsing rules
// they share and the few switches that are read anew on every use.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace MatcherTunables {

// The raw value of an environment variable; std::nullopt when it is not set.
std::optional<QByteArray> environmentValue(const char* name);

// A flag is on exactly when the value is the text "1" ("true", "01" or " 1" are off).
bool parseFlag(const std::optional<QByteArray>& value);

// A double in the C locale that must fill the whole value (no blanks around it). Accepted when
// 0 < v <= 1, or, with unbounded, when 0 < v (finite). Anything else gives the fallback.
double parseDouble(const std::optional<QByteArray>& value, double fallback, bool unbounded = false);

// A decimal integer with an optional leading sign that fits 64 bits; accepted only when > 0.
int64_t parsePositiveInt(const std::optional<QByteArray>& value, int64_t fallback);

// Reads the named variable with the rules above.
bool readFlag(const char* name);
double readDouble(const char* name, double fallback, bool unbounded = false);
int64_t readPositiveInt(const char* name, int64_t fallback);

// "QXR_USE_DP" == "1": read anew each time a matcher is built.
bool useDynamicProgramming();
// "QXR_KEEP_FRAGMENTS" == "1": read anew on every fragment test of the non-dialogue filter.
bool keepFragments();

// Forced-alignment bridge: interpreter path from "QXR_CTC_PYTHON" (default
// "<data folder>/ctc_env/bin/python") and script path from "QXR_CTC_SCRIPT" (default
// "ctc_align.py" next to the executable). Read on each call so a caller sees the current setting.
QString ctcPythonPath();
QString ctcScriptPath();

}
