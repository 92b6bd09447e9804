// A client's voided assessments as a history shows them: apart from the
// others, each with when, who and why it was voided (with client ids, only
// that it was voided, and the day).
#ifndef K10_REPORT_VIEWS_VOIDED_H_
#define K10_REPORT_VIEWS_VOIDED_H_

#include <array>
#include <string>
#include <string_view>

#include "report/views/rows.h"

// The words of a void, the one place every report takes them from: for each
// part of a mark, the column CSV and JSON carry it in, and the words a
// sentence puts before it ("voided 2026-12-14 18:30 +01:00 by anna: why").
struct void_words {
  std::string_view code;
  std::string_view sentence;
};
constexpr std::array<void_words, 3> void_table{{
    {"voided_at", "voided"},
    {"voided_by", "by"},
    {"voided_reason", ":"},
}};
inline constexpr const void_words& void_at_words = void_table[0];
inline constexpr const void_words& void_by_words = void_table[1];
inline constexpr const void_words& void_reason_words = void_table[2];

// The heading over a client's voided assessments.
constexpr std::string_view voided_heading = "Voided as entered in error";

// Lines of text; empty when no assessment is voided.
std::string voided_text(const client_history& history, bool hidden);
// A section of a page, each assessment struck through; empty when none is voided.
std::string voided_html(const client_history& history, bool hidden);

// The time of a mark as a report shows it: to the minute, with its offset
// ("2026-12-14 18:30 +01:00"), or, with `hidden`, its date alone.
std::string shown_void_time(const void_mark& mark, bool hidden);

// What a mark says of itself: "voided 2026-12-14 18:30 +01:00 by anna: why",
// or with `hidden` "voided 2026-12-14"; shown as it is stored, for the
// caller to make safe.
std::string void_note(const void_mark& mark, bool hidden);

#endif  // K10_REPORT_VIEWS_VOIDED_H_
