#include "interview/interview.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interview/console_input.h"
#include "platform/system_io.h"
#include "questionnaire/calendar.h"
#include "questionnaire/decimal.h"
#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view first_name_prompt = "Please enter the clients FIRST NAME \n";
constexpr std::string_view last_name_prompt = "Please Enter the clients LAST NAME \n";
constexpr std::string_view date_prompt = "Please enter TODAY'S DATE \n";
constexpr std::string_view greeting_before_name = "\n Hello   ";
constexpr std::string_view greeting_after_name =
    "   your are about to about to complte the K-10.\n Please answer the following questions by "
    "responding with numbers 1 - 5\n\n";
constexpr std::string_view answer_rejected = "\n Please answer with a number from 1 to 5\n";
// The limit is max_detail_size, counted in characters.
constexpr std::string_view detail_too_long = "\n Please enter one word of at most 200 characters\n";
constexpr std::string_view date_in_future =
    "\n That date is later than today; please enter today's date\n";
constexpr std::string_view date_rejected =
    "\n Please enter the date as one word, such as 13/12/2026\n";
constexpr std::string_view name_rejected =
    "\n Please enter the name without spaces, control or invisible characters\n";
constexpr std::string_view line_too_full_before = "\n That line holds ";
constexpr std::string_view line_too_full_middle = " replies, but only ";
constexpr std::string_view line_too_full_after = " are still needed; please type it again\n";
constexpr std::string_view console_thank_you = "\n\n\nThank you for completing the K10 (";
constexpr std::string_view console_credit_end = ")";
constexpr std::string_view input_ended =
    "the input ended before the assessment was complete; nothing was recorded";

// The longest word kept: room for a name of max_detail_size characters typed
// decomposed, each letter with several combining marks, which composes to at
// most four bytes a character.
constexpr std::size_t max_word_size = 16 * max_detail_size;

struct word {
  std::string text;       // at most max_word_size bytes of it
  bool too_long = false;  // when there was more
};

enum class reply {
  accepted,
  ended,
  several_words,  // a line of several words for a detail, at a terminal
  too_many,       // a line of more words than the assessment still needs
};

// Replies come a line at a time: a line is read whole before its first word
// is used, so that a line holding more replies than are still needed can be
// refused as a whole. Only the words that could be used are kept, each cut to
// max_word_size, so a huge line costs no memory.
class reply_source {
 public:
  reply_source(console_lines& lines, bool at_terminal) : lines_(lines), at_terminal_(at_terminal) {}

  // The next reply. `needed`: the replies the assessment still needs, this one
  // included. `detail`: a detail prompt, which at a terminal takes one word a
  // line. `too_many` and `several_words` give the line's words in `count`.
  reply next(std::size_t needed, bool detail, word* reply_word, std::size_t* count) {
    if (next_ < line_.size()) {
      *reply_word = std::move(line_[next_++]);
      return reply::accepted;
    }
    for (;;) {
      drop_rest_of_line();
      *count = 0;
      if (!read_line(needed, count)) return reply::ended;
      if (*count == 0) continue;
      const bool several = detail && at_terminal_ && *count > 1;
      if (several || *count > needed) {
        drop_rest_of_line();
        return several ? reply::several_words : reply::too_many;
      }
      *reply_word = std::move(line_[next_++]);
      return reply::accepted;
    }
  }

  // A refused reply takes the rest of its line with it, so that replies typed
  // ahead never slide onto the wrong prompt.
  void drop_rest_of_line() {
    line_.clear();
    next_ = 0;
  }

 private:
  // Reads one line, keeping at most `keep` + 1 of its words, and counts them.
  // False at the end of the input when no word was read.
  bool read_line(std::size_t keep, std::size_t* count) {
    bool in_word = false;
    for (;;) {
      char ch = 0;
      const console_lines::piece got = lines_.next(&ch);
      if (got == console_lines::piece::input_end) return *count > 0;
      if (got == console_lines::piece::line_end) return true;
      if (is_blank(ch)) {
        in_word = false;
        continue;
      }
      if (!in_word) {
        in_word = true;
        ++*count;
        if (*count <= keep + 1) line_.emplace_back();
      }
      if (*count > keep + 1) continue;
      word& w = line_.back();
      if (w.text.size() < max_word_size) {
        w.text.push_back(ch);
      } else {
        w.too_long = true;
      }
    }
  }

  console_lines& lines_;
  bool at_terminal_;
  std::vector<word> line_;  // the words of the line at hand
  std::size_t next_ = 0;    // the next of them to use
};

enum class detail { name, date };

// Replies the assessment needs from the detail or the item at hand on.
constexpr std::size_t needed_from_detail(int index) { return 3 - index + item_count; }
constexpr std::size_t needed_from_item(int number) { return item_count - number + 1; }

// The next reply for the prompt just written. A line refused whole is said
// to be so, for the prompt to be asked again.
reply take_reply(reply_source& replies, std::ostream& out, std::size_t needed, bool detail,
                 word* reply_word) {
  std::size_t count = 0;
  const reply outcome = replies.next(needed, detail, reply_word, &count);
  if (outcome == reply::several_words) {
    out << detail_too_long;
  } else if (outcome == reply::too_many) {
    out << line_too_full_before << count << line_too_full_middle << needed << line_too_full_after;
  }
  return outcome;
}

