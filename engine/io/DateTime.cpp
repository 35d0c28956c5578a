/*
 * Implements dates as a count of 100 ns ticks since 0001-01-01 plus a kind, with calendar
 * arithmetic, time zone conversion, formatting and ISO parsing on top. Calendar fields are not
 * stored: they are worked out from the ticks through a day number relative to 1970. Conversions
 * between local and universal time go through LocalUtcOffset, which asks the clock source for the
 * offset at a UTC instant. Dates the system clock can't represent are first mapped to a year with
 * the same calendar.
 */
#include "engine/io/DateTime.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace Engine
{

namespace
{

constexpr int64_t kDaysTo1970 = 719162;  // days from 0001-01-01 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so that the leap day falls at the end of a year. January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * n + 2) / 5 is the number of days before the n-th month from March: 0 for March, 31
    // for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 the year is 1969, so era 4, yoe 369, doy
    // 306 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gone by before dividing, so the last day of a leap year doesn't
    // spill into the next. The result is 0-399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they belong to: day 0 gives yoe 369 in era
    // 4, so 1969, and month 1 makes it 1970.
    year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1-12, as it indexes the table.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int mo, int d, int h, int mi, int s)
{
    // The order matters: the month is checked before DaysInMonth uses it as an index. A second of
    // 60 is refused, so leap seconds can't be expressed.
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 &&
           h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
}

// Does no checking; callers run ValidDate first. Midnight on 0001-01-01 gives 0.
int64_t TicksOf(int y, int mo, int d, int h, int mi, int s)
{
    const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kDaysTo1970;
    return days * TimeSpan::TicksPerDay + h * TimeSpan::TicksPerHour + mi * TimeSpan::TicksPerMinute +
           s * TimeSpan::TicksPerSecond;
}

// Rounds toward minus infinity where `/` rounds toward zero: -1 by 10 gives -1, not 0. Instants
// before 1970 need this to land in the right day or second.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
    {
        --q;
    }
    return q;
}

using TickDuration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// The ticks since 1970 that the clock's instants hold (nanoseconds: from 1677 to 2262).
constexpr int64_t kClockTicks =
    std::chrono::duration_cast<TickDuration>(std::chrono::system_clock::duration::max()).count();

