/*
 * Turns a date text into a checked calendar day and tells what the text shows of its day and month
 * order. split_date cuts the text into three groups of digits, day_of gives them their places as
 * year, month and day, and checked lets through only real days from 1900 to 2099. Where the order
 * is not known, day_of is tried in both readings and the results are compared. No state is kept
 * between calls, and a text that names no day gives an empty or false result.
 */
#include "questionnaire/calendar.h"

#include "questionnaire/decimal.h"

namespace {

// 1900 divides by 100 but not by 400, so it has no 29 February; 2000 has one.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool is_day(int year, int month, int day) {
  static constexpr int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table below. The year range also refuses the -1
  // that year_of gives for three digits.
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  const int last = days_in_month[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
  return day <= last;
}

// A group of a date: one to four digits.
int number(std::string_view digits) { return read_int32(digits).value; }

// A year as typed: four digits from 1900 to 2099, or one or two digits for
// 2000 and after; three digits name no year. -1 when it is none.
int year_of(std::string_view digits) {
  if (digits.size() == 3) return -1;
  const int value = number(digits);
  // The length decides, not the value: "26" becomes 2026, while "0026" stays 26 and is later
  // refused by is_day.
  return digits.size() <= 2 ? 2000 + value : value;
}

// The three groups of digits of a date, or false when it has another shape.
bool split_date(std::string_view text, std::string_view groups[3]) {
  std::size_t at = 0;
  char separator = '\0';
  for (int group = 0; group < 3; ++group) {
    const std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    // Four digits at most keep a group far inside 32 bits, so number can take the value without
    // looking at `fits`.
    if (at == start || at - start > 4) return false;
    groups[group] = text.substr(start, at - start);
    if (group == 2) break;
    if (at == text.size()) return false;
    const char c = text[at];
    if (c != '/' && c != '-' && c != '.') return false;
    // The first separator has nothing to match yet; the second must repeat it, so 01/10-2026 is
    // refused.
    if (group == 1 && c != separator) return false;
    separator = c;
    ++at;
  }
  // Text left over after the third group, even a blank, makes it no date.
  return at == text.size();
}

bool is_year_first(const std::string_view groups[3]) { return groups[0].size() == 4; }

// Day and month groups of at most two digits, as a date that does not start
// with its year has them.
bool has_short_day_and_month(const std::string_view groups[3]) {
  return groups[0].size() <= 2 && groups[1].size() <= 2;
}

std::optional<calendar_day> checked(int year, int month, int day) {
  if (!is_day(year, month, day)) return std::nullopt;
  return calendar_day{year, month, day};
}

}  // namespace

std::string calendar_day::iso() const {
  std::string text(iso_day_size, '\0');
  write_iso(text.data());
  return text;
}

// Writes exactly `iso_day_size` characters and no terminating zero.
char* calendar_day::write_iso(char* out) const {
  // Written digit by digit: a report may write one for every record.
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  *out++ = digit(year / 1000);
  *out++ = digit(year / 100);
  *out++ = digit(year / 10);
  *out++ = digit(year);
  *out++ = '-';
  *out++ = digit(month / 10);
  *out++ = digit(month);
  *out++ = '-';
  *out++ = digit(day / 10);
  *out++ = digit(day);
  return out;
}

bool is_date(std::string_view text) {
  std::string_view groups[3];
  if (!split_date(text, groups)) return false;
  if (is_year_first(groups)) return day_of(text, std::nullopt).has_value();
  return day_of(text, date_order::day_first) || day_of(text, date_order::month_first);
}

std::optional<calendar_day> day_given(std::string_view text, std::optional<date_order> order) {
  if (const std::optional<calendar_day> day = day_of(text, order)) return day;
  // A given order is binding: 13/12/2026 read month first names no day and is not tried the other
  // way.
  if (order) return std::nullopt;
  const std::optional<calendar_day> day_first = day_of(text, date_order::day_first);
  const std::optional<calendar_day> month_first = day_of(text, date_order::month_first);
  // 05/01/2026 could be 5 January or 1 May, so it names none; 05/05/2026 is the same day both ways
  // and passes.
  if (day_first && month_first && !(*day_first == *month_first)) return std::nullopt;
  return day_first ? day_first : month_first;
}

calendar_day day_after(const calendar_day& day) {
  // For 28 February 2026 the 29th is no day, so the next line gives 1 March. The year must lie in
  // 1900 to 2099, as is_day refuses others.
  if (is_day(day.year, day.month, day.day + 1)) return {day.year, day.month, day.day + 1};
  if (day.month < 12) return {day.year, day.month + 1, 1};
  return {day.year + 1, 1, 1};
}

bool can_be_on_or_before(std::string_view text, const calendar_day& last) {
  for (const date_order order : {date_order::day_first, date_order::month_first}) {
    const std::optional<calendar_day> day = day_of(text, order);
    if (day && day->serial() <= last.serial()) return true;
  }
  return false;
}

calendar_day latest_assessment_day(const calendar_day& today) { return day_after(today); }

order_evidence evidence_of(std::string_view text, const std::optional<calendar_day>& latest) {
  order_evidence evidence;
  std::string_view groups[3];
  if (!split_date(text, groups) || is_year_first(groups) || !has_short_day_and_month(groups)) {
    return evidence;
  }
  // Only a day in exactly one reading tells the order; a date that is no day
  // at all tells nothing.
  const std::optional<calendar_day> day_first = day_of(text, date_order::day_first);
  const std::optional<calendar_day> month_first = day_of(text, date_order::month_first);
  // Set before `latest` is applied: a date whose readings are both yet to come still needs an
  // order.
  evidence.needs_order = day_first || month_first;
  const auto possible = [&latest](const std::optional<calendar_day>& day) {
    return day && !(latest && *latest < *day);
  };
  const bool as_day_first = possible(day_first);
  const bool as_month_first = possible(month_first);
  // When both readings are possible, or neither is, both flags stay false.
  evidence.day_first = as_day_first && !as_month_first;
  evidence.month_first = as_month_first && !as_day_first;
  return evidence;
}

bool looks_like_date(std::string_view text) {
  std::string_view groups[3];
  return split_date(text, groups);
}

std::optional<calendar_day> day_of(std::string_view text, std::optional<date_order> order) {
  std::string_view groups[3];
  if (!split_date(text, groups)) return std::nullopt;
  if (is_year_first(groups)) {
    if (groups[1].size() > 2 || groups[2].size() > 2) return std::nullopt;
    return checked(number(groups[0]), number(groups[1]), number(groups[2]));
  }
  // From here the year comes last, so without an order the first two groups cannot be told apart.
  if (!order || !has_short_day_and_month(groups)) return std::nullopt;
  const int year = year_of(groups[2]);
  const int first = number(groups[0]);
  const int second = number(groups[1]);
  return *order == date_order::day_first ? checked(year, second, first)
                                         : checked(year, first, second);
}
