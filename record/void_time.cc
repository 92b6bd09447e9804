// The times that marks state: the local time with its offset from UTC, and
// the instant such a time names.
#include <ctime>

#include "record/void_file.h"

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // very end of a counted year: 2026-02-10 is worked out in 2025, 2026-03-01 in 2026.
  year -= month <= 2;
  // Division truncates towards zero, so a negative year is lowered by 399 first to round down.
  // January of year 0000 becomes year -1, which gives era -1 and year 399 of it.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Months run from March as 0 to February as 11, and (153 * m + 2) / 5 is the number of days
  // before month m: 0 for March, 31 for April, 61 for May.
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days. The 719468 taken off is the count from 0000-03-01 to
  // 1970-01-01, so that 1970-01-01 itself gives 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// Reads the parts as if they were UTC, whatever zone they came from; local_time_text relies on
// this to find an offset.
std::int64_t seconds_of(const std::tm& parts) {
  return days_from_civil(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                         static_cast<unsigned>(parts.tm_mday)) *
             86400 +
         parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

void append_two_digits(std::string* out, int value) {
  out->push_back(static_cast<char>('0' + value / 10 % 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

// "2026-12-14T18:30:05+01:00": the digits at each place, the rest exact.
bool shaped_as_time(std::string_view at) {
  // A '0' stands for any digit and the '+' for either sign; every other character must match
  // itself.
  constexpr std::string_view shape = "0000-00-00T00:00:00+00:00";
  if (at.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = at[i] >= '0' && at[i] <= '9';
    if (shape[i] == '0' ? !digit
                        : (shape[i] == '+' ? at[i] != '+' && at[i] != '-' : at[i] != shape[i])) {
      return false;
    }
  }
  return true;
}

// The farthest a time zone is from UTC, either way.
constexpr int max_offset_minutes = 14 * 60;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; instant_of tests the month before it calls
// this.
int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Takes only digits, which shaped_as_time has to confirm first.
int number_at(std::string_view text, std::size_t at, std::size_t size) {
  int value = 0;
  for (std::size_t i = at; i < at + size; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::string local_time_text(std::int64_t when) {
  const auto seconds = static_cast<std::time_t>(when);
  std::tm local{};
  std::tm utc{};
  if (const std::tm* parts = std::localtime(&seconds)) local = *parts;
  if (const std::tm* parts = std::gmtime(&seconds)) utc = *parts;
  // Both times are of the same instant, so their difference is the zone's offset: 18:30:05 local
  // against 17:30:05 UTC gives 3600. Whole days are counted too, so it holds when the two dates
  // differ.
  const std::int64_t offset_seconds = seconds_of(local) - seconds_of(utc);
  std::int64_t offset = offset_seconds / 60;
  // A zone set to an offset no place has, or to one of seconds, states its
  // time in UTC: a mark's time is always one its reader takes.
  if (offset_seconds % 60 != 0 || offset > max_offset_minutes || offset < -max_offset_minutes) {
    // The time and the offset change together, so the text still names the same instant.
    local = utc;
    offset = 0;
  }
  std::string text = std::to_string(local.tm_year + 1900) + "-";
  append_two_digits(&text, local.tm_mon + 1);
  text.push_back('-');
  append_two_digits(&text, local.tm_mday);
  text.push_back('T');
  append_two_digits(&text, local.tm_hour);
  text.push_back(':');
  append_two_digits(&text, local.tm_min);
  text.push_back(':');
  append_two_digits(&text, local.tm_sec);
  // The sign is written before the offset is made positive, since the remainder of a negative
  // number would not give digits: -90 becomes "-01:30".
  text.push_back(offset < 0 ? '-' : '+');
  if (offset < 0) offset = -offset;
  append_two_digits(&text, static_cast<int>(offset / 60));
  text.push_back(':');
  append_two_digits(&text, static_cast<int>(offset % 60));
  return text;
}

std::optional<std::int64_t> instant_of(std::string_view at) {
  if (!shaped_as_time(at)) return std::nullopt;
  const int month = number_at(at, 5, 2);
  const int day = number_at(at, 8, 2);
  const int hour = number_at(at, 11, 2);
  const int minute = number_at(at, 14, 2);
  const int second = number_at(at, 17, 2);
  const int year = number_at(at, 0, 4);
  const int offset_minute = number_at(at, 23, 2);
  const int offset = number_at(at, 20, 2) * 60 + offset_minute;
  // Second 60 is let through for a leap second and counts as second 0 of the next minute. An
  // offset of 14:00 passes and 14:01 does not, the same limit that local_time_text keeps.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60 || offset_minute > 59 || offset > max_offset_minutes) {
    return std::nullopt;
  }
  const std::int64_t local =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second;
  // A zone ahead of UTC reaches a clock time earlier, so its offset is taken off: 18:30:05+01:00
  // is 17:30:05 UTC.
  return at[19] == '+' ? local - offset * 60 : local + offset * 60;
}
