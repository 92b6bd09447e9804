// The dialogue of k10 void at a terminal.
#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "interview/interview.h"
#include "interview/void_command.h"
#include "questionnaire/decimal.h"
#include "questionnaire/scoring.h"
#include "text/printable.h"

namespace {

constexpr std::string_view list_heading = "\nAssessments of ";
// Both questions stop after "1 to " because ask_which adds the size of the list.
constexpr std::string_view which_void =
    "\nWhich assessment was entered in error? Type its number, 1 to ";
constexpr std::string_view which_withdraw =
    "\nWhich assessment's void is to be withdrawn? Type its number, 1 to ";
constexpr std::string_view not_listed = " Please type the number of an assessment in the list\n";
constexpr std::string_view already_voided =
    " That assessment is voided already; please choose another\n";
constexpr std::string_view not_voided = " That assessment is not voided; please choose another\n";
constexpr std::string_view why_prompt = "\nWhy? Type one line:\n";
constexpr std::string_view confirm_prompt = "Save this mark? Type yes or no:\n";
constexpr std::string_view yes_or_no = " Please type yes or no\n";
// One message serves wherever the input ends, from the names to the confirmation, as nothing is
// saved before the last reply.
constexpr std::string_view input_ended =
    "the input ended before the mark was saved; nothing was saved";

// The longest line kept; a longer one is refused, as no reply is that long.
constexpr std::size_t max_line_size = 4096;

// Blanks inside the text stay: " why " has its first letter at 1 and its last at 3, which gives
// the 3 characters "why". Text of blanks alone gives an empty string, so the second search always
// finds a character.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void show_list(std::ostream& out, const void_request& request,
               const std::vector<void_candidate>& found) {
  // `found` must not be empty, which void_dialogue checks first. The heading takes the name as the
  // record holds it, so a client typed as "ann" and "LEE" is shown as "Ann Lee".
  const stored_record& first = found.front().record;
  // All of it read from files, some of them perhaps edited by hand: shown as
  // a terminal can show it, escapes and all.
  out << list_heading << printable(first.fields.first_name + ' ' + first.fields.last_name) << " in "
      << printable(request.record_path) << ", by date:\n";
  for (std::size_t i = 0; i < found.size(); ++i) {
    const stored_record& record = found[i].record;
    // Numbers start at 1 on the screen; ask_which takes the 1 off again.
    out << "  " << i + 1 << ". " << printable(record.fields.todays_date) << "  total "
        << record.fields.total << "  " << band_name(record.band);
    if (has_twin(found, i)) out << "  (" << told_apart(record) << ')';
    if (const auto& mark = found[i].voided) {
      out << "  (voided " << printable(mark->at) << " by " << printable(mark->by) << ": "
          << printable(mark->reason) << ')';
    }
    out << '\n';
  }
}

// The number of the assessment chosen, from 0; false when the input ends.
bool ask_which(console_lines& lines, std::ostream& out, void_action action,
               const std::vector<void_candidate>& found, std::size_t* which) {
  const bool voiding = action == void_action::void_record;
  for (;;) {
    out << (voiding ? which_void : which_withdraw) << found.size() << ":\n";
    std::string line;
    bool too_long = false;
    if (!lines.read_line(&line, max_line_size, &too_long)) return false;
    const std::string reply = trimmed(line);
    const int32_read number = read_int32(reply);
    // The number must fill the whole reply, so "2x" is refused. Zero has to be stopped here, since
    // taking 1 from it below would wrap to an index far past the list.
    if (too_long || reply.empty() || number.size != reply.size() || !number.fits ||
        number.value < 1 || static_cast<std::size_t>(number.value) > found.size()) {
      out << not_listed;
      continue;
    }
    *which = static_cast<std::size_t>(number.value) - 1;
    // A void needs an assessment without one, and a withdrawal needs one that is voided, so the
    // choice is wrong when both sides are equal. `which` is already set by then and counts only
    // when the function returns true.
    if (found[*which].voided.has_value() == voiding) {
      out << (voiding ? already_voided : not_voided);
      continue;
    }
    return true;
  }
}

