#include "record/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "questionnaire/decimal.h"
#include "record/record_layout.h"
#include "text/utf8.h"

namespace {

// Reads go in blocks of this size once the file proves larger than a few records.
constexpr std::size_t block_size = std::size_t{1} << 17;
constexpr std::size_t first_block_size = std::size_t{1} << 12;

// Ctrl-Z, which Windows' copy leaves after the last byte of a file it joins;
// k10 may append records after it.
constexpr char end_of_file_mark = '\x1a';

// The blanks of a run in the layout's fixed texts, which an editor may widen,
// narrow or turn from tabs into spaces.
bool is_layout_blank(char c) { return c == ' ' || c == '\t'; }

// The band message that the bytes from `at` start with, byte for byte; none
// when they start with no message.
const stored_band_message* exact_band_message(const char* at, const char* end) {
  const auto left = static_cast<std::size_t>(end - at);
  for (const stored_band_message& stored : stored_band_messages()) {
    const std::string_view message = stored.message;
    if (left >= message.size() && std::memcmp(at, message.data(), message.size()) == 0) {
      return &stored;
    }
  }
  return nullptr;
}

// Walks a record's bytes. Every line end of the layout may be stored as LF or
// as CR LF, as text files are on the program's first platform.
class cursor {
 public:
  enum class step { ok, mismatch, short_of_data };

  cursor(const char* begin, const char* end) : start_(begin), at_(begin), end_(end) {}

  std::size_t consumed() const { return static_cast<std::size_t>(at_ - start_); }

  // A fixed text of the layout. Besides exact bytes (the fast path), accepts
  // what editors make of a saved file: every line end as LF or CR LF, and any
  // run of blanks and tabs, even none, where the layout has such a run.
  step expect(std::string_view text) {
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    if (left >= text.size() && std::memcmp(at_, text.data(), text.size()) == 0) {
      at_ += text.size();
      return step::ok;
    }
    const char* p = at_;
    for (std::size_t i = 0; i < text.size();) {
      if (is_layout_blank(text[i])) {
        while (i < text.size() && is_layout_blank(text[i])) ++i;
        while (p != end_ && is_layout_blank(*p)) ++p;
        if (p == end_) return step::short_of_data;
        continue;
      }
      if (p == end_) return step::short_of_data;
      if (text[i] == '\n' && *p == '\r') {
        if (++p == end_) return step::short_of_data;
      }
      if (*p != text[i]) return step::mismatch;
      ++p;
      ++i;
    }
    at_ = p;
    return step::ok;
  }

  // A detail: a run of non-blank bytes, possibly empty, that the layout's
  // next text follows. When an editor has turned the blanks around an empty
  // detail into one run, that next text stands where the detail would; a
  // name that merely looks like it (LASTNAME:x) is still a name, since the
  // layout's text follows it.
  step word(std::string* out, std::string_view text_after, bool* text_after_read) {
    *text_after_read = false;
    const char* p = at_;
    while (p != end_ && !ends_word(*p)) ++p;
    if (p == end_) return step::short_of_data;
    if (!text_after.empty() && p != at_) {
      cursor after_word(p, end_);
      const step follows = after_word.expect(text_after);
      if (follows == step::short_of_data) return follows;
      if (follows == step::ok) {
        // The usual case: the word, then the text after it, both read here.
        assign(out, p);
        at_ = after_word.at_;
        *text_after_read = true;
        return step::ok;
      }
      while (!text_after.empty() && is_layout_blank(text_after.front())) {
        text_after.remove_prefix(1);
      }
      cursor here(at_, end_);
      const step empty = here.expect(text_after);
      if (empty == step::short_of_data) return empty;
      if (empty == step::ok) {
        out->clear();
        return step::ok;
      }
    }
    assign(out, p);
    at_ = p;
    return step::ok;
  }