int JanuaryFirstWeekday(int64_t year)
{
    const int64_t days = DaysFromCivil(year, 1, 1);  // 1970-01-01 was a Thursday
    // Sunday is 0, so day 0 gives 4. Adding 7 keeps the remainder from going negative for years
    // before 1970.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

// The same instant in the nearest stretch of years the clock holds whose calendar is the same (a
// leap year as it is, starting on the same weekday), so that rules by weekday ("the last Sunday of
// March") fall as they do in its own year.
int64_t IntoClockRange(int64_t utcTicks, int64_t epochTicks)
{
    const int64_t since = utcTicks - epochTicks;
    if (since >= -kClockTicks && since <= kClockTicks)
    {
        return utcTicks;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(FloorDiv(since, TimeSpan::TicksPerDay), year, month, day);
    const bool leap = IsLeap(year);
    const int weekday = JanuaryFirstWeekday(year);
    // Both stretches of 200 years, 2040-2239 and 1680-1879, lie wholly inside the nanosecond
    // clock's range.
    const int first = since > 0 ? 2040 : 1680;
    for (int candidate = first; candidate < first + 200; ++candidate)
    {
        if (IsLeap(candidate) == leap && JanuaryFirstWeekday(candidate) == weekday)
        {
            // Moves by the whole days between the two January firsts, which keeps the day of the
            // year and the time of day.
            return utcTicks +
                   (DaysFromCivil(candidate, 1, 1) - DaysFromCivil(year, 1, 1)) * TimeSpan::TicksPerDay;
        }
    }
    return utcTicks;  // not reached: each of the 14 kinds of year comes up within the years searched
}

// A reading moved by a zone's offset stays a date the type holds: the first or last instant where
// the offset would take it before 0001-01-01 or past 9999-12-31 (which no text form could hold).
int64_t WithinRange(int64_t ticks)
{
    return std::clamp<int64_t>(ticks, 0, DateTime::MaxValue().Ticks());
}

TimeSpan Round(double value, int64_t unit)
{
    // Rounds to the nearest tick, halves away from zero, so a fraction such as 0.1 that binary
    // can't hold exactly doesn't lose a tick.
    return TimeSpan{static_cast<int64_t>(std::llround(value * static_cast<double>(unit)))};
}

// Pads with zeros after the sign, and the sign isn't counted in the width: -5 at width 2 gives
// "-05". Longer numbers are not cut.
void AppendDigits(std::string& out, int64_t value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0)
    {
        out += '-';
    }
    if (static_cast<int>(digits.size()) < width)
    {
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

// Reads exactly `count` digits at `pos`.
bool ReadDigits(std::string_view text, size_t& pos, int count, int& value)
{
    // `pos` moves only when all the digits were read. After a failure `value` may hold part of a
    // number and must not be used.
    if (pos + static_cast<size_t>(count) > text.size())
    {
        return false;
    }
    value = 0;
    for (int i = 0; i < count; ++i)
    {
        const char c = text[pos + static_cast<size_t>(i)];
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += static_cast<size_t>(count);
    return true;
}

}  // namespace

TimeSpan TimeSpan::FromMilliseconds(double ms)
{
    return Round(ms, TicksPerMillisecond);
}
TimeSpan TimeSpan::FromSeconds(double s)
{
    return Round(s, TicksPerSecond);
}
TimeSpan TimeSpan::FromMinutes(double m)
{
    return Round(m, TicksPerMinute);
}
TimeSpan TimeSpan::FromHours(double h)
{
    return Round(h, TicksPerHour);
}
TimeSpan TimeSpan::FromDays(double d)
{
    return Round(d, TicksPerDay);
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : _kind(kind)
{
    // The only check on the fields. Impossible dates such as 30 February throw instead of rolling
    // over into the next month.
    if (!ValidDate(year, month, day, hour, minute, second) || millisecond < 0 || millisecond > 999)
    {
        throw std::out_of_range("Invalid date or time.");
    }
    _ticks = TicksOf(year, month, day, hour, minute, second) + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point utc)
{
    return FromTicks(
        UnixEpoch().Ticks() + std::chrono::duration_cast<TickDuration>(utc.time_since_epoch()).count(),
        DateTimeKind::Utc);
}

std::chrono::system_clock::time_point DateTime::ToTimePoint() const
{
    // Past the clock's range its first or last instant, where the conversion would overflow.
    const int64_t ticks = ToUniversalTime().Ticks() - UnixEpoch().Ticks();
    if (ticks > kClockTicks)
    {
        return std::chrono::system_clock::time_point::max();
    }
    if (ticks < -kClockTicks)
    {
        return std::chrono::system_clock::time_point::min();
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(TickDuration(ticks)));
}

DateTime DateTime::UtcNow()
{
    return FromTimePoint(Time::UtcNow());
}

DateTime DateTime::Now()
{
    return UtcNow().ToLocalTime();
}

DateTime DateTime::FromUnixTimeSeconds(int64_t seconds)
{
    return FromTicks(UnixEpoch().Ticks() + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixTimeMilliseconds(int64_t milliseconds)
{
    return FromTicks(UnixEpoch().Ticks() + milliseconds * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

int64_t DateTime::ToUnixTimeSeconds() const
{
    // Floored, so half a second before 1970 is second -1 rather than 0.
    return FloorDiv(ToUniversalTime().Ticks() - UnixEpoch().Ticks(), TimeSpan::TicksPerSecond);
}

int64_t DateTime::ToUnixTimeMilliseconds() const
{
    return FloorDiv(ToUniversalTime().Ticks() - UnixEpoch().Ticks(), TimeSpan::TicksPerMillisecond);
}

int DateTime::Year() const
{
    int y, m, d;
    // The division drops the time of day; the subtraction turns days since 0001-01-01 into the
    // days since 1970 that CivilFromDays expects.
    CivilFromDays(_ticks / TimeSpan::TicksPerDay - kDaysTo1970, y, m, d);
    return y;
}

int DateTime::Month() const
{
    int y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay - kDaysTo1970, y, m, d);
    return m;
}

int DateTime::Day() const
{
    int y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay - kDaysTo1970, y, m, d);
    return d;
}

int DateTime::DayOfWeek() const
{
    // Sunday is 0. Day 0, 0001-01-01, was a Monday, hence the 1 added.
    return static_cast<int>((_ticks / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::ToUniversalTime() const
{
    // Any kind other than Utc is read as local time here, whereas ToLocalTime reads any kind other
    // than Local as UTC.
    if (_kind == DateTimeKind::Utc)
    {
        return *this;
    }
    // Find the offset that applies to this local reading: try the offset at the reading taken as UTC,
    // then correct once (enough around daylight-saving changes).
    const DateTime guess = FromTicks(_ticks, DateTimeKind::Utc);
    TimeSpan offset = LocalUtcOffset(guess);
    const DateTime first = FromTicks(_ticks - offset.ticks, DateTimeKind::Utc);
    // Example: a zone goes from +1 to +2 hours at 01:00 UTC. For the local reading 01:30 the guess
    // 01:30 UTC gives +2, so `first` is 23:30 the day before. The offset there is +1, and the
    // result is the correct 00:30 UTC.
    offset = LocalUtcOffset(first);
    return FromTicks(WithinRange(_ticks - offset.ticks), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    if (_kind == DateTimeKind::Local)
    {
        return *this;
    }
    return FromTicks(WithinRange(_ticks + LocalUtcOffset(FromTicks(_ticks, DateTimeKind::Utc)).ticks),
                     DateTimeKind::Local);
}

std::string DateTime::ToIsoString() const
{
    // Seven fraction digits write every tick, so the text loses no precision.
    std::string out = Format("yyyy-MM-dd'T'HH:mm:ss.fffffff");
    if (_kind == DateTimeKind::Utc)
    {
        out += 'Z';
    }
    else if (_kind == DateTimeKind::Local)
    {
        const int64_t minutes = LocalUtcOffset(ToUniversalTime()).ticks / TimeSpan::TicksPerMinute;
        // The sign is written on its own because dividing would lose it: -30 minutes has an hour
        // part of 0 and must read "-00:30".
        out += minutes < 0 ? '-' : '+';
        const int64_t m = minutes < 0 ? -minutes : minutes;
        AppendDigits(out, m / 60, 2);
        out += ':';
        AppendDigits(out, m % 60, 2);
    }
    return out;
}

// Reads the pattern as runs of one repeated character. A run counts as a field only at its exact
// length, so "yyyy" is the year while "yy" is copied as it stands, like any other text.
std::string DateTime::Format(std::string_view pattern) const
{
    int y, mo, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay - kDaysTo1970, y, mo, d);
    std::string out;
    size_t i = 0;
    while (i < pattern.size())
    {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
        {
            ++run;
        }
        if (c == '\'')
        {
            const size_t close = pattern.find('\'', i + 1);
            // A quote that is never closed takes in the rest of the pattern.
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
            continue;
        }
        if (c == 'y' && run == 4)
        {
            AppendDigits(out, y, 4);
        }
        else if (c == 'M' && run == 2)
        {
            AppendDigits(out, mo, 2);
        }
        else if (c == 'd' && run == 2)
        {
            AppendDigits(out, d, 2);
        }
        else if (c == 'H' && run == 2)
        {
            AppendDigits(out, Hour(), 2);
        }
        else if (c == 'm' && run == 2)
        {
            AppendDigits(out, Minute(), 2);
        }
        else if (c == 's' && run == 2)
        {
            AppendDigits(out, Second(), 2);
        }
        else if (c == 'f' && run <= 7)
        {
            // The fraction of a second has seven digits, and dropping the last ones truncates, so
            // it never rounds up into the next second. With "fff", 1234567 becomes "123", and
            // 12345 becomes 1, padded to "001".
            int64_t fraction = _ticks % TimeSpan::TicksPerSecond;
            for (size_t k = run; k < 7; ++k)
            {
                fraction /= 10;
            }
            AppendDigits(out, fraction, static_cast<int>(run));
        }
        else
        {
            out.append(pattern.substr(i, run));
        }
        i += run;
    }
    return out;
}

// Reads from left to right with `pos` as the cursor. The time, seconds, fraction and offset are
// optional, each allowed only after the part before it. Field ranges, apart from the offset's, are
// left to the check at the end.
std::optional<DateTimeOffset> DateTimeOffset::ParseIso(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    {
        text.remove_suffix(1);
    }
    size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int64_t fractionTicks = 0;
    // Each bounds test stands before the read of text[pos++], and short-circuiting makes it guard
    // that read. Keep the order.
    if (!ReadDigits(text, pos, 4, y) || pos >= text.size() || text[pos++] != '-' ||
        !ReadDigits(text, pos, 2, mo) || pos >= text.size() || text[pos++] != '-' ||
        !ReadDigits(text, pos, 2, d))
    {
        return std::nullopt;
    }
    DateTimeOffset result;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't' || text[pos] == ' '))
    {
        ++pos;
        if (!ReadDigits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' ||
            !ReadDigits(text, pos, 2, mi))
        {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':')
        {
            ++pos;
            if (!ReadDigits(text, pos, 2, s))
            {
                return std::nullopt;
            }
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ','))
            {
                ++pos;
                int digits = 0;
                int64_t scale = TimeSpan::TicksPerSecond;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                {
                    // Digits past the seventh are read but dropped, being finer than a tick. For
                    // ".25" the scale falls to 1000000 and then 100000, adding 2000000 + 500000 =
                    // 2500000 ticks.
                    if (digits < 7)
                    {
                        scale /= 10;
                        fractionTicks += (text[pos] - '0') * scale;
                    }
                    ++digits;
                    ++pos;
                }
                if (digits == 0)
                {
                    return std::nullopt;
                }
            }
        }
        if (pos < text.size())
        {
            // Any other character is left unread, and the test that `pos` reached the end then
            // rejects the text.
            const char z = text[pos];
            if (z == 'Z' || z == 'z')
            {
                ++pos;
                result.hasOffset = true;
            }
            else if (z == '+' || z == '-')
            {
                ++pos;
                int oh = 0, om = 0;
                if (!ReadDigits(text, pos, 2, oh))
                {
                    return std::nullopt;
                }
                // "hh", "hhmm" or "hh:mm": a ':' must be followed by the minutes.
                bool colon = false;
                if (pos < text.size() && text[pos] == ':')
                {
                    ++pos;
                    colon = true;
                }
                // "+05" stops here with no minutes, "+0530" and "+05:30" read 30, and "+05:" fails
                // because the colon demands digits.
                if ((colon || pos < text.size()) && !ReadDigits(text, pos, 2, om))
                {
                    return std::nullopt;
                }
                if (oh > 14 || om > 59)
                {
                    return std::nullopt;
                }
                result.hasOffset = true;
                // The sign applies to hours and minutes together: "-05:30" gives -330.
                result.offsetMinutes = (z == '-' ? -1 : 1) * (oh * 60 + om);
            }
        }
    }
    if (pos != text.size() || !ValidDate(y, mo, d, h, mi, s))
    {
        return std::nullopt;
    }
    // Holds the reading as written; the offset is kept beside it and not applied here.
    result.dateTime = DateTime::FromTicks(TicksOf(y, mo, d, h, mi, s) + fractionTicks);
    return result;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text)
{
    auto parsed = DateTimeOffset::ParseIso(text);
    if (!parsed)
    {
        return std::nullopt;
    }
    if (!parsed->hasOffset)
    {
        return parsed->dateTime;
    }
    const DateTime utc = parsed->UtcDateTime();
    // Applying the offset can push a valid reading out of range: 0001-01-01T00:00+01:00 falls an
    // hour before the first instant. Such text is refused, not clamped as in ToUniversalTime.
    if (utc.Ticks() < 0 || utc > MaxValue())
    {
        return std::nullopt;
    }
    return utc;
}

// `utc` must be a UTC reading, since its ticks are used without looking at its kind.
TimeSpan LocalUtcOffset(DateTime utc)
{
    // A date the clock's instants don't reach takes the offset of the same date in a year of the
    // same calendar that they do.
    const int64_t ticks = IntoClockRange(utc.Ticks(), DateTime::UnixEpoch().Ticks());
    const auto point = DateTime::FromTicks(ticks, DateTimeKind::Utc).ToTimePoint();
    return TimeSpan{Time::ClockSource().LocalOffsetMinutes(point) * TimeSpan::TicksPerMinute};
}

// Gives the abbreviation in force at the moment of the call, so it can change with daylight
// saving. It reads the system's time directly, not Time's clock source.
std::string LocalTimeZoneName()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would share one buffer between
    // threads.
    if (localtime_r(&t, &local) == nullptr || local.tm_zone == nullptr)
    {
        return "UTC";
    }
    return local.tm_zone;
}

}  // namespace Engine
