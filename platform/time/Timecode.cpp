/*
 * Converts between frame counts, exact times and HH:MM:SS:FF labels within one 24-hour day, using
 * the exact frame duration for time and the nominal rate for label arithmetic. Rates come from the
 * factories or from fromFrameDuration(), which looks the duration up in kRates. fromTime() rounds
 * to sub-frames and then hands whole frames to fromFrames(). frameCount() inverts fromFrames().
 * Drop-frame label skipping is applied in fromFrames(), fromComponents() and frameCount() from the
 * single droppedFramesPerMinute() value.
 */
#include "time/Timecode.h"

#include <array>

namespace {
using i128 = __int128;

// One standard rate: exact frame duration as numerator/denominator in seconds, plus the frames
// counted per timecode second.
struct RateRow {
    int64_t durationNum;
    int64_t durationDen;
    int nominal;
};

// Non-drop rows only: drop-frame is a flag added in fromFrameDuration(), so 29.97 and 59.94 each
// have one row here. The order is allRates() without its two drop-frame entries.
constexpr std::array<RateRow, 13> kRates { {
    { 1001, 24000, 24 },
    { 1, 24, 24 },
    { 1, 25, 25 },
    { 1001, 30000, 30 },
    { 1, 30, 30 },
    { 1001, 48000, 48 },
    { 1, 48, 48 },
    { 1, 50, 50 },
    { 1001, 60000, 60 },
    { 1, 60, 60 },
    { 1, 100, 100 },
    { 1001, 120000, 120 },
    { 1, 120, 120 },
} };

// Modulo that always lands in [0, m) for positive m, since C++ % keeps the sign of a: floorMod(-1,
// 100) gives -1 + 100 = 99. It takes an __int128 so fromTime() can pass frame counts wider than
// int64_t.
int64_t floorMod(i128 a, int64_t m)
{
    i128 r = a % m;
    if (r < 0)
        r += m;
    return static_cast<int64_t>(r);
}
}

TimecodeFrameRate::TimecodeFrameRate()
    : TimecodeFrameRate(1, 24, 24, false)
{
}

TimecodeFrameRate::TimecodeFrameRate(int64_t durationNum, int64_t durationDen, int nominalFps, bool dropFrame)
    : m_frameDuration(durationNum, durationDen)
    , m_nominalFps(nominalFps)
    , m_dropFrame(dropFrame)
{
}

TimecodeFrameRate TimecodeFrameRate::fps23_976() { return { 1001, 24000, 24, false }; }
TimecodeFrameRate TimecodeFrameRate::fps24() { return { 1, 24, 24, false }; }
TimecodeFrameRate TimecodeFrameRate::fps25() { return { 1, 25, 25, false }; }
TimecodeFrameRate TimecodeFrameRate::fps29_97() { return { 1001, 30000, 30, false }; }
TimecodeFrameRate TimecodeFrameRate::fps29_97DF() { return { 1001, 30000, 30, true }; }
TimecodeFrameRate TimecodeFrameRate::fps30() { return { 1, 30, 30, false }; }
TimecodeFrameRate TimecodeFrameRate::fps47_952() { return { 1001, 48000, 48, false }; }
TimecodeFrameRate TimecodeFrameRate::fps48() { return { 1, 48, 48, false }; }
TimecodeFrameRate TimecodeFrameRate::fps50() { return { 1, 50, 50, false }; }
TimecodeFrameRate TimecodeFrameRate::fps59_94() { return { 1001, 60000, 60, false }; }
TimecodeFrameRate TimecodeFrameRate::fps59_94DF() { return { 1001, 60000, 60, true }; }
TimecodeFrameRate TimecodeFrameRate::fps60() { return { 1, 60, 60, false }; }
TimecodeFrameRate TimecodeFrameRate::fps100() { return { 1, 100, 100, false }; }
TimecodeFrameRate TimecodeFrameRate::fps119_88() { return { 1001, 120000, 120, false }; }
TimecodeFrameRate TimecodeFrameRate::fps120() { return { 1, 120, 120, false }; }

