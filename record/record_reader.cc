#include "record/record_reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "interview/item_catalogue.h"
#include "interview/system_reason.h"
#include "record/record_layout.h"

namespace {

// Reads go in blocks of this size once the file proves larger than a few records.
constexpr std::size_t block_size = std::size_t{1} << 17;
constexpr std::size_t first_block_size = std::size_t{1} << 12;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Walks a record's bytes. Every line end of the layout may be stored as LF or
// as CR LF, as text files are on the program's first platform.
class cursor {
 public:
  enum class step { ok, mismatch, short_of_data };

  cursor(const char* begin, const char* end) : start_(begin), at_(begin), end_(end) {}

  std::size_t consumed() const { return static_cast<std::size_t>(at_ - start_); }

  step expect(std::string_view text) {
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    if (left >= text.size() && std::memcmp(at_, text.data(), text.size()) == 0) {
      at_ += text.size();
      return step::ok;
    }
    const char* p = at_;
    for (char c : text) {
      if (p == end_) return step::short_of_data;
      if (c == '\n' && *p == '\r') {
        if (++p == end_) return step::short_of_data;
      }
      if (*p != c) return step::mismatch;
      ++p;
    }
    at_ = p;
    return step::ok;
  }

  // A detail: a run of non-blank bytes, possibly empty.
  step word(std::string* out) {
    const char* p = at_;
    while (p != end_ && !is_blank(*p)) ++p;
    if (p == end_) return step::short_of_data;
    out->clear();
    out->append(at_, static_cast<std::size_t>(p - at_));
    at_ = p;
    return step::ok;
  }

  // A decimal integer in the 32-bit range, with an optional minus sign.
  step integer(std::int32_t* out) {
    const char* p = at_;
    const bool negative = p != end_ && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::int64_t value = 0;
    while (p != end_ && *p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return step::mismatch;
      ++p;
    }
    if (p == end_) return step::short_of_data;
    if (p == digits) return step::mismatch;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return step::mismatch;
    *out = static_cast<std::int32_t>(value);
    at_ = p;
    return step::ok;
  }

  // The one-line credit and the ")" that closes the record.
  step credit() {
    const char* p = at_;
    while (p != end_ && *p != ')' && *p != '\n' && *p != '\r') ++p;
    if (p == end_) return step::short_of_data;
    if (*p != ')') return step::mismatch;
    at_ = p + 1;
    return step::ok;
  }

  // One of the five band messages.
  step band(score_band* out) {
    bool short_of_data = false;
    for (score_band b : {score_band::well, score_band::mild, score_band::moderate,
                         score_band::severe, score_band::out_of_range}) {
      const char* saved = at_;
      switch (expect(band_message(b))) {
        case step::ok:
          *out = b;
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
  const char* start_;
  const char* at_;
  const char* end_;
};

// The fixed text that stands before each number of a record: before answer n
// at n - 1, before the total at item_count. Comparing it in one piece is what
// makes reading fast.
const std::array<std::string, item_count + 1>& text_before_numbers() {
  static const std::array<std::string, item_count + 1> texts = [] {
    using namespace record_layout;
    std::array<std::string, item_count + 1> built;
    built[0] = std::string(details_end) + std::string(heading);
    for (const question_item& item : item_catalogue) {
      std::string& text = built[static_cast<std::size_t>(item.number - 1)];
      text.append(item.record_question).append(item.record_legend);
      text.append(item.record_answer_label);
      built[static_cast<std::size_t>(item.number)] =
          std::string(item.number < item_count ? after_answer : after_last_answer);
    }
    built[item_count].append(total_label);
    return built;
  }();
  return texts;
}

}  // namespace

record_reader::record_reader(std::FILE* file) : file_(file), buffer_(first_block_size) {}

record_reader::parse record_reader::parse_record(stored_record* record, std::size_t* size) const {
  using namespace record_layout;
  using step = cursor::step;
  const auto& before_number = text_before_numbers();
  cursor in(data(), data() + unread());
  assessment& fields = record->fields;

  step s = in.expect(first_name_label);
  if (s == step::ok) s = in.word(&fields.first_name);
  if (s == step::ok) s = in.expect(last_name_label);
  if (s == step::ok) s = in.word(&fields.last_name);
  if (s == step::ok) s = in.expect(date_label);
  if (s == step::ok) s = in.word(&fields.todays_date);
  for (std::size_t n = 0; n < item_count; ++n) {
    if (s == step::ok) s = in.expect(before_number[n]);
    if (s == step::ok) s = in.integer(&fields.answers[n]);
  }
  if (s == step::ok) s = in.expect(before_number[item_count]);
  if (s == step::ok) s = in.integer(&fields.total);
  if (s == step::ok) s = in.expect(after_total);
  if (s == step::ok) s = in.band(&record->band);
  if (s == step::ok) s = in.expect(thank_you);
  if (s == step::ok) s = in.credit();

  switch (s) {
    case step::ok:
      *size = in.consumed();
      return parse::ok;
    case step::short_of_data:
      return parse::incomplete;
    case step::mismatch:
      break;
  }
  return parse::damaged;
}

bool record_reader::fill() {
  if (at_end_ || error_ != 0) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), data(), unread());
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size() || buffer_.size() < block_size) {
    if (end_ == buffer_.size() && buffer_.size() >= max_record_size) return false;
    buffer_.resize(buffer_.size() * 2);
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

read_result record_reader::next(stored_record* record, std::string* err) {
  const std::string_view start = record_layout::first_name_label;

  // Blank space between records is left by hand edits; it is no record.
  for (;;) {
    while (unread() > 0 && is_blank(*data())) consume(1);
    if (unread() > 0 || !fill()) break;
  }
  if (unread() == 0) {
    if (error_ == 0) return read_result::end;
    *err = system_reason(error_);
    return read_result::failed;
  }

  record->number = ++count_;
  record->offset = offset_;
  for (;;) {
    std::size_t size = 0;
    const parse result = parse_record(record, &size);
    if (result == parse::ok) {
      consume(size);
      return read_result::record;
    }
    if (result == parse::damaged || !fill()) break;
  }

  // Skip to the next record start, keeping no more than a block in memory.
  consume(1);
  for (;;) {
    const std::string_view unread_text(data(), unread());
    const std::size_t found = unread_text.find(start);
    if (found != std::string_view::npos) {
      consume(found);
      break;
    }
    // Keep a tail that may hold the beginning of a record start.
    consume(unread() >= start.size() ? unread() - (start.size() - 1) : 0);
    if (!fill()) {
      consume(unread());
      break;
    }
  }
  return read_result::damaged;
}