  // A decimal integer in the 32-bit range, with an optional minus sign.
  step integer(std::int32_t* out) {
    const int32_read number =
        read_int32(std::string_view(at_, static_cast<std::size_t>(end_ - at_)));
    // Past 32 bits, no digit to come can mend it.
    if (number.digits > 0 && !number.fits) return step::mismatch;
    if (number.size == static_cast<std::size_t>(end_ - at_)) return step::short_of_data;
    if (!number.fits) return step::mismatch;
    *out = number.value;
    at_ += number.size;
    return step::ok;
  }

  // The one-line credit and the ")" that closes the record.
  step credit() {
    const auto left = static_cast<std::size_t>(end_ - at_);
    const auto* line_feed = static_cast<const char*>(std::memchr(at_, '\n', left));
    const char* line_end = line_feed != nullptr ? line_feed : end_;
    const auto* close =
        static_cast<const char*>(std::memchr(at_, ')', static_cast<std::size_t>(line_end - at_)));
    const char* text_end = close != nullptr ? close : line_end;
    if (std::memchr(at_, '\r', static_cast<std::size_t>(text_end - at_)) != nullptr) {
      return step::mismatch;
    }
    if (close == nullptr) return line_feed != nullptr ? step::mismatch : step::short_of_data;
    at_ = close + 1;
    return step::ok;
  }

  // One of the band messages that any version has written.
  step band(score_band* out) {
    // Exact bytes first: the messages differ early, so a mismatch costs little.
    if (const stored_band_message* stored = exact_band_message(at_, end_)) {
      at_ += stored->message.size();
      *out = stored->band;
      return step::ok;
    }
    bool short_of_data = false;
    for (const stored_band_message& stored : stored_band_messages()) {
      const char* saved = at_;
      switch (expect(stored.message)) {
        case step::ok:
          *out = stored.band;
          return step::ok;
        case step::short_of_data:
          short_of_data = true;
          break;
        case step::mismatch:
          break;
      }
      at_ = saved;
    }
    return short_of_data ? step::short_of_data : step::mismatch;
  }

 private:
  // The bytes from here to `end` into `out`, reusing its memory.
  void assign(std::string* out, const char* end) const {
    const auto size = static_cast<std::size_t>(end - at_);
    out->resize(size);
    if (size > 0) std::memcpy(out->data(), at_, size);
  }

  const char* start_;
  const char* at_;
  const char* end_;
};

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

// A record exactly as written, read without the choices the general walk
// makes at every piece: every fixed text byte for byte, every number plain
// digits. Nearly every record of a file is such a record, and reading it this
// way takes a fraction of the time. False when anything differs or the bytes
// end, and the general walk decides; whatever this reads, the walk reads the
// same way.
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
        cursor rest(at, end);
        read = rest.credit() == cursor::step::ok;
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

}  // namespace

std::string record_problem(const stored_record& record) {
  const assessment& fields = record.fields;
  const std::int32_t sum = total_score(fields.answers);
  if (sum != fields.total) {
    return "the total " + std::to_string(fields.total) + " is not the sum of its answers, " +
           std::to_string(sum);
  }
  const bool older_cut_off = fields.total == 20 && record.band == score_band::well;
  if (record.band != classify_total(fields.total) && !older_cut_off) {
    return "the band does not match the total " + std::to_string(fields.total);
  }
  return std::string();
}

record_reader::record_reader(std::FILE* file, std::size_t max_record_size)
    : file_(file),
      max_record_size_(max_record_size),
      buffer_(std::min(first_block_size, std::max<std::size_t>(max_record_size, 1))) {}

parse_result parse_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  if (parse_exact_record(bytes, record, size)) return parse_result::record;
  return walk_record(bytes, record, size);
}

