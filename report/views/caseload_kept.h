// What the caseload keeps while it reads: each date text and each client's
// spellings of its names once, however many assessments share them, and each
// assessment in a few numbers.
#ifndef K10_REPORT_VIEWS_CASELOAD_KEPT_H_
#define K10_REPORT_VIEWS_CASELOAD_KEPT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/views/clients.h"

// What the caseload keeps of each assessment until the order of the dates is
// known: no names and no text, only which of the client's spellings it has,
// which of the dates seen is its date, and the client's next assessment.
struct kept_assessment {
  std::uint32_t date;      // in kept_dates
  std::uint32_t spelling;  // in client_spellings
  std::uint32_t next;      // the client's next assessment in file order, or none
  std::int32_t total;
  std::uint8_t band;  // a score_band
  bool in_period;     // false for one before --from, kept for its episode
  std::int8_t k6;     // its K6, or -1 for none
};

// Each date text once, numbered in the order first seen.
class kept_dates {
 public:
  std::uint32_t find_or_add(std::string_view date) {
    const auto hash = static_cast<std::size_t>(short_text_hash(date, 0));
    std::uint32_t number = numbers_.find(hash, [&](std::uint32_t n) { return texts_[n] == date; });
    if (number != no_entry) return number;
    texts_.emplace_back(date);
    number = static_cast<std::uint32_t>(texts_.size() - 1);
    numbers_.add(hash, number);
    return number;
  }
  std::string_view text(std::uint32_t date) const { return texts_[date]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::deque<std::string> texts_;
  hashed_numbers numbers_;
};

// Every client's spellings of its names, their text one after another; each
// client's spellings linked from the latest added, numbered within the client.
class client_spellings {
 public:
  struct spelling {
    std::uint32_t first_at, first_size, last_at, last_size;
    std::uint32_t next;    // the client's spelling added before, or none
    std::uint32_t local;   // its number among the client's spellings, from 0
    std::uint32_t client;  // its client, as the caller numbers them
  };

  // The spelling of these names among those from `head` on, added before
  // `head`, as one of `client`'s, when new.
  std::uint32_t find_or_add(std::uint32_t* head, std::uint32_t* count, std::string_view first,
                            std::string_view last, std::uint32_t client) {
    for (std::uint32_t s = *head; s != no_entry; s = all_[s].next) {
      if (same(s, first, last)) return s;
    }
    const auto at = static_cast<std::uint32_t>(text_.size());
    text_.append(first).append(last);
    all_.push_back({at, static_cast<std::uint32_t>(first.size()),
                    static_cast<std::uint32_t>(at + first.size()),
                    static_cast<std::uint32_t>(last.size()), *head, (*count)++, client});
    *head = static_cast<std::uint32_t>(all_.size() - 1);
    return *head;
  }
  bool same(std::uint32_t s, std::string_view first, std::string_view last) const {
    return first_name(s) == first && last_name(s) == last;
  }
  const spelling& operator[](std::uint32_t s) const { return all_[s]; }
  std::string_view first_name(std::uint32_t s) const {
    return std::string_view(text_).substr(all_[s].first_at, all_[s].first_size);
  }
  std::string_view last_name(std::uint32_t s) const {
    return std::string_view(text_).substr(all_[s].last_at, all_[s].last_size);
  }

 private:
  std::pmr::string text_;
  std::pmr::vector<spelling> all_;
};

// Puts row order[i] at i, moving each row once and copying none.
template <typename rows_type>
void put_in_order(const std::vector<std::size_t>& order, rows_type* rows) {
  std::vector<bool> placed(order.size(), false);
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    typename rows_type::value_type held = std::move((*rows)[start]);
    std::size_t at = start;
    while (order[at] != start) {
      (*rows)[at] = std::move((*rows)[order[at]]);
      placed[at] = true;
      at = order[at];
    }
    (*rows)[at] = std::move(held);
    placed[at] = true;
  }
}

#endif  // K10_REPORT_VIEWS_CASELOAD_KEPT_H_