// The reason is trimmed before it is checked, so a line of blanks is treated as empty and asked
// for again.
bool ask_reason(console_lines& lines, std::ostream& out, std::string* reason) {
  for (;;) {
    out << why_prompt;
    std::string line;
    bool too_long = false;
    if (!lines.read_line(&line, max_line_size, &too_long)) return false;
    *reason = trimmed(line);
    // A line past max_line_size is reported with the limit for a reason, the one that the person
    // typing has to keep to.
    const std::string problem =
        too_long ? "the reason is longer than " + std::to_string(max_reason_size) + " characters"
                 : reason_problem(*reason);
    if (problem.empty()) return true;
    out << ' ' << problem << "; please type it again\n";
  }
}

// Only "yes" and "no" in small letters are taken; "y" or "Yes" is asked again. A "no" returns true
// with `confirmed` false, which keeps it apart from the end of the input.
bool ask_confirmation(console_lines& lines, std::ostream& out, bool* confirmed) {
  for (;;) {
    out << confirm_prompt;
    std::string line;
    bool too_long = false;
    if (!lines.read_line(&line, max_line_size, &too_long)) return false;
    const std::string reply = trimmed(line);
    if (reply == "yes" || reply == "no") {
      *confirmed = reply == "yes";
      return true;
    }
    out << yes_or_no;
  }
}

// Each step that fails returns before save_void_mark, the one call here that saves a mark. Errors
// are built from names and paths as they are, and run_void_dialogue masks them.
bool void_dialogue(std::istream& in, std::ostream& out, const void_request& request,
                   bool at_terminal, std::string* err,
                   const std::function<void(const std::string&)>& tell) {
  if (!check_voids_file(request.record_path, err)) return false;
  std::string first_name;
  std::string last_name;
  // Every question reads through this one object, so piped replies are taken in turn.
  console_lines lines(in, out);
  if (!ask_client_names(lines, out, at_terminal, &first_name, &last_name)) {
    *err = input_ended;
    return false;
  }
  std::vector<void_candidate> found;
  if (!find_assessments(request.record_path, first_name, last_name, &found, err, request.dates)) {
    return false;
  }
  if (found.empty()) {
    *err = request.record_path + " holds no assessment of " + first_name + " " + last_name;
    return false;
  }
  const bool voiding = request.action == void_action::void_record;
  // At least one assessment must be open to the action; otherwise ask_which would refuse every
  // number until the input ended. Withdrawing from two assessments that are not voided stops here.
  if (std::none_of(found.begin(), found.end(), [voiding](const void_candidate& candidate) {
        return candidate.voided.has_value() != voiding;
      })) {
    *err = (voiding ? "every assessment of " : "no assessment of ") + first_name + " " + last_name +
           " in " + request.record_path + (voiding ? " is voided already" : " is voided");
    return false;
  }
  show_list(out, request, found);
  std::size_t which = 0;
  std::string reason;
  bool confirmed = false;
  // The reason is asked for only once a number is accepted, and an end of input at either question
  // is reported alike.
  if (!ask_which(lines, out, request.action, found, &which) || !ask_reason(lines, out, &reason)) {
    *err = input_ended;
    return false;
  }
  // The reason is masked only for the screen; save_void_mark is given it as typed, without the
  // blanks around it.
  out << '\n'
      << (voiding ? "To be marked as entered in error: " : "To have its void withdrawn: ")
      << described(found[which].record) << "\nBecause: " << printable(reason) << '\n';
  if (!ask_confirmation(lines, out, &confirmed)) {
    *err = input_ended;
    return false;
  }
  // Declining also returns false, with an error of its own, so true means that a mark was saved.
  if (!confirmed) {
    *err = "nothing was marked";
    return false;
  }
  return save_void_mark(request.record_path, request.action, found[which].record, reason, out, err,
                        tell);
}

}  // namespace

bool run_void_dialogue(std::istream& in, std::ostream& out, const void_request& request,
                       bool at_terminal, std::string* err,
                       const std::function<void(const std::string&)>& tell) {
  // Masking here, at the single way out, covers errors made above as well as those from reading
  // and saving, whatever names or paths they quote.
  if (void_dialogue(in, out, request, at_terminal, err, tell)) return true;
  *err = printable(*err);
  return false;
}