// Each non-drop rate is followed directly by its drop-frame variant, where one exists.
QList<TimecodeFrameRate> TimecodeFrameRate::allRates()
{
    return { fps23_976(), fps24(), fps25(), fps29_97(), fps29_97DF(), fps30(), fps47_952(), fps48(),
             fps50(), fps59_94(), fps59_94DF(), fps60(), fps100(), fps119_88(), fps120() };
}

std::optional<TimecodeFrameRate> TimecodeFrameRate::fromFrameDuration(const ExactTime& frameDuration, bool dropFrame)
{
    // Matches by ExactTime equality, so a duration written with other but equal terms (2002/48000)
    // still finds the 1001/24000 row.
    for (const RateRow& row : kRates) {
        if (ExactTime(row.durationNum, row.durationDen) != frameDuration)
            continue;
        // Drop-frame is accepted only for 1001-based rows at nominal 30 or 60. A drop request on
        // any other matching duration returns std::nullopt at once rather than trying later rows.
        const bool dropCapable = row.durationNum == 1001 && (row.nominal == 30 || row.nominal == 60);
        if (dropFrame && !dropCapable)
            return std::nullopt;
        return TimecodeFrameRate(row.durationNum, row.durationDen, row.nominal, dropFrame);
    }
    return std::nullopt;
}

std::optional<TimecodeFrameRate> TimecodeFrameRate::fromFCPXML(QStringView frameDuration, QStringView tcFormat,
                                                               QString* error)
{
    const auto duration = ExactTime::parse(frameDuration, error);
    if (!duration)
        return std::nullopt;
    // "DF" sets drop-frame, and empty or "NDF" keep non-drop. Any other text fails before the
    // duration is looked up.
    bool drop = false;
    if (tcFormat == u"DF") {
        drop = true;
    } else if (!tcFormat.isEmpty() && tcFormat != u"NDF") {
        if (error)
            *error = QStringLiteral("Unknown timecode format \"%1\"").arg(tcFormat);
        return std::nullopt;
    }
    auto rate = fromFrameDuration(*duration, drop);
    // The message names the drop-frame case separately, because the same duration is valid without
    // DF.
    if (!rate && error) {
        *error = drop ? QStringLiteral("Drop-frame timecode is not defined for frame duration %1").arg(duration->toString())
                      : QStringLiteral("Unsupported frame duration %1").arg(duration->toString());
    }
    return rate;
}

ExactTime TimecodeFrameRate::rate() const
{
    // Swaps the two terms of the frame duration: 1001/30000 s per frame becomes 30000/1001 frames
    // per second.
    return ExactTime(m_frameDuration.denominator(), m_frameDuration.numerator());
}

double TimecodeFrameRate::fps() const
{
    return static_cast<double>(m_frameDuration.denominator()) / static_cast<double>(m_frameDuration.numerator());
}

int TimecodeFrameRate::droppedFramesPerMinute() const
{
    // Two labels per 30 nominal frames: 30 gives 2 and 60 gives 4.
    return m_dropFrame ? (m_nominalFps / 30) * 2 : 0;
}

int64_t TimecodeFrameRate::framesPerDay() const
{
    // Each ten-minute block drops labels in nine of its ten minutes. There are 144 such blocks in
    // 24 hours. At 29.97 DF that is 18000 - 18 = 17982 frames per block, and 17982 × 144 = 2589408
    // frames per day. At 24 fps it is 14400 × 144 = 2073600.
    const int64_t perTenMinutes = int64_t(600) * m_nominalFps - 9 * droppedFramesPerMinute();
    return perTenMinutes * 144;
}

