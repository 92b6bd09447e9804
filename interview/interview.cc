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

// Prompts, then reads one whitespace-delimited word.
bool ask_word(std::istream& in, std::ostream& out, std::string_view prompt, std::string* word) {
  out << prompt;
  flush_before_wait(in, out);
  return static_cast<bool>(in >> *word);
}

// Reads one word as an answer. A rejected word takes the rest of its line with
// it, so answers typed ahead never slide onto the wrong item. Works on the
// buffer a character at a time: a huge word is never held in memory.
reply read_answer(std::istream& in, std::int32_t* answer) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  const traits::int_type eof = traits::eof();

  traits::int_type c = buf->sgetc();
  while (c != eof && is_space(ctype, c)) c = buf->snextc();
  if (c == eof) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return reply::ended;
  }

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

  while (c != eof && c != '\n') c = buf->snextc();
  if (c == '\n') buf->sbumpc();
  return reply::rejected;
}

}  // namespace

bool read_client_details(std::istream& in, std::ostream& out, assessment* client) {
  return ask_word(in, out, first_name_prompt, &client->first_name) &&
         ask_word(in, out, last_name_prompt, &client->last_name) &&
         ask_word(in, out, date_prompt, &client->todays_date);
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
