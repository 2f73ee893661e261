#pragma once
// ExactTime: the exact rational time of FCPXML documents ("1001/24000s", "5s", "-1/2s").
//
// A time is a fraction of seconds held as two signed 64-bit integers, always in lowest terms
// with a positive denominator. Intermediate products use 128-bit integers; a result that does
// not fit 64 bits is reported (std::nullopt from the checked operations, ExactTimeError from
// the operators), never wrapped.
//
// A time built with a zero denominator is "invalid" (isValid() false). Parsing never produces
// one; arithmetic on one fails; toTimecodeFrames() gives 0 for it.
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

class TimecodeFrameRate;

// Thrown by the arithmetic operators on overflow, on division by zero and on invalid operands.
class ExactTimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stand-in for the platform media time (value / timescale seconds).
struct MediaTime {
    int64_t value = 0;
    int64_t timescale = 1;
    double seconds() const { return timescale > 0 ? static_cast<double>(value) / static_cast<double>(timescale) : 0.0; }
    friend bool operator==(const MediaTime&, const MediaTime&) = default;
};

class ExactTime {
public:
    // Zero seconds ("0s").
    constexpr ExactTime() = default;
    // numerator / denominator seconds, reduced to lowest terms with the sign on the numerator.
    // A zero denominator gives an invalid time; so does a fraction whose reduced form does not
    // fit 64 bits (only possible with INT64_MIN and a negative denominator).
    ExactTime(int64_t numerator, int64_t denominator = 1);

    // The same as the constructor, but std::nullopt instead of an invalid time.
    static std::optional<ExactTime> make(int64_t numerator, int64_t denominator);
    static ExactTime zero() { return ExactTime(); }

    // Reads FCPXML time notation: optional "+"/"-", decimal digits, optionally "/" and decimal
    // digits, then "s" ("1001/24000s", "5s", "-1/2s"). Numerator and denominator must each fit a
    // signed 64-bit integer and the denominator must not be 0. No surrounding text or spaces.
    // On failure returns std::nullopt and sets *error to "Invalid time format".
    static std::optional<ExactTime> parse(QStringView text, QString* error = nullptr);
    static std::optional<ExactTime> parse(std::string_view text, QString* error = nullptr);
    static std::optional<ExactTime> parse(const char* text, QString* error = nullptr)
    {
        return parse(std::string_view(text ? text : ""), error);
    }
    // The text of the parse failure.
    static QString invalidFormatMessage() { return QStringLiteral("Invalid time format"); }

    // Nearest time on a grid of 1/timescale s (half away from zero); std::nullopt for a
    // non-finite value, a timescale <= 0 or a result outside 64 bits.
    static std::optional<ExactTime> fromSeconds(double seconds, int64_t timescale);
    // frames × frameDuration; std::nullopt on overflow or an invalid duration.
    static std::optional<ExactTime> fromFrames(int64_t frames, const ExactTime& frameDuration);

    int64_t numerator() const { return m_num; }
    int64_t denominator() const { return m_den; }
    bool isValid() const { return m_den != 0; }
    bool isZero() const { return m_num == 0 && m_den != 0; }
    bool isNegative() const { return m_num < 0 && m_den != 0; }

    // FCPXML notation in lowest terms: "1001/24000s", whole seconds as "5s", zero as "0s",
    // negative with a leading "-". An invalid time prints as "<n>/0s" (which parse() refuses).
    QString toString() const;
    QString toFCPXMLString() const { return toString(); }
    // Writes the same text into buf (at least 48 bytes); returns the number of bytes written.
    int toChars(char* buf, int size) const;

    // numerator / denominator as a double (NaN for an invalid time).
    double toSeconds() const;

    // Platform media time: value = numerator, timescale = denominator when > 1, else 1.
    MediaTime cmTimeValue() const;

    // Whole frames at an integer rate: seconds × fps rounded to the nearest integer, halves
    // away from zero, computed exactly. std::nullopt for fps <= 0, an invalid time or overflow.
    std::optional<int64_t> toFrames(int64_t fps) const;

    // The time as a timecode at the rate (within a 24-hour day, wrapping; 100 sub-frames per
    // frame), as that timecode's count of whole frames since 00:00:00:00. 0 for an invalid time.
    int64_t toTimecodeFrames(const TimecodeFrameRate& rate) const;

    // Checked arithmetic: std::nullopt on overflow, invalid operands or division by zero.
    std::optional<ExactTime> checkedAdd(const ExactTime& other) const;
    std::optional<ExactTime> checkedSubtract(const ExactTime& other) const;
    std::optional<ExactTime> checkedMultiply(int64_t factor) const;
    std::optional<ExactTime> checkedDivide(int64_t divisor) const;
    std::optional<ExactTime> checkedMultiply(const ExactTime& factor) const;
    std::optional<ExactTime> checkedDivide(const ExactTime& divisor) const;
    std::optional<ExactTime> checkedNegate() const;

    // The value rounded down to a multiple of step (step > 0): floor(this / step) × step.
    std::optional<ExactTime> floorToMultiple(const ExactTime& step) const;

    // Operators: the same results; they throw ExactTimeError where the checked forms give nullopt.
    friend ExactTime operator+(const ExactTime& a, const ExactTime& b);
    friend ExactTime operator-(const ExactTime& a, const ExactTime& b);
    friend ExactTime operator*(const ExactTime& a, int64_t factor);
    friend ExactTime operator*(int64_t factor, const ExactTime& a) { return a * factor; }
    friend ExactTime operator/(const ExactTime& a, int64_t divisor);
    friend ExactTime operator*(const ExactTime& a, const ExactTime& b);
    friend ExactTime operator/(const ExactTime& a, const ExactTime& b);
    ExactTime operator-() const;
    ExactTime& operator+=(const ExactTime& other) { return *this = *this + other; }
    ExactTime& operator-=(const ExactTime& other) { return *this = *this - other; }

    // Values compare exactly (both are in lowest terms). Invalid times order before every valid
    // time and equal each other only when their numerators are equal.
    friend bool operator==(const ExactTime& a, const ExactTime& b) { return a.m_num == b.m_num && a.m_den == b.m_den; }
    friend std::strong_ordering operator<=>(const ExactTime& a, const ExactTime& b);

private:
    struct RawTag {};
    constexpr ExactTime(RawTag, int64_t numerator, int64_t denominator) : m_num(numerator), m_den(denominator) {}
    friend struct ExactTimeAccess;

    int64_t m_num = 0;
    int64_t m_den = 1;
};

// Hash for QHash / QSet keys.
size_t qHash(const ExactTime& time, size_t seed = 0) noexcept;
