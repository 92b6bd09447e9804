// The bytes of a record as the reader walks them: the blanks an editor may
// change, the band messages read byte for byte, and a cursor that reads the
// layout's pieces. Shared by the reader's two parses and its date scan; not
// for use outside record/.
#ifndef K10_RECORD_RECORD_CURSOR_H_
#define K10_RECORD_RECORD_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "questionnaire/decimal.h"
#include "questionnaire/scoring.h"
#include "record/record_layout.h"
#include "record/record_reader.h"

// The blanks of a run in the layout's fixed texts, which an editor may widen,
// narrow or turn from tabs into spaces.
inline bool is_layout_blank(char c) { return c == ' ' || c == '\t'; }

// The band message that the bytes from `at` start with, byte for byte; none
// when they start with no message.
inline const stored_band_message* exact_band_message(const char* at, const char* end) {
  const auto left = static_cast<std::size_t>(end - at);
  for (const stored_band_message& stored : stored_band_messages()) {
    const std::string_view message = stored.message;
    if (left >= message.size() && std::memcmp(at, message.data(), message.size()) == 0) {
      return &stored;
    }
  }
  return nullptr;
}

// A record exactly as written, read without the choices the general walk
// makes at every piece: every fixed text byte for byte, every number plain
// digits. Nearly every record of a file is such a record, and reading it this
// way takes a fraction of the time. False when anything differs or the bytes
// end, and the general walk decides; whatever this reads, the walk reads the
// same way. Its date is then the word that follows the one date label in its
// bytes.
bool parse_exact_record(std::string_view bytes, stored_record* record, std::size_t* size);

// Walks a record's bytes. Every line end of the layout may be stored as LF or
// as CR LF, as text files are on the program's first platform.
class record_cursor {
 public:
  enum class step { ok, mismatch, short_of_data };

  record_cursor(const char* begin, const char* end) : start_(begin), at_(begin), end_(end) {}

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
      record_cursor after_word(p, end_);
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
      record_cursor here(at_, end_);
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

#endif  // K10_RECORD_RECORD_CURSOR_H_
