#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine
{

// A duration in 100 ns ticks.
struct TimeSpan
{
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    int64_t ticks = 0;

    static constexpr TimeSpan FromTicks(int64_t t) { return TimeSpan{t}; }
    static TimeSpan FromMilliseconds(double ms);
    static TimeSpan FromSeconds(double s);
    static TimeSpan FromMinutes(double m);
    static TimeSpan FromHours(double h);
    static TimeSpan FromDays(double d);

    // Parts: Days() whole days, Hours() 0-23, Minutes() 0-59, Seconds() 0-59, Milliseconds() 0-999
    // (negative for negative spans).
    int64_t Days() const { return ticks / TicksPerDay; }
    int Hours() const { return static_cast<int>((ticks / TicksPerHour) % 24); }
    int Minutes() const { return static_cast<int>((ticks / TicksPerMinute) % 60); }
    int Seconds() const { return static_cast<int>((ticks / TicksPerSecond) % 60); }
    int Milliseconds() const { return static_cast<int>((ticks / TicksPerMillisecond) % 1000); }

    double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }

    friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.ticks + b.ticks}; }
    friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.ticks - b.ticks}; }
    friend constexpr TimeSpan operator-(TimeSpan a) { return {-a.ticks}; }
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;
};

enum class DateTimeKind
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// A calendar date and time of day in 100 ns ticks since 0001-01-01T00:00:00 (proleptic Gregorian).
// The kind says whether the reading is UTC, local time or unspecified; comparisons use ticks only.
class DateTime
{
public:
    constexpr DateTime() = default;
    // Throws std::out_of_range for an invalid date or time.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
    {
        DateTime d;
        d._ticks = ticks;
        d._kind = kind;
        return d;
    }
    static constexpr DateTime MinValue() { return FromTicks(0); }
    static constexpr DateTime MaxValue() { return FromTicks(3155378975999999999); }
    // 1970-01-01T00:00:00Z.
    static constexpr DateTime UnixEpoch() { return FromTicks(621355968000000000, DateTimeKind::Utc); }

    // Now, from the engine's clock source (Engine::Time::ClockSource(); tests install a virtual clock).
    static DateTime UtcNow();
    static DateTime Now();
    static DateTime FromTimePoint(std::chrono::system_clock::time_point utc);
    // Of the UTC reading; the clock's first or last instant for a date outside its range (1677 to 2262).
    std::chrono::system_clock::time_point ToTimePoint() const;

    static DateTime FromUnixTimeSeconds(int64_t seconds);
    static DateTime FromUnixTimeMilliseconds(int64_t milliseconds);
    // Whole seconds since the Unix epoch (rounded toward negative infinity), of the UTC reading.
    int64_t ToUnixTimeSeconds() const;
    int64_t ToUnixTimeMilliseconds() const;

    int64_t Ticks() const { return _ticks; }
    DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((_ticks / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((_ticks / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((_ticks / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((_ticks / TimeSpan::TicksPerMillisecond) % 1000); }
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    DateTime Date() const { return FromTicks(_ticks - _ticks % TimeSpan::TicksPerDay, _kind); }
    TimeSpan TimeOfDay() const { return TimeSpan{_ticks % TimeSpan::TicksPerDay}; }

    // ToUniversalTime takes an unspecified reading as local time, ToLocalTime takes it as UTC. A
    // reading the offset would move before MinValue or past MaxValue gives MinValue or MaxValue.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    DateTime Add(TimeSpan span) const { return FromTicks(_ticks + span.ticks, _kind); }
    DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }

    // The round-trip "o" form: "2024-03-05T07:08:09.1234567Z" for UTC, "...+02:00" for local time,
    // no suffix for unspecified.
    std::string ToIsoString() const;
    // Custom format: yyyy, MM, dd, HH, mm, ss and f..fffffff (fractions) are replaced, text in single
    // quotes is copied, anything else is copied as it is ("yyyy-MM-dd_HH-mm-ss", "HH-mm-ss-fff").
    std::string Format(std::string_view pattern) const;

    // Parses ISO 8601: "yyyy-MM-dd", optionally followed by 'T' (or a space) and "HH:mm[:ss[.fraction]]"
    // and an optional "Z" or "+HH:mm" / "-HH:mm" / "+HHmm" / "+HH". With a zone the result is the UTC
    // reading (kind Utc); without, the reading as written (kind Unspecified).
    static std::optional<DateTime> ParseIso(std::string_view text);

    friend bool operator==(DateTime a, DateTime b) { return a._ticks == b._ticks; }
    friend auto operator<=>(DateTime a, DateTime b) { return a._ticks <=> b._ticks; }
    friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan{a._ticks - b._ticks}; }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend DateTime operator-(DateTime a, TimeSpan b) { return a.Add(-b); }

private:
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

// A date-time as written with its UTC offset.
struct DateTimeOffset
{
    DateTime dateTime;       // the reading as written (kind Unspecified)
    int offsetMinutes = 0;   // east of UTC
    bool hasOffset = false;  // false when the text named no zone

    DateTime UtcDateTime() const
    {
        return DateTime::FromTicks(dateTime.Ticks() - offsetMinutes * TimeSpan::TicksPerMinute,
                                   DateTimeKind::Utc);
    }
    static std::optional<DateTimeOffset> ParseIso(std::string_view text);
};

// The local time zone's offset from UTC at the given UTC instant (from the engine's clock source; a
// date outside the clock's range takes the offset of the same date in a year of the same calendar
// inside it), and the zone's abbreviation.
TimeSpan LocalUtcOffset(DateTime utc);
std::string LocalTimeZoneName();

}  // namespace Engine