parse_result walk_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  using step = cursor::step;
  cursor in(bytes.data(), bytes.data() + bytes.size());
  assessment& fields = record->fields;

  const std::vector<record_piece>& grammar = record_grammar();
  step s = step::ok;
  for (std::size_t i = 0; i < grammar.size() && s == step::ok; ++i) {
    const record_piece& piece = grammar[i];
    // Every detail is followed by a fixed text, which its word may read too.
    std::string_view text_after;
    if (i + 1 < grammar.size()) text_after = grammar[i + 1].text;
    bool text_after_read = false;
    switch (piece.kind) {
      case piece_kind::text:
        s = in.expect(piece.text);
        break;
      case piece_kind::first_name:
        s = in.word(&fields.first_name, text_after, &text_after_read);
        break;
      case piece_kind::last_name:
        s = in.word(&fields.last_name, text_after, &text_after_read);
        break;
      case piece_kind::todays_date:
        s = in.word(&fields.todays_date, text_after, &text_after_read);
        break;
      case piece_kind::answer:
        s = in.integer(&fields.answers[static_cast<std::size_t>(piece.item - 1)]);
        break;
      case piece_kind::total:
        s = in.integer(&fields.total);
        break;
      case piece_kind::band_message:
        s = in.band(&record->band);
        break;
      case piece_kind::credit:
        s = in.credit();
        break;
    }
    if (text_after_read) ++i;
  }

  switch (s) {
    case step::ok:
      *size = in.consumed();
      return parse_result::record;
    case step::short_of_data:
      return parse_result::needs_more;
    case step::mismatch:
      break;
  }
  return parse_result::damaged;
}

bool record_reader::fill() {
  if (at_end_ || error_ != 0) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), data(), unread());
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size() || buffer_.size() < block_size) {
    if (end_ == buffer_.size() && buffer_.size() >= max_record_size_) return false;
    buffer_.resize(std::min(buffer_.size() * 2, std::max(max_record_size_, end_ + 1)));
  }
  errno = 0;
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(file_)) {
      error_ = errno != 0 ? errno : EIO;
    } else {
      at_end_ = true;
    }
    return false;
  }
  return true;
}

void record_reader::consume(std::size_t count) {
  begin_ += count;
  offset_ += count;
}

void record_reader::skip_blanks() {
  for (;;) {
    while (unread() > 0) {
      if (ends_word(*data()) || *data() == end_of_file_mark) {
        consume(1);
        continue;
      }
      // A byte-order mark where two files were joined (cat a.txt b.txt), the
      // second saved with one in front.
      if (*data() != utf8_byte_order_mark.front()) break;
      while (unread() < utf8_byte_order_mark.size() && fill()) {
      }
      if (std::string_view(data(), unread()).substr(0, utf8_byte_order_mark.size()) !=
          utf8_byte_order_mark) {
        break;
      }
      consume(utf8_byte_order_mark.size());
    }
    if (unread() > 0 || !fill()) break;
  }
}

parse_result record_reader::parse_at_front(stored_record* record) {
  bool waited = false;
  parse_result result = parse_result::needs_more;
  for (;;) {
    std::size_t size = 0;
    result = parse_record(std::string_view(data(), unread()), record, &size);
    if (result == parse_result::record) {
      consume(size);
      break;
    }
    if (result == parse_result::damaged) break;
    if (fill()) continue;
    // Cut short at the end of the file: another run may be appending it. Once
    // it lets go of the lock, the record is whole or still cut short for good.
    if (waited || !at_end_ || !take_shared_lock(file_)) break;
    waited = true;
    at_end_ = false;
    // A seek to where the stream stands forgets the end of the file on every
    // platform; clearerr alone leaves it set in some C libraries.
    if (std::fseek(file_, 0, SEEK_CUR) != 0) std::clearerr(file_);
  }
  if (waited) end_shared_lock(file_);
  return result == parse_result::record ? result : parse_result::damaged;
}

void record_reader::skip_to_next_start() {
  const std::string_view start = record_layout::first_name_label;
  consume(1);
  for (;;) {
    const std::string_view unread_text(data(), unread());
    const std::size_t found = unread_text.find(start);
    if (found != std::string_view::npos) {
      consume(found);
      return;
    }
    // Keep a tail that may hold the beginning of a record start.
    consume(unread() >= start.size() ? unread() - (start.size() - 1) : 0);
    if (!fill()) {
      consume(unread());
      return;
    }
  }
}

