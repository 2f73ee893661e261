/*
 * Implements exact rational time arithmetic by routing every result through
 * ExactTimeAccess::reduce. That function fixes the sign and lowest terms in 128-bit integers and
 * refuses anything that no longer fits 64 bits. The checked methods widen operands before
 * multiplying and return that optional directly. The operators wrap them and turn an empty result
 * into ExactTimeError, choosing the message from operand validity. One parsing template serves
 * both UTF-16 and narrow text, and comparison and hashing rely on each valid value having a single
 * reduced form.
 */
#include "time/ExactTime.h"

#include "time/Timecode.h"

#include <QHashFunctions>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
using i128 = __int128;
using u128 = unsigned __int128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

u128 absolute(i128 v)
{
    // Negating the most negative value directly would overflow. -(v + 1) stays in range, and the 1
    // is added back after the cast to unsigned.
    return v < 0 ? static_cast<u128>(-(v + 1)) + 1 : static_cast<u128>(v);
}

u128 gcd128(u128 a, u128 b)
{
    // Values that fit 64 bits take the fast path.
    if ((a >> 64) == 0 && (b >> 64) == 0)
        return std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    while (b != 0) {
        const u128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

bool fits(i128 v)
{
    return v >= kMin && v <= kMax;
}

// Floor division for a positive divisor.
i128 floorDiv(i128 a, i128 b)
{
    // Division truncates toward zero, so a negative dividend with a remainder ends one too high.
    // floorDiv(-7, 2) gives -3 here, then -4.
    i128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

// Marked [[noreturn]] so the operators below can end on a call to it without a return statement.
[[noreturn]] void fail(const char* what)
{
    throw ExactTimeError(what);
}
}

struct ExactTimeAccess {
    // raw() skips reduction, so only fields already in lowest terms with a positive denominator
    // may pass through it.
    static ExactTime raw(int64_t n, int64_t d) { return ExactTime(ExactTime::RawTag {}, n, d); }

    // n/d in lowest terms with a positive denominator, or nullopt when d is 0 or the result
    // does not fit 64 bits.
    static std::optional<ExactTime> reduce(i128 n, i128 d)
    {
        if (d == 0)
            return std::nullopt;
        // Moving the sign onto the numerator keeps the denominator positive, e.g. reduce(1, -6)
        // gives -1/6.
        if (d < 0) {
            n = -n;
            d = -d;
        }
        // Zero always becomes 0/1, so zero has one stored form whatever the denominator.
        if (n == 0)
            return raw(0, 1);
        const u128 g = gcd128(absolute(n), static_cast<u128>(d));
        if (g > 1) {
            n /= static_cast<i128>(g);
            d /= static_cast<i128>(g);
        }
        // Tested only after dividing by the gcd, so a wide intermediate that reduces into range
        // still succeeds. INT64_MIN / -1 fails because its numerator becomes 2^63.
        if (!fits(n) || d > kMax)
            return std::nullopt;
        return raw(static_cast<int64_t>(n), static_cast<int64_t>(d));
    }

    template <typename Ch>
    static std::optional<ExactTime> parse(const Ch* p, size_t size, QString* error)
    {
        auto failed = [error]() -> std::optional<ExactTime> {
            if (error)
                *error = ExactTime::invalidFormatMessage();
            return std::nullopt;
        };
        size_t i = 0;
        bool negative = false;
        if (i < size && (p[i] == Ch('+') || p[i] == Ch('-'))) {
            negative = p[i] == Ch('-');
            ++i;
        }
        constexpr uint64_t kLimit = uint64_t(1) << 63; // |INT64_MIN|
        auto digits = [&](uint64_t& out) -> bool {
            const size_t start = i;
            out = 0;
            while (i < size && p[i] >= Ch('0') && p[i] <= Ch('9')) {
                const uint64_t digit = static_cast<uint64_t>(p[i] - Ch('0'));
                // Accepts the digit only while out × 10 + digit stays within 2^63, the magnitude
                // of INT64_MIN, so the accumulation itself never wraps.
                if (out > (kLimit - digit) / 10)
                    return false; // beyond any signed 64-bit magnitude
                out = out * 10 + digit;
                ++i;
            }
            // False when no digit was read, so "s", "-s" and "5/s" are refused.
            return i > start;
        };
        uint64_t num = 0;
        if (!digits(num))
            return failed();
        uint64_t den = 1;
        if (i < size && p[i] == Ch('/')) {
            ++i;
            if (!digits(den))
                return failed();
        }
        // Exactly one "s" must end the text. The size test comes first, so p[i] is read only when
        // i is in range.
        if (i + 1 != size || p[i] != Ch('s'))
            return failed();
        // 2^63 passes digits() but is only allowed as a negative numerator, which becomes
        // INT64_MIN.
        if (den == 0 || den > uint64_t(kMax) || (!negative && num > uint64_t(kMax)))
            return failed();
        // den is at least 1 here, so g is never 0. For a zero numerator g equals den, so "0/5s"
        // becomes 0/1.
        const uint64_t g = std::gcd(num, den);
        num /= g;
        den /= g;
        int64_t value = 0;
        if (negative)
            value = num == kLimit ? kMin : -static_cast<int64_t>(num);
        else
            value = static_cast<int64_t>(num);
        return raw(value, static_cast<int64_t>(den));
    }
};

ExactTime::ExactTime(int64_t numerator, int64_t denominator)
{
    // If the fraction cannot be reduced into 64 bits, the raw numerator is kept with denominator
    // 0, which marks the time invalid.
    if (const auto reduced = ExactTimeAccess::reduce(numerator, denominator)) {
        *this = *reduced;
    } else {
        m_num = numerator;
        m_den = 0;
    }
}

std::optional<ExactTime> ExactTime::make(int64_t numerator, int64_t denominator)
{
    return ExactTimeAccess::reduce(numerator, denominator);
}

std::optional<ExactTime> ExactTime::parse(QStringView text, QString* error)
{
    return ExactTimeAccess::parse(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<size_t>(text.size()), error);
}

std::optional<ExactTime> ExactTime::parse(std::string_view text, QString* error)
{
    return ExactTimeAccess::parse(text.data(), text.size(), error);
}

std::optional<ExactTime> ExactTime::fromSeconds(double seconds, int64_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return std::nullopt;
    // Rounds half away from zero, e.g. 0.5 s at timescale 3 gives round(1.5) = 2, so 2/3 s.
    const long double scaled = std::round(static_cast<long double>(seconds) * static_cast<long double>(timescale));
    // The negated form also rejects NaN. 9.2e18 stays just inside the int64 range, so the cast
    // below is defined.
    if (!(scaled >= -9.2e18L && scaled <= 9.2e18L))
        return std::nullopt;
    return make(static_cast<int64_t>(scaled), timescale);
}

std::optional<ExactTime> ExactTime::fromFrames(int64_t frames, const ExactTime& frameDuration)
{
    return frameDuration.checkedMultiply(frames);
}

int ExactTime::toChars(char* buf, int size) const
{
    char* const end = buf + size;
    auto result = std::to_chars(buf, end, m_num);
    char* p = result.ptr;
    // A denominator of 1 omits the "/den" part, so 5/1 prints "5s". Each piece is written only
    // while p < end, and the return value counts what was written.
    if (m_den != 1 && p < end) {
        *p++ = '/';
        p = std::to_chars(p, end, m_den).ptr;
    }
    if (p < end)
        *p++ = 's';
    return static_cast<int>(p - buf);
}

QString ExactTime::toString() const
{
    char buf[48];
    const int length = toChars(buf, sizeof buf);
    return QString::fromLatin1(buf, length);
}

double ExactTime::toSeconds() const
{
    if (m_den == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (m_den == 1)
        return static_cast<double>(m_num);
    // Long double keeps the quotient correctly rounded for the 64-bit operands.
    return static_cast<double>(static_cast<long double>(m_num) / static_cast<long double>(m_den));
}

MediaTime ExactTime::cmTimeValue() const
{
    return MediaTime { m_num, m_den > 1 ? m_den : 1 };
}

std::optional<int64_t> ExactTime::toFrames(int64_t fps) const
{
    if (fps <= 0 || m_den == 0)
        return std::nullopt;
    const i128 product = static_cast<i128>(m_num) * fps;
    const u128 magnitude = absolute(product);
    const u128 den = static_cast<u128>(m_den);
    // floor((2m + d) / 2d) equals floor(m/d + 1/2). For 1001/24000 s at 24 fps, m = 24024 and d =
    // 24000, and 72048 / 48000 gives 1 frame.
    const u128 rounded = (2 * magnitude + den) / (2 * den); // half away from zero
    const i128 frames = product < 0 ? -static_cast<i128>(rounded) : static_cast<i128>(rounded);
    if (!fits(frames))
        return std::nullopt;
    return static_cast<int64_t>(frames);
}

int64_t ExactTime::toTimecodeFrames(const TimecodeFrameRate& rate) const
{
    if (m_den == 0)
        return 0;
    const auto timecode = Timecode::fromTime(*this, rate);
    return timecode ? timecode->frameCount() : 0;
}

std::optional<ExactTime> ExactTime::checkedAdd(const ExactTime& other) const
{
    if (m_den == 0 || other.m_den == 0)
        return std::nullopt;
    // Equal denominators skip the cross product, but reduction is still needed: 1/4 + 1/4 = 2/4
    // becomes 1/2.
    if (m_den == other.m_den)
        return ExactTimeAccess::reduce(static_cast<i128>(m_num) + other.m_num, m_den);
    return ExactTimeAccess::reduce(static_cast<i128>(m_num) * other.m_den + static_cast<i128>(other.m_num) * m_den,
                                   static_cast<i128>(m_den) * other.m_den);
}

std::optional<ExactTime> ExactTime::checkedSubtract(const ExactTime& other) const
{
    if (m_den == 0 || other.m_den == 0)
        return std::nullopt;
    if (m_den == other.m_den)
        return ExactTimeAccess::reduce(static_cast<i128>(m_num) - other.m_num, m_den);
    return ExactTimeAccess::reduce(static_cast<i128>(m_num) * other.m_den - static_cast<i128>(other.m_num) * m_den,
                                   static_cast<i128>(m_den) * other.m_den);
}

std::optional<ExactTime> ExactTime::checkedMultiply(int64_t factor) const
{
    if (m_den == 0)
        return std::nullopt;
    return ExactTimeAccess::reduce(static_cast<i128>(m_num) * factor, m_den);
}

std::optional<ExactTime> ExactTime::checkedDivide(int64_t divisor) const
{
    if (m_den == 0 || divisor == 0)
        return std::nullopt;
    // A negative divisor makes the denominator negative and reduce moves the sign, so (1/2) / -3
    // gives -1/6.
    return ExactTimeAccess::reduce(m_num, static_cast<i128>(m_den) * divisor);
}

std::optional<ExactTime> ExactTime::checkedMultiply(const ExactTime& factor) const
{
    if (m_den == 0 || factor.m_den == 0)
        return std::nullopt;
    return ExactTimeAccess::reduce(static_cast<i128>(m_num) * factor.m_num, static_cast<i128>(m_den) * factor.m_den);
}

std::optional<ExactTime> ExactTime::checkedDivide(const ExactTime& divisor) const
{
    if (m_den == 0 || divisor.m_den == 0 || divisor.m_num == 0)
        return std::nullopt;
    return ExactTimeAccess::reduce(static_cast<i128>(m_num) * divisor.m_den, static_cast<i128>(m_den) * divisor.m_num);
}

std::optional<ExactTime> ExactTime::checkedNegate() const
{
    if (m_den == 0)
        return std::nullopt;
    return ExactTimeAccess::reduce(-static_cast<i128>(m_num), m_den);
}

std::optional<ExactTime> ExactTime::floorToMultiple(const ExactTime& step) const
{
    if (m_den == 0 || step.m_den == 0 || step.m_num <= 0)
        return std::nullopt;
    // count is the whole number of steps, floor((n1·d2) / (d1·n2)). With a step of 1s, 7/2 s gives
    // 3 and -7/2 s gives -4.
    const i128 count = floorDiv(static_cast<i128>(m_num) * step.m_den, static_cast<i128>(m_den) * step.m_num);
    return ExactTimeAccess::reduce(count * step.m_num, step.m_den);
}

ExactTime operator+(const ExactTime& a, const ExactTime& b)
{
    if (auto r = a.checkedAdd(b))
        return *r;
    // Only an empty result reaches here, and the validity of the operands decides between the
    // overflow and invalid-operand messages.
    fail(a.isValid() && b.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime operator-(const ExactTime& a, const ExactTime& b)
{
    if (auto r = a.checkedSubtract(b))
        return *r;
    fail(a.isValid() && b.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime operator*(const ExactTime& a, int64_t factor)
{
    if (auto r = a.checkedMultiply(factor))
        return *r;
    fail(a.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime operator/(const ExactTime& a, int64_t divisor)
{
    // Tested before the checked call, which also returns nullopt for a zero divisor, so that
    // division by zero gets its own message.
    if (divisor == 0)
        fail("Division of a time by zero");
    if (auto r = a.checkedDivide(divisor))
        return *r;
    fail(a.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime operator*(const ExactTime& a, const ExactTime& b)
{
    if (auto r = a.checkedMultiply(b))
        return *r;
    fail(a.isValid() && b.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime operator/(const ExactTime& a, const ExactTime& b)
{
    // isZero() is false for an invalid b, so an invalid divisor falls through to the
    // invalid-operand message.
    if (b.isZero())
        fail("Division of a time by zero");
    if (auto r = a.checkedDivide(b))
        return *r;
    fail(a.isValid() && b.isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

ExactTime ExactTime::operator-() const
{
    if (auto r = checkedNegate())
        return *r;
    fail(isValid() ? "Time arithmetic overflow" : "Arithmetic on an invalid time");
}

std::strong_ordering operator<=>(const ExactTime& a, const ExactTime& b)
{
    const bool aValid = a.m_den != 0;
    const bool bValid = b.m_den != 0;
    if (!aValid || !bValid) {
        if (aValid != bValid)
            return aValid ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.m_num <=> b.m_num;
    }
    if (a.m_den == b.m_den)
        return a.m_num <=> b.m_num;
    // Each cross product of two int64 values fits 128 bits, so the comparison is exact without any
    // division.
    const i128 left = static_cast<i128>(a.m_num) * b.m_den;
    const i128 right = static_cast<i128>(b.m_num) * a.m_den;
    return left < right ? std::strong_ordering::less
                        : (left > right ? std::strong_ordering::greater : std::strong_ordering::equal);
}

size_t qHash(const ExactTime& time, size_t seed) noexcept
{
    // Valid times are stored reduced, so equal values hash alike, which matches operator==.
    return qHashMulti(seed, time.numerator(), time.denominator());
}
