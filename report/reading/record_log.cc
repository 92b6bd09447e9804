#include "report/reading/record_log.h"

#include <functional>

namespace {

// A detail or a date is kept once; past this many, texts are kept again each time.
constexpr std::uint32_t max_words = std::uint32_t{1} << 31;

bool fits_a_byte(std::int32_t answer) { return answer >= 0 && answer <= 255; }

}  // namespace

void record_log::add(const stored_record& record, std::size_t source) {
  static_assert(record_reader::default_max_record_size <= UINT32_MAX);
  const assessment& fields = record.fields;
  logged_record kept{record.number,
                     record.offset,
                     static_cast<std::uint32_t>(record.size),
                     word_of(fields.first_name),
                     word_of(fields.last_name),
                     !seen_.empty() && word(last_seen_) == fields.todays_date
                         ? last_seen_
                         : word_of(fields.todays_date),
                     fields.total,
                     static_cast<std::uint32_t>(source),
                     0,
                     record.band};
  bool small = true;
  for (const std::int32_t answer : fields.answers) small &= fits_a_byte(answer);
  for (const std::int32_t answer : fields.answers) {
    small_answers_.push_back(small ? static_cast<std::uint8_t>(answer) : 0);
  }
  if (!small) {
    wide_answers_.push_back(fields.answers);
    kept.wide = static_cast<std::uint32_t>(wide_answers_.size());
  }
  records_.push_back(kept);
}

void record_log::see_date(std::string_view date) {
  last_seen_ = word_of(date);
  if (last_seen_ >= seen_.size()) seen_.resize(word_ends_.size(), 0);
  ++seen_[last_seen_];
}

void record_log::tell_dates(date_reading* dates) const {
  for (std::uint32_t number = 0; number < seen_.size(); ++number) {
    if (seen_[number] != 0) dates->see(evidence_of(word(number)), seen_[number]);
  }
}

const std::optional<calendar_day>& record_log::day(std::uint32_t date,
                                                   std::optional<date_order> order) {
  if (date >= days_.size()) {
    days_.resize(word_ends_.size());
    day_known_.resize(word_ends_.size(), false);
  }
  if (!day_known_[date]) {
    days_[date] = day_of(word(date), order);
    day_known_[date] = true;
  }
  return days_[date];
}

std::uint32_t record_log::word_of(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  if (word_slots_.empty()) grow();
  const std::size_t mask = word_slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; word_slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint32_t number = word_slots_[slot] - 1;
    if (word(number) == text) return number;
  }
  const auto number = static_cast<std::uint32_t>(word_ends_.size());
  words_.append(text);
  word_ends_.push_back(words_.size());
  if (number + 1 < max_words) {
    word_slots_[slot] = number + 1;
    // At most half full, so that a search meets an empty slot soon.
    if (word_ends_.size() * 2 > word_slots_.size()) grow();
  }
  return number;
}

std::string_view record_log::word(std::uint32_t number) const {
  const std::size_t begin = number == 0 ? 0 : word_ends_[number - 1];
  return std::string_view(words_).substr(begin, word_ends_[number] - begin);
}

void record_log::grow() {
  std::vector<std::uint32_t> slots(word_slots_.empty() ? 1024 : word_slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t number = 0; number < word_ends_.size() && number + 1 < max_words; ++number) {
    std::size_t slot = std::hash<std::string_view>{}(word(number)) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = number + 1;
  }
  word_slots_.swap(slots);
}

stored_record& record_log::restore(std::size_t i, stored_record* shown) const {
  const logged_record& kept = records_[i];
  shown->number = kept.number;
  shown->offset = kept.offset;
  shown->size = kept.size;
  shown->band = kept.band;
  assessment& fields = shown->fields;
  fields.first_name.assign(word(kept.first_name));
  fields.last_name.assign(word(kept.last_name));
  fields.todays_date.assign(word(kept.date));
  fields.total = kept.total;
  if (kept.wide != 0) {
    fields.answers = wide_answers_[kept.wide - 1];
  } else {
    for (std::size_t k = 0; k < fields.answers.size(); ++k) {
      fields.answers[k] = small_answers_[i * item_count + k];
    }
  }
  return *shown;
}
