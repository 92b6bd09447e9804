// A client's voided assessments as a history shows them: apart from the
// others, each with when, who and why it was voided (with client ids, only
// that it was voided, and the day).
#ifndef K10_REPORT_VIEWS_VOIDED_H_
#define K10_REPORT_VIEWS_VOIDED_H_

#include <string>

#include "report/views/rows.h"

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