QString TimecodeFrameRate::displayName() const
{
    QString name;
    // Integer rates print the denominator alone, so 1/25 gives "25".
    if (m_frameDuration.numerator() == 1) {
        name = QString::number(m_frameDuration.denominator());
    } else {
        // 1000/1001 rates: three decimals without trailing zeros ("23.976", "29.97").
        name = QString::number(fps(), 'f', 3);
        // Only trailing zeros of the fixed three decimals are removed: 119.880 becomes "119.88".
        while (name.endsWith(QLatin1Char('0')))
            name.chop(1);
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
    }
    if (m_dropFrame)
        name += QStringLiteral(" DF");
    return name;
}

Timecode Timecode::fromFrames(int64_t frames, const TimecodeFrameRate& rate)
{
    Timecode tc;
    tc.m_rate = rate;
    const int nominal = rate.nominalFps();
    // Wraps any count into the day first, so negative counts count back from the end: -1 at 24 fps
    // becomes 2073599, which is 23:59:59:23.
    int64_t f = floorMod(frames, rate.framesPerDay());
    const int drop = rate.droppedFramesPerMinute();
    if (drop > 0) {
        // Turn the frame count into the frame label by adding back the dropped labels.
        const int64_t perMinute = int64_t(60) * nominal - drop;
        const int64_t perTenMinutes = int64_t(600) * nominal - 9 * drop;
        // Each complete ten-minute block adds back 9 × drop skipped labels. Within the block, the
        // first minute keeps all its labels and each later minute skips drop labels.
        const int64_t tens = f / perTenMinutes;
        const int64_t rest = f % perTenMinutes;
        f += 9 * drop * tens;
        // Worked at 29.97 DF with f = 1800: rest - 2 = 1798, and 1798 / 1798 = 1, so f becomes
        // 1802, which is 00:01:00;02. With f = 1799 the quotient is 0, and the label stays
        // 00:00:59;29.
        if (rest >= drop)
            f += drop * ((rest - drop) / perMinute);
    }
    // After the drop adjustment, f counts labels on an uninterrupted nominal-rate grid, so plain
    // division by nominal units gives the fields.
    const int64_t perHour = int64_t(3600) * nominal;
    tc.m_hours = static_cast<int>(f / perHour);
    f %= perHour;
    tc.m_minutes = static_cast<int>(f / (int64_t(60) * nominal));
    f %= int64_t(60) * nominal;
    tc.m_seconds = static_cast<int>(f / nominal);
    tc.m_frames = static_cast<int>(f % nominal);
    return tc;
}

std::optional<Timecode> Timecode::fromTime(const ExactTime& time, const TimecodeFrameRate& rate, int subFramesDivisor)
{
    // A non-positive divisor would make the sub-frame split below divide by zero or flip signs.
    if (!time.isValid() || subFramesDivisor <= 0)
        return std::nullopt;
    const ExactTime duration = rate.frameDuration();
    // sub-frames = time / frameDuration × divisor, rounded to the nearest (halves away from zero).
    const i128 num = static_cast<i128>(time.numerator()) * duration.denominator() * subFramesDivisor;
    const i128 den = static_cast<i128>(time.denominator()) * duration.numerator();
    const i128 magnitude = num < 0 ? -num : num;
    // Computes floor(|num| / den + 1/2) in integers, so halves round away from zero once the sign
    // is restored. At 24 fps with divisor 100, a time of 1 s gives num 2400 and den 1, so sub is
    // 2400, which is 00:00:01:00.
    i128 sub = (2 * magnitude + den) / (2 * den);
    if (num < 0)
        sub = -sub;
    i128 frames = sub / subFramesDivisor;
    i128 subFrames = sub % subFramesDivisor;
    // Turns truncating division into floor division. sub = -150 with divisor 100 gives frames -1
    // and remainder -50, which become frames -2 and 50 sub-frames.
    if (subFrames < 0) {
        subFrames += subFramesDivisor;
        --frames;
    }
    // The day wrap happens in 128 bits before narrowing to int64_t.
    Timecode tc = fromFrames(floorMod(frames, rate.framesPerDay()), rate);
    tc.m_subFrames = static_cast<int>(subFrames);
    tc.m_subFramesDivisor = subFramesDivisor;
    return tc;
}