// Prompts for one detail until the reply is acceptable. False when the input
// ends first.
bool ask_detail(reply_source& replies, std::ostream& out, std::string_view prompt, detail kind,
                int index, const calendar_day& latest_day, std::string* value) {
  const std::size_t needed = needed_from_detail(index);
  for (;;) {
    out << prompt;
    word reply_word;
    const reply outcome = take_reply(replies, out, needed, true, &reply_word);
    if (outcome == reply::ended) return false;
    if (outcome != reply::accepted) continue;
    std::string_view refusal;
    std::string normalised;
    // A name counts as it will be stored: composed.
    if (reply_word.too_long) {
      refusal = detail_too_long;
    } else if (kind == detail::date) {
      if (character_count(reply_word.text) > max_detail_size) {
        refusal = detail_too_long;
      } else if (!is_date(reply_word.text)) {
        refusal = date_rejected;
      } else if (!can_be_on_or_before(reply_word.text, latest_day)) {
        refusal = date_in_future;
      }
    } else if (!to_nfc(reply_word.text, &normalised)) {
      refusal =
          character_count(reply_word.text) > max_detail_size ? detail_too_long : name_rejected;
    } else if (character_count(normalised) > max_detail_size) {
      refusal = detail_too_long;
    } else if (!is_visible_name(normalised)) {
      refusal = name_rejected;
    }
    if (refusal.empty()) {
      *value = kind == detail::name ? std::move(normalised) : std::move(reply_word.text);
      return true;
    }
    replies.drop_rest_of_line();
    out << refusal;
  }
}

// An answer: a whole number from 1 to 5, with an optional "+".
bool read_answer(const word& reply_word, std::int32_t* answer) {
  if (reply_word.too_long) return false;
  const int32_read number = read_int32(reply_word.text, true);
  if (number.size != reply_word.text.size() || !number.fits) return false;
  if (number.value < 1 || number.value > 5) return false;
  *answer = number.value;
  return true;
}

bool ask_item(reply_source& replies, std::ostream& out, const question_item& item,
              std::int32_t* answer) {
  const std::size_t needed = needed_from_item(item.number);
  for (;;) {
    out << item.console_question << item.console_legend;
    word reply_word;
    const reply outcome = take_reply(replies, out, needed, false, &reply_word);
    if (outcome == reply::ended) return false;
    if (outcome != reply::accepted) continue;
    if (read_answer(reply_word, answer)) return true;
    replies.drop_rest_of_line();
    out << answer_rejected;
  }
}

// The latest date the interview takes.
calendar_day latest_date(std::optional<calendar_day> today) {
  if (!today) {
    calendar_day now;
    local_date(&now.year, &now.month, &now.day);
    today = now;
  }
  return latest_assessment_day(*today);
}

bool read_details(reply_source& replies, std::ostream& out, assessment* client,
                  std::optional<calendar_day> today) {
  const calendar_day latest = latest_date(today);
  return ask_detail(replies, out, first_name_prompt, detail::name, 0, latest,
                    &client->first_name) &&
         ask_detail(replies, out, last_name_prompt, detail::name, 1, latest, &client->last_name) &&
         ask_detail(replies, out, date_prompt, detail::date, 2, latest, &client->todays_date);
}

}  // namespace

bool read_client_details(std::istream& in, std::ostream& out, assessment* client,
                         std::optional<calendar_day> today) {
  console_lines lines(in, out);
  reply_source replies(lines, false);
  return read_details(replies, out, client, today);
}

bool ask_client_names(std::istream& in, std::ostream& out, bool at_terminal,
                      std::string* first_name, std::string* last_name) {
  console_lines lines(in, out);
  return ask_client_names(lines, out, at_terminal, first_name, last_name);
}

bool ask_client_names(console_lines& lines, std::ostream& out, bool at_terminal,
                      std::string* first_name, std::string* last_name) {
  reply_source replies(lines, at_terminal);
  // Whatever the day: no date is asked.
  const calendar_day any_day;
  return ask_detail(replies, out, first_name_prompt, detail::name, 0, any_day, first_name) &&
         ask_detail(replies, out, last_name_prompt, detail::name, 1, any_day, last_name);
}

bool ask_item(std::istream& in, std::ostream& out, const question_item& item,
              std::int32_t* answer) {
  console_lines lines(in, out);
  reply_source replies(lines, false);
  return ask_item(replies, out, item, answer);
}

std::string console_record_path() { return std::string(record_file_name); }

bool run_interview(std::istream& in, std::ostream& out, const std::string& record_path,
                   std::string* err, bool at_terminal, std::optional<calendar_day> today,
                   const std::function<void(const std::string&)>& tell) {
  // Before the first question: a record that cannot be saved must not cost the
  // client a whole interview.
  if (!check_record_file(record_path, err)) return false;
  console_lines lines(in, out);
  reply_source replies(lines, at_terminal);
  assessment client;
  if (!read_details(replies, out, &client, today)) {
    *err = input_ended;
    return false;
  }
  out << greeting_before_name << client.first_name << greeting_after_name;
  for (const question_item& item : item_catalogue) {
    if (!ask_item(replies, out, item, &client.answers[item.number - 1])) {
      *err = input_ended;
      return false;
    }
  }
  client.total = total_score(client.answers);
  // Saved before the total is shown: a screen or a pipe that takes nothing
  // more can then hold up only what is shown, never the record.
  const bool saved = append_assessment_record(client, record_path, err, tell);
  // A run stopped while it waited shows nothing more: it ends.
  if (!saved && interrupted()) return false;
  out << total_label << std::to_string(client.total) << band_message(classify_total(client.total));
  out << console_thank_you << closing_credit << console_credit_end;
  out.flush();
  return saved;
}
