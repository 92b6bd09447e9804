// The console dialogue of one assessment, on any pair of streams.
#ifndef K10_INTERVIEW_INTERVIEW_H_
#define K10_INTERVIEW_INTERVIEW_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "interview/console_input.h"
#include "questionnaire/assessment.h"
#include "questionnaire/calendar.h"
#include "questionnaire/item_catalogue.h"

// Replies are words, several to a line if need be; a line that holds more
// words than the assessment still needs is refused whole and the prompt at
// which it began is asked again. A refused reply takes the rest of its line.

// Asks for first name, last name and date, one word each of at most
// max_detail_size characters: the names visible UTF-8, stored in
// normalisation form C; the date three groups of digits that name a day, such
// as 13/12/2026, and no later than the day after `today` (the computer's date
// when none is given) in one reading at least. A rejected reply is asked
// again. False when the input ends first.
bool read_client_details(std::istream& in, std::ostream& out, assessment* client,
                         std::optional<calendar_day> today = std::nullopt);

// Asks for the client's first and last name as an assessment does, each
// checked and stored as there. `at_terminal`: each takes a line of its own.
// False when the input ends first.
bool ask_client_names(std::istream& in, std::ostream& out, bool at_terminal,
                      std::string* first_name, std::string* last_name);
// The same, from `lines`, which go on to give the replies after the names.
bool ask_client_names(console_lines& lines, std::ostream& out, bool at_terminal,
                      std::string* first_name, std::string* last_name);

// Asks one item until the reply is a whole number from 1 to 5 and stores it in
// `answer`. False when the input ends first.
bool ask_item(std::istream& in, std::ostream& out, const question_item& item, std::int32_t* answer);

// The record file that an assessment at the console appends to: k10.txt in
// the working directory.
std::string console_record_path();

// One whole assessment: the dialogue on `in` and `out`, the record appended to
// the file at `record_path`, then the total and the thank-you line. Nothing is
// asked when that file cannot be opened for appending, and nothing is recorded
// when the input ends early. `at_terminal`: the replies are typed at a
// terminal, where a detail takes a line of its own. `today`: the day the date
// may be at most one day after, the computer's date when none is given.
// `tell`: takes a line while the save waits for another program. On failure,
// sets `err` to a one-line reason and returns false; when the failure is that
// the wait was ended from outside (interrupted()), nothing more is shown.
[[nodiscard]] bool run_interview(std::istream& in, std::ostream& out,
                                 const std::string& record_path, std::string* err,
                                 bool at_terminal = false,
                                 std::optional<calendar_day> today = std::nullopt,
                                 const std::function<void(const std::string&)>& tell = nullptr);

#endif  // K10_INTERVIEW_INTERVIEW_H_
