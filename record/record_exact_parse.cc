// The fast path of parse_record: a record exactly as this program writes it.
#include <cstring>
#include <string_view>
#include <vector>

#include "record/record_cursor.h"
#include "record/record_layout.h"
#include "record/record_reader.h"

namespace {

// The record as this program writes it, from the grammar: each piece that is
// not a fixed text, with the fixed text before it.
struct exact_step {
  std::string_view before;
  piece_kind kind;
  int item;
};

// The answers one digit each, as nearly every record has them: the record
// from the text before the first answer to the text before the step after
// the last, one text with a hole for each answer, read in one comparison.
struct exact_answers {
  std::size_t first_step = 0;  // the first answer's step
  std::size_t next_step = 0;   // the step after the last answer, its text read here
  std::string text;            // with '0' in every hole
  std::vector<std::size_t> holes;
  std::vector<int> items;  // the item of each hole
};

struct exact_form {
  std::vector<exact_step> steps;
  std::string_view last_text;  // after the last step
  exact_answers answers;
};

exact_answers answers_of(const std::vector<exact_step>& steps) {
  exact_answers answers;
  std::size_t i = 0;
  while (i < steps.size() && steps[i].kind != piece_kind::answer) ++i;
  answers.first_step = i;
  for (; i < steps.size() && steps[i].kind == piece_kind::answer; ++i) {
    answers.text.append(steps[i].before);
    answers.holes.push_back(answers.text.size());
    answers.items.push_back(steps[i].item);
    answers.text.push_back('0');
  }
  answers.next_step = i;
  if (i < steps.size()) answers.text.append(steps[i].before);
  return answers;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the answers at `at` as `form` has them, one digit each, into
// `answers`: false when the bytes differ from it anywhere but in a digit.
bool read_exact_answers(const exact_answers& form, const char* at, const char* end,
                        answer_list* answers) {
  const std::size_t size = form.text.size();
  if (static_cast<std::size_t>(end - at) < size || form.holes.empty()) return false;
  // The form with this record's digits in its holes, then one comparison.
  // The answers are taken as the holes are filled: a record that proves not
  // to be as written is read again by the general walk, which sets them all.
  thread_local std::string filled;
  if (filled.size() != size) filled = form.text;
  char* const holes = filled.data();
  // Held in locals: a digit written into `holes` might otherwise, for all the
  // compiler knows, change the form's vectors, and each be read again.
  const std::size_t* const places = form.holes.data();
  const int* const items = form.items.data();
  const std::size_t count = form.holes.size();
  for (std::size_t k = 0; k < count; ++k) {
    const char digit = at[places[k]];
    if (!is_digit(digit)) return false;
    holes[places[k]] = digit;
    (*answers)[static_cast<std::size_t>(items[k] - 1)] = digit - '0';
  }
  return std::memcmp(at, holes, size) == 0;
}

const exact_form& exact_record_form() {
  static const exact_form form = [] {
    exact_form built;
    std::string_view before;
    for (const record_piece& piece : record_grammar()) {
      if (piece.kind == piece_kind::text) {
        before = piece.text;
      } else {
        built.steps.push_back({before, piece.kind, piece.item});
        before = std::string_view();
      }
    }
    built.last_text = before;
    built.answers = answers_of(built.steps);
    return built;
  }();
  return form;
}

// The bytes of a record as the fast path reads them: each piece exactly as
// written, `at` moved past it; false, and `at` where it was, when it is not.
struct exact_bytes {
  const char* at;
  const char* end;

  bool text(std::string_view text) {
    if (text.empty()) return true;
    if (static_cast<std::size_t>(end - at) < text.size() ||
        std::memcmp(at, text.data(), text.size()) != 0) {
      return false;
    }
    at += text.size();
    return true;
  }

  // A number of at most nine digits cannot overflow, and a longer one is
  // left to the general walk.
  bool number(std::int32_t* out) {
    std::int32_t value = 0;
    const char* p = at;
    while (p != end && is_digit(*p) && p - at < 9) value = value * 10 + (*p++ - '0');
    if (p == at || p == end || is_digit(*p)) return false;
    *out = value;
    at = p;
    return true;
  }

  bool word(std::string* out) {
    const char* p = at;
    while (p != end && !ends_word(*p)) ++p;
    if (p == end) return false;
    out->assign(at, static_cast<std::size_t>(p - at));
    at = p;
    return true;
  }

  // The detail that `step` reads, into `record`.
  bool detail(const exact_step& step, stored_record* record) {
    assessment& fields = record->fields;
    switch (step.kind) {
      case piece_kind::text:  // never a step: every text stands before one
        return false;
      case piece_kind::first_name:
        return word(&fields.first_name);
      case piece_kind::last_name:
        return word(&fields.last_name);
      case piece_kind::todays_date:
        return word(&fields.todays_date);
      case piece_kind::answer:
        return number(&fields.answers[static_cast<std::size_t>(step.item - 1)]);
      case piece_kind::total:
        return number(&fields.total);
      case piece_kind::band_message:
        if (const stored_band_message* stored = exact_band_message(at, end)) {
          at += stored->message.size();
          record->band = stored->band;
          return true;
        }
        return false;
      case piece_kind::credit: {
        // The credit this program writes, or else any that an older one did.
        const char* const credit = at;
        if (text(closing_credit) && text(record_layout::record_credit_end)) return true;
        at = credit;
        record_cursor rest(at, end);
        if (rest.credit() != record_cursor::step::ok) return false;
        at += rest.consumed();
        return true;
      }
    }
    return false;
  }
};

}  // namespace

bool parse_exact_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  exact_bytes in{bytes.data(), bytes.data() + bytes.size()};
  const exact_form& form = exact_record_form();
  for (std::size_t i = 0; i < form.steps.size(); ++i) {
    if (i == form.answers.first_step &&
        read_exact_answers(form.answers, in.at, in.end, &record->fields.answers)) {
      in.at += form.answers.text.size();
      i = form.answers.next_step;
      if (i == form.steps.size()) break;
    } else if (!in.text(form.steps[i].before)) {
      return false;
    }
    if (!in.detail(form.steps[i], record)) return false;
  }
  if (!in.text(form.last_text)) return false;
  *size = static_cast<std::size_t>(in.at - bytes.data());
  return true;
}

parse_result parse_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  if (parse_exact_record(bytes, record, size)) return parse_result::record;
  return walk_record(bytes, record, size);
}
