#include "record/record_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/system_io.h"
#include "platform/system_reason.h"
#include "record/record_cursor.h"
#include "record/record_layout.h"
#include "text/utf8.h"

namespace {

// Reads go in blocks of this size once the file proves larger than a few records.
constexpr std::size_t block_size = std::size_t{1} << 17;
constexpr std::size_t first_block_size = std::size_t{1} << 12;

// Ctrl-Z, which Windows' copy leaves after the last byte of a file it joins;
// k10 may append records after it.
constexpr char end_of_file_mark = '\x1a';

}  // namespace

bool is_utf16(std::string_view head) {
  if (head.substr(0, 2) == "\xff\xfe" || head.substr(0, 2) == "\xfe\xff") return true;
  // Zeros at even places are the high bytes of big-endian text, at odd places
  // those of little-endian text; a letter beyond ASCII has none, a zero byte
  // in the other place would be U+0100 or the like.
  const std::size_t pairs = std::min(head.size(), utf16_sample_size) / 2;
  if (pairs < 2) return false;
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < 2 * pairs; ++i) zeros[i % 2] += head[i] == '\0';
  const auto text_in = [pairs](std::size_t high, std::size_t low) {
    return 2 * high > pairs && 8 * low < pairs;
  };
  return text_in(zeros[0], zeros[1]) || text_in(zeros[1], zeros[0]);
}

bool file_is_utf16(const std::string& path) {
  std::string reason;
  std::FILE* file = open_for_reading(path, false, &reason);
  if (file == nullptr) return false;
  char head[utf16_sample_size];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return is_utf16(std::string_view(head, got));
}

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
    const std::string_view bytes(data(), unread());
    const bool exact = parse_exact_record(bytes, record, &size);
    result = exact ? parse_result::record : walk_record(bytes, record, &size);
    if (result == parse_result::record) {
      if (see_date_ && exact) see_date_(record->fields.todays_date);
      if (see_date_ && !exact) damage_dates_.feed(bytes.substr(0, size), true, see_date_);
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

void record_reader::skip_damage(std::size_t count) {
  if (see_date_) damage_dates_.feed(std::string_view(data(), count), false, see_date_);
  consume(count);
}

void record_reader::skip_to_next_start() {
  const std::string_view start = record_layout::first_name_label;
  skip_damage(1);
  for (;;) {
    const std::string_view unread_text(data(), unread());
    const std::size_t found = unread_text.find(start);
    if (found != std::string_view::npos) {
      skip_damage(found);
      return;
    }
    // Keep a tail that may hold the beginning of a record start.
    skip_damage(unread() >= start.size() ? unread() - (start.size() - 1) : 0);
    if (!fill()) {
      skip_damage(unread());
      return;
    }
  }
}

void record_reader::end_damage(bool at_record) {
  // A date cut off by the record that follows runs on into its first word.
  if (see_date_) {
    damage_dates_.feed(at_record ? record_layout::first_name_label : std::string_view(), true,
                       see_date_);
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
    while (unread() < utf16_sample_size && fill()) {
    }
    const std::string_view head(data(), unread());
    // A file saved as UTF-16 holds no record this reader could see.
    if (is_utf16(head.substr(0, utf16_sample_size))) return read_result::utf16;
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
    // Whether or not a record reads from here, a word cut off by it ends in
    // the word it starts with.
    end_damage(true);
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
  end_damage(false);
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

void date_label_scan::feed(std::string_view bytes, bool last, const see_date& see) {
  static const std::string_view label = bare_date_label();
  // A date longer than this is no date, and is dropped rather than kept.
  constexpr std::size_t max_kept = std::size_t{1} << 12;
  carry_.append(bytes);
  const std::string_view text = carry_;
  std::size_t keep_from = text.size() - std::min(text.size(), label.size() - 1);
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(label, at);
    if (found == std::string_view::npos) break;
    std::size_t word = found + label.size();
    while (word != text.size() && is_layout_blank(text[word])) ++word;
    std::size_t word_end = word;
    while (word_end != text.size() && !ends_word(text[word_end])) ++word_end;
    if (word_end == text.size() && !last) {
      keep_from = found;
      break;
    }
    see(text.substr(word, word_end - word));
    at = word_end;
    keep_from = std::max(keep_from, at);
  }
  if (last || text.size() - keep_from > max_kept) {
    carry_.clear();
  } else {
    carry_.erase(0, keep_from);
  }
}
