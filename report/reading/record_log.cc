/*
 * Packs each record into a run of variable-length numbers and unpacks them again in the order they
 * were logged. add and restore must handle the same fields in the same order, since nothing in the
 * bytes marks where a field or record begins. Numbers and offsets are differences from the record
 * before, so reading has to start at the first record. Dates seen are counted apart from the
 * records, and tell_dates passes the counts on.
 */
#include "report/reading/record_log.h"

#include <algorithm>

namespace {

// The bytes a record takes in the log, about: enough that a log made for the
// records expected need not grow.
constexpr std::uint64_t bytes_a_record = 24;
// Made ahead at most: for the records of about 1 GB of files.
constexpr std::uint64_t most_bytes_ahead = std::uint64_t{12} << 20;

// A signed difference as an unsigned number that stays small when the
// difference is small either way.
std::uint64_t zigzag(std::uint64_t to, std::uint64_t from) {
  // Unsigned subtraction wraps, so a step back sets the top bit: from 7 to 5 gives 3, from 5 to 7
  // gives 4.
  const std::uint64_t difference = to - from;
  return difference >> 63 != 0 ? ~(difference << 1) : difference << 1;
}

std::uint64_t unzigzag(std::uint64_t value, std::uint64_t from) {
  const std::uint64_t difference = (value & 1) != 0 ? ~(value >> 1) : value >> 1;
  return from + difference;
}

// Ten answers of 0 to 7, three bits each; none when one is outside.
bool pack_answers(const answer_list& answers, std::uint64_t* packed) {
  std::uint64_t bits = 0;
  // Goes from the last answer to the first, so that answer 0 ends in the lowest three bits, where
  // restore looks for it.
  for (std::size_t k = answers.size(); k-- > 0;) {
    if (answers[k] < 0 || answers[k] > 7) return false;
    bits = bits << 3 | static_cast<std::uint64_t>(answers[k]);
  }
  *packed = bits;
  return true;
}

}  // namespace

record_log::record_log(std::uint64_t records) {
  bytes_.reserve(static_cast<std::size_t>(std::min(records * bytes_a_record, most_bytes_ahead)));
}

std::uint8_t* record_log::put(std::uint8_t* out, std::uint64_t value) {
  // Seven bits go out at a time, lowest first, the high bit saying that more follow: 300 becomes
  // 0xac 0x02.
  while (value >= 0x80) {
    *out++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(value);
  return out;
}

std::uint64_t record_log::take(std::size_t* at) const {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = bytes_[(*at)++];
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
  }
}

void record_log::add(const stored_record& record, const record_texts& texts, std::size_t source) {
  const assessment& fields = record.fields;
  // Ten numbers of at most ten bytes each, and the band.
  std::uint8_t entry[11 * 10];
  std::uint8_t* out = entry;
  out = put(out, zigzag(record.number, last_number_));
  out = put(out, zigzag(record.offset, last_offset_));
  last_number_ = record.number;
  last_offset_ = record.offset;
  out = put(out, record.size);
  out = put(out, texts.first_name);
  out = put(out, texts.last_name);
  out = put(out, texts.date);
  out = put(out, source);
  // Widened with its sign first, so that a small negative total stays short: -5 is stored as 9, in
  // one byte.
  out = put(out, zigzag(static_cast<std::uint64_t>(std::int64_t{fields.total}), 0));
  *out++ = static_cast<std::uint8_t>(record.band);
  std::uint64_t packed = 0;
  if (pack_answers(fields.answers, &packed)) {
    // The lowest bit tells the two forms apart: even holds the packed answers, odd an index into
    // wide_answers_.
    out = put(out, packed << 1);
  } else {
    out = put(out, std::uint64_t{wide_answers_.size()} << 1 | 1);
    wide_answers_.push_back(fields.answers);
  }
  bytes_.insert(bytes_.end(), entry, out);
  ++count_;
}

void record_log::see_date(std::uint32_t date) {
  if (date >= seen_.size()) seen_.resize(std::size_t{date} + 1, 0);
  ++seen_[date];
}

void record_log::tell_dates(const text_numbers& texts, date_reading* dates) const {
  for (std::uint32_t date = 0; date < seen_.size(); ++date) {
    // The evidence of a date is worked out once here and counted as often as the date was seen.
    if (seen_[date] != 0) dates->see(dates->evidence(texts.text(date)), seen_[date]);
  }
}

void record_log::restore(reading* at, const text_numbers& names, const text_numbers& dates,
                         stored_record* shown, record_texts* texts, std::size_t* source) const {
  // The number and offset are kept in `at` as well as in the record, so the next difference is
  // taken from the logged values even if the caller changes the record.
  shown->number = at->number = unzigzag(take(&at->at), at->number);
  shown->offset = at->offset = unzigzag(take(&at->at), at->offset);
  shown->size = take(&at->at);
  texts->first_name = static_cast<std::uint32_t>(take(&at->at));
  texts->last_name = static_cast<std::uint32_t>(take(&at->at));
  texts->date = static_cast<std::uint32_t>(take(&at->at));
  *source = static_cast<std::size_t>(take(&at->at));
  assessment& fields = shown->fields;
  fields.total = static_cast<std::int32_t>(unzigzag(take(&at->at), 0));
  shown->band = static_cast<score_band>(bytes_[at->at++]);
  const std::uint64_t answers = take(&at->at);
  if ((answers & 1) != 0) {
    fields.answers = wide_answers_[static_cast<std::size_t>(answers >> 1)];
  } else {
    for (std::size_t k = 0; k < fields.answers.size(); ++k) {
      // Skips the tag bit and the answers below: answer 2 lies in bits 7 to 9.
      fields.answers[k] = static_cast<std::int32_t>(answers >> (1 + 3 * k) & 7);
    }
  }
  fields.first_name.assign(names.text(texts->first_name));
  fields.last_name.assign(names.text(texts->last_name));
  fields.todays_date.assign(dates.text(texts->date));
}
