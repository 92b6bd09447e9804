// The date of an assessment: what the interview accepts, and the calendar day
// a stored date names.
#ifndef K10_QUESTIONNAIRE_CALENDAR_H_
#define K10_QUESTIONNAIRE_CALENDAR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The length of a day written as YYYY-MM-DD.
constexpr std::size_t iso_day_size = 10;

struct calendar_day {
  int year = 0;
  int month = 0;
  int day = 0;

  // Days since 1 January 1970, for spacing days on a time line: Howard
  // Hinnant's days_from_civil, here so that a sort by day inlines it.
  long serial() const {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return static_cast<long>(era) * 146097 + day_of_era - 719468;
  }
  // YYYY-MM-DD.
  std::string iso() const;
  // The same into `out`, which has room for `iso_day_size` characters: the end.
  char* write_iso(char* out) const;

  friend bool operator<(const calendar_day& a, const calendar_day& b) {
    return a.serial() < b.serial();
  }
  friend bool operator==(const calendar_day& a, const calendar_day& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
  }
};

// How the day and the month of a date that does not start with the year are
// ordered: 13/12/2026 is day first, 12/13/2026 month first.
enum class date_order { day_first, month_first };

// A date as the interview takes it: three groups of 1 to 4 digits, separated
// both times by the same one of "/", "-" or ".", that name a day from 1900
// to 2099 in at least one reading. Year first when the first group has four
// digits (2026-12-13); otherwise day first or month first, and a year of one
// or two digits is 2000 plus it (13.12.26).
bool is_date(std::string_view text);

// The day that a date given on the command line names: year first as
// YYYY-MM-DD, in `order` when one is given, or else in the one reading that
// names a day (both, when they name the same one). None when it names no day
// or could name two.
std::optional<calendar_day> day_given(std::string_view text, std::optional<date_order> order);

// The day after `day`.
calendar_day day_after(const calendar_day& day);

// True when `text` names a day no later than `last` in at least one of its
// readings: a date of the past, typed in either order, is never refused as
// one of the future.
bool can_be_on_or_before(std::string_view text, const calendar_day& last);

// The latest day an assessment made on `today` can be dated: tomorrow, so
// that a clinic a time zone ahead of the computer's clock can still enter its
// own today. The interview takes no later date.
calendar_day latest_assessment_day(const calendar_day& today);

// What a date shows of its order: a date that is a day when read one way and
// no day when read the other shows that way (13/12/2026 day first, 12/13/2026
// month first). A reading later than `latest`, when it is given, is no
// reading: no assessment made by then can be dated so (03/01/2027 on 3
// January 2027 is day first, as 1 March is yet to come). Year-first dates,
// dates that are no day at all and text show nothing.
struct order_evidence {
  bool day_first = false;
  bool month_first = false;
  bool needs_order = false;  // a day in some reading, and not year first
};
order_evidence evidence_of(std::string_view text,
                           const std::optional<calendar_day>& latest = std::nullopt);

// True for three groups of digits apart, as a date is written, whether or not
// they name a day.
bool looks_like_date(std::string_view text);

// The calendar day that `text` names: year first when its first group has
// four digits, otherwise read in `order`; none when it names no day in that
// reading, or no order is known and it needs one.
std::optional<calendar_day> day_of(std::string_view text, std::optional<date_order> order);

#endif  // K10_QUESTIONNAIRE_CALENDAR_H_