read_result record_reader::next(stored_record* record, std::string* err) {
  if (has_pending_) {
    has_pending_ = false;
    std::swap(*record, pending_);
    return read_result::record;
  }

  if (at_start_) {
    at_start_ = false;
    while (unread() < utf8_byte_order_mark.size() && fill()) {
    }
    const std::string_view head(data(), unread());
    // A file saved as UTF-16 holds no record this reader could see.
    if (head.substr(0, 2) == "\xff\xfe" || head.substr(0, 2) == "\xfe\xff") {
      return read_result::utf16;
    }
    // Some editors put a byte-order mark before the first record.
    if (head.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) {
      consume(utf8_byte_order_mark.size());
    }
  }

  // Blank space between records is left by hand edits, a Ctrl-Z by a copy,
  // and a byte-order mark by joining files; none is a record.
  skip_blanks();
  if (unread() == 0) {
    if (error_ == 0) return read_result::end;
    *err = system_reason(error_);
    return read_result::failed;
  }

  const std::uint64_t offset = offset_;
  if (parse_at_front(record) == parse_result::record) {
    record->number = ++count_;
    record->offset = offset;
    record->size = offset_ - offset;
    return read_result::record;
  }

  // Damage runs on until the next record that reads, however many record
  // starts it holds, and is reported once.
  for (;;) {
    skip_to_next_start();
    if (unread() == 0) break;
    const std::uint64_t candidate = offset_;
    if (parse_at_front(&pending_) == parse_result::record) {
      pending_.number = ++count_;
      pending_.offset = candidate;
      pending_.size = offset_ - candidate;
      has_pending_ = true;
      record->offset = offset;
      record->size = candidate - offset;
      return read_result::damaged;
    }
  }
  record->offset = offset;
  record->size = offset_ - offset;
  return read_result::damaged;
}

namespace {

// The date label without the blanks around it, which an editor may have changed.
std::string_view bare_date_label() {
  std::string_view label = record_layout::date_label;
  while (!label.empty() && is_layout_blank(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_layout_blank(label.back())) label.remove_suffix(1);
  return label;
}

}  // namespace

bool scan_dates(std::FILE* file, const std::function<void(std::string_view)>& see,
                std::string* err) {
  static const std::string_view label = bare_date_label();
  // A label and its date cut off by the end of a block go on into the next
  // one; a date longer than this is no date, and is skipped.
  constexpr std::size_t max_kept = std::size_t{1} << 12;
  std::vector<char> buffer(block_size + max_kept);
  std::size_t kept = 0;
  for (bool at_end = false; !at_end;) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data() + kept, 1, block_size, file);
    if (got < block_size && std::ferror(file)) {
      *err = system_reason(errno != 0 ? errno : EIO);
      return false;
    }
    at_end = got < block_size;
    const char* const end = buffer.data() + kept + got;
    const char* at = buffer.data();
    const char* keep_from = end - std::min<std::size_t>(kept + got, label.size() - 1);
    for (;;) {
      const std::size_t offset =
          std::string_view(at, static_cast<std::size_t>(end - at)).find(label);
      if (offset == std::string_view::npos) break;
      const char* found = at + offset;
      const char* word = found + label.size();
      while (word != end && is_layout_blank(*word)) ++word;
      const char* word_end = word;
      while (word_end != end && !ends_word(*word_end)) ++word_end;
      if (word_end == end && !at_end) {
        keep_from = found;
        break;
      }
      see(std::string_view(word, static_cast<std::size_t>(word_end - word)));
      at = word_end;
      keep_from = std::max(keep_from, at);
    }
    kept = static_cast<std::size_t>(end - keep_from);
    if (kept > max_kept) kept = 0;
    std::memmove(buffer.data(), keep_from, kept);
  }
  return true;
}