std::optional<Timecode> Timecode::fromComponents(int hours, int minutes, int seconds, int frames,
                                                 const TimecodeFrameRate& rate)
{
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || frames < 0
        || frames >= rate.nominalFps())
        return std::nullopt;
    // At drop-frame rates the first drop labels of second 0 do not exist outside minutes divisible
    // by ten. At 29.97 DF, 00:01:00;01 is rejected and 00:10:00;00 is accepted.
    if (rate.isDropFrame() && seconds == 0 && minutes % 10 != 0 && frames < rate.droppedFramesPerMinute())
        return std::nullopt;
    // Sub-frames stay at 0 over the default divisor.
    Timecode tc;
    tc.m_rate = rate;
    tc.m_hours = hours;
    tc.m_minutes = minutes;
    tc.m_seconds = seconds;
    tc.m_frames = frames;
    return tc;
}

std::optional<Timecode> Timecode::parse(QStringView text, const TimecodeFrameRate& rate, QString* error)
{
    // Reads four digit fields split by separators. Any of the four separator characters may appear
    // at any position.
    int fields[4] = { 0, 0, 0, 0 };
    int field = 0;
    int digits = 0;
    bool ok = !text.isEmpty();
    for (qsizetype i = 0; ok && i < text.size(); ++i) {
        const QChar c = text[i];
        // Only ASCII digits count; other Unicode digits fail. More than three digits in one field
        // also fails.
        if (c.isDigit() && c.unicode() < 128) {
            if (++digits > 3)
                ok = false;
            else
                fields[field] = fields[field] * 10 + (c.unicode() - '0');
        } else if (c == u':' || c == u';' || c == u'.' || c == u',') {
            // The field == 3 check stops a fifth field before fields[4] would be written. An empty
            // field fails here, as in "01::02:03".
            if (digits == 0 || field == 3)
                ok = false;
            ++field;
            digits = 0;
        } else {
            ok = false;
        }
    }
    // Exactly three separators and a non-empty last field are needed, so "01:02:03" and
    // "01:02:03:" fail.
    if (ok && (field != 3 || digits == 0))
        ok = false;
    std::optional<Timecode> tc;
    if (ok)
        tc = fromComponents(fields[0], fields[1], fields[2], fields[3], rate);
    // Syntax errors and out-of-range fields share one message.
    if (!tc && error)
        *error = QStringLiteral("Invalid timecode \"%1\" at %2 fps").arg(text, rate.displayName());
    return tc;
}

int64_t Timecode::frameCount() const
{
    const int nominal = m_rate.nominalFps();
    const int64_t totalMinutes = int64_t(60) * m_hours + m_minutes;
    int64_t count = ((totalMinutes * 60) + m_seconds) * nominal + m_frames;
    const int drop = m_rate.droppedFramesPerMinute();
    if (drop > 0)
        count -= drop * (totalMinutes - totalMinutes / 10);
    return count;
}

ExactTime Timecode::toExactTime() const
{
    const ExactTime duration = m_rate.frameDuration();
    const ExactTime whole = duration * frameCount();
    if (m_subFrames == 0)
        return whole;
    // The sub-frame term is (duration × subFrames) / divisor: 1/24 × 50 / 100 adds 1/48 s.
    return whole + duration * m_subFrames / m_subFramesDivisor;
}

QString Timecode::toString() const
{
    const char separator = m_rate.isDropFrame() ? ';' : ':';
    // Nominal rates of 100 and 120 need three frame digits.
    if (m_rate.nominalFps() > 99)
        return QString::asprintf("%02d:%02d:%02d%c%03d", m_hours, m_minutes, m_seconds, separator, m_frames);
    return QString::asprintf("%02d:%02d:%02d%c%02d", m_hours, m_minutes, m_seconds, separator, m_frames);
}
