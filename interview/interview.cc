#include "interview/interview.h"

#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>

#include "interview/scoring.h"
#include "record/record_file.h"

namespace {

constexpr std::string_view first_name_prompt = "Please enter the clients FIRST NAME \n";
constexpr std::string_view last_name_prompt = "Please Enter the clients LAST NAME \n";
constexpr std::string_view date_prompt = "Please enter TODAY'S DATE \n";
constexpr std::string_view greeting_before_name = "\n Hello   ";
constexpr std::string_view greeting_after_name =
    "   your are about to about to complte the K-10.\n Please answer the following questions by "
    "responding with numbers 1 - 5\n\n";
constexpr std::string_view answer_rejected = "\n Please answer with a number from 1 to 5\n";
// The limit is max_detail_size.
constexpr std::string_view detail_too_long = "\n Please enter one word of at most 200 characters\n";
constexpr std::string_view date_rejected =
    "\n Please enter the date as one word, such as 13/12/2026\n";
constexpr std::string_view thank_you = "\n\n\nThank you for completing the K10 (";
constexpr std::string_view credit_end = ")";
constexpr std::string_view input_ended =
    "the input ended before the assessment was complete; nothing was recorded";

enum class reply { accepted, rejected, ended };

using traits = std::char_traits<char>;

bool is_space(const std::ctype<char>& ctype, traits::int_type c) {
  return ctype.is(std::ctype_base::space, traits::to_char_type(c));
}

// Puts everything written so far on the screen if the next read would have to
// wait; replies typed ahead are read without a flush between them. Blanks and
// line ends already typed answer nothing, so a read would still wait after them.
void flush_before_wait(std::istream& in, std::ostream& out) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  while (buf->in_avail() > 0 && is_space(ctype, buf->sgetc())) buf->sbumpc();
  if (buf->in_avail() <= 0) out.flush();
}

// Skips the blanks and line ends before a reply: its first character, or the
// end of the input, which fails the stream as `>>` would.
traits::int_type start_of_reply(std::istream& in) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  traits::int_type c = buf->sgetc();
  while (c != traits::eof() && is_space(ctype, c)) c = buf->snextc();
  if (c == traits::eof()) in.setstate(std::ios::eofbit | std::ios::failbit);
  return c;
}

// Reads one whitespace-delimited word, as `>>` does, but holds no more of it
// than `max_size` bytes: a longer word is taken whole and reported as such.
reply read_word(std::istream& in, std::size_t max_size, std::string* word, bool* too_long) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  const traits::int_type eof = traits::eof();
  traits::int_type c = start_of_reply(in);
  if (c == eof) return reply::ended;
  word->clear();
  *too_long = false;
  for (; c != eof && !is_space(ctype, c); c = buf->snextc()) {
    if (word->size() < max_size) {
      word->push_back(traits::to_char_type(c));
    } else {
      *too_long = true;
    }
  }
  return reply::accepted;
}

// Drops the rest of the line a rejected reply stands on, so that replies typed
// ahead never slide onto the wrong prompt.
void drop_rest_of_line(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  traits::int_type c = buf->sgetc();
  while (c != traits::eof() && c != '\n') c = buf->snextc();
  if (c == '\n') buf->sbumpc();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Three groups of 1 to 4 digits, separated both times by the same one of
// "/", "-" or ".": 13/12/2026, 2026-12-13, 13.12.26.
bool is_date(std::string_view word) {
  std::size_t at = 0;
  char separator = '\0';
  for (int group = 0; group < 3; ++group) {
    const std::size_t start = at;
    while (at < word.size() && is_digit(word[at])) ++at;
    if (at == start || at - start > 4) return false;
    if (group == 2) break;
    if (at == word.size()) return false;
    const char c = word[at];
    if (c != '/' && c != '-' && c != '.') return false;
    if (group == 1 && c != separator) return false;
    separator = c;
    ++at;
  }
  return at == word.size();
}

enum class detail { name, date };

// Prompts for one detail until the reply is acceptable. False when the input
// ends first.
bool ask_detail(std::istream& in, std::ostream& out, std::string_view prompt, detail kind,
                std::string* word) {
  for (;;) {
    out << prompt;
    flush_before_wait(in, out);
    bool too_long = false;
    if (read_word(in, max_detail_size, word, &too_long) == reply::ended) return false;
    if (!too_long && (kind == detail::name || is_date(*word))) return true;
    word->clear();
    drop_rest_of_line(in);
    out << (too_long ? detail_too_long : date_rejected);
  }
}

// Reads one word as an answer. A rejected word takes the rest of its line with
// it, so answers typed ahead never slide onto the wrong item. Works on the
// buffer a character at a time: a huge word is never held in memory.
reply read_answer(std::istream& in, std::int32_t* answer) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  const traits::int_type eof = traits::eof();
  traits::int_type c = start_of_reply(in);
  if (c == eof) return reply::ended;

  bool first = true;
  bool negative = false;
  bool digits = false;
  bool well_formed = true;
  int value = 0;  // stops growing once past the scale, so it cannot overflow
  for (; c != eof && !is_space(ctype, c); c = buf->snextc(), first = false) {
    const char ch = traits::to_char_type(c);
    if (first && (ch == '+' || ch == '-')) {
      negative = ch == '-';
    } else if (ch >= '0' && ch <= '9') {
      digits = true;
      if (value <= 5) value = value * 10 + (ch - '0');
    } else {
      well_formed = false;
    }
  }
  if (well_formed && digits && !negative && value >= 1 && value <= 5) {
    *answer = value;
    return reply::accepted;
  }

  drop_rest_of_line(in);
  return reply::rejected;
}

}  // namespace

bool read_client_details(std::istream& in, std::ostream& out, assessment* client) {
  return ask_detail(in, out, first_name_prompt, detail::name, &client->first_name) &&
         ask_detail(in, out, last_name_prompt, detail::name, &client->last_name) &&
         ask_detail(in, out, date_prompt, detail::date, &client->todays_date);
}

bool ask_item(std::istream& in, std::ostream& out, const question_item& item,
              std::int32_t* answer) {
  for (;;) {
    out << item.console_question << item.console_legend;
    flush_before_wait(in, out);
    switch (read_answer(in, answer)) {
      case reply::accepted:
        return true;
      case reply::ended:
        return false;
      case reply::rejected:
        out << answer_rejected;
        break;
    }
  }
}

bool run_interview(std::istream& in, std::ostream& out, const std::string& record_path,
                   std::string* err) {
  // Before the first question: a record that cannot be saved must not cost the
  // client a whole interview.
  if (!check_record_file(record_path, err)) return false;
  assessment client;
  if (!read_client_details(in, out, &client)) {
    *err = input_ended;
    return false;
  }
  out << greeting_before_name << client.first_name << greeting_after_name;
  for (const question_item& item : item_catalogue) {
    if (!ask_item(in, out, item, &client.answers[item.number - 1])) {
      *err = input_ended;
      return false;
    }
  }
  client.total = total_score(client.answers);
  out << total_label << std::to_string(client.total) << band_message(classify_total(client.total));
  out << thank_you << closing_credit << credit_end;
  out.flush();
  // After all console output, so that nothing that happens to the file changes
  // what the console showed.
  return append_assessment_record(client, record_path, err);
}
