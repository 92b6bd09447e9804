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

struct exact_form {
  std::vector<exact_step> steps;
  std::string_view last_text;  // after the last step
};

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
    return built;
  }();
  return form;
}

}  // namespace

bool parse_exact_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const auto exact = [&at, end](std::string_view text) {
    if (text.empty()) return true;
    if (static_cast<std::size_t>(end - at) < text.size() ||
        std::memcmp(at, text.data(), text.size()) != 0) {
      return false;
    }
    at += text.size();
    return true;
  };
  // A number of at most nine digits cannot overflow, and a longer one is
  // left to the general walk.
  const auto number = [&at, end](std::int32_t* out) {
    std::int32_t value = 0;
    const char* p = at;
    while (p != end && *p >= '0' && *p <= '9' && p - at < 9) value = value * 10 + (*p++ - '0');
    if (p == at || p == end || (*p >= '0' && *p <= '9')) return false;
    *out = value;
    at = p;
    return true;
  };
  const auto word = [&at, end](std::string* out) {
    const char* p = at;
    while (p != end && !ends_word(*p)) ++p;
    if (p == end) return false;
    out->assign(at, static_cast<std::size_t>(p - at));
    at = p;
    return true;
  };
  assessment& fields = record->fields;
  const exact_form& form = exact_record_form();
  for (const exact_step& step : form.steps) {
    if (!exact(step.before)) return false;
    bool read = false;
    switch (step.kind) {
      case piece_kind::text:  // never a step: every text stands before one
        break;
      case piece_kind::first_name:
        read = word(&fields.first_name);
        break;
      case piece_kind::last_name:
        read = word(&fields.last_name);
        break;
      case piece_kind::todays_date:
        read = word(&fields.todays_date);
        break;
      case piece_kind::answer:
        read = number(&fields.answers[static_cast<std::size_t>(step.item - 1)]);
        break;
      case piece_kind::total:
        read = number(&fields.total);
        break;
      case piece_kind::band_message:
        if (const stored_band_message* stored = exact_band_message(at, end)) {
          at += stored->message.size();
          record->band = stored->band;
          read = true;
        }
        break;
      case piece_kind::credit: {
        record_cursor rest(at, end);
        read = rest.credit() == record_cursor::step::ok;
        at += rest.consumed();
        break;
      }
    }
    if (!read) return false;
  }
  if (!exact(form.last_text)) return false;
  *size = static_cast<std::size_t>(at - bytes.data());
  return true;
}

parse_result parse_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  if (parse_exact_record(bytes, record, size)) return parse_result::record;
  return walk_record(bytes, record, size);
}
