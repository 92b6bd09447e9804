/*
 * Works out the figures and orders that views put in their rows. Days in file order go through
 * assessment_order first; episode_numbers then expects them rearranged that way, since it measures
 * each gap from the counted day just before. Both have a form that fills the caller's vectors,
 * overwriting what they held. list_places runs last, on a caseload whose lists are filled.
 */
#include "report/views/rows.h"

#include <algorithm>
#include <initializer_list>

std::int64_t total_change(std::int32_t earlier, std::int32_t later) {
  // Widened before subtracting, so that totals far apart cannot overflow 32 bits.
  return std::int64_t{later} - earlier;
}

assessment_row row_of(const stored_record& record) {
  assessment_row row;
  row.record = &record;
  row.k6 = k6_score(record.fields.answers);
  return row;
}

std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days) {
  std::vector<std::size_t> order;
  std::vector<std::size_t> room;
  assessment_order(days, &order, &room);
  return order;
}

void assessment_order(const std::vector<std::optional<calendar_day>>& days,
                      std::vector<std::size_t>* order, std::vector<std::size_t>* room) {
  order->resize(days.size());
  for (std::size_t i = 0; i < order->size(); ++i) (*order)[i] = i;
  // The dated ones, by day and by file order within one day; then back into
  // the places the dated ones hold.
  room->clear();
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i]) room->push_back(i);
  }
  const std::size_t dated = room->size();
  if (dated < 2) return;
  room->insert(room->end(), room->begin(), room->end());
  const auto by_day = room->begin() + static_cast<std::ptrdiff_t>(dated);
  std::sort(by_day, room->end(), [&days](std::size_t a, std::size_t b) {
    const long a_day = days[a]->serial();
    const long b_day = days[b]->serial();
    // std::sort is not stable, so the position itself keeps file order within one day.
    return a_day != b_day ? a_day < b_day : a < b;
  });
  // Days 5 March, none, 1 March: the dated places 0 and 2 take positions 2 and 0, giving 2, 1, 0.
  for (std::size_t i = 0; i < dated; ++i)
    (*order)[(*room)[i]] = by_day[static_cast<std::ptrdiff_t>(i)];
}

std::vector<std::uint32_t> episode_numbers(const std::vector<std::optional<calendar_day>>& days,
                                           bool by_date, std::int32_t gap) {
  std::vector<std::uint32_t> numbers;
  episode_numbers(days, by_date, gap, &numbers);
  return numbers;
}

void episode_numbers(const std::vector<std::optional<calendar_day>>& days, bool by_date,
                     std::int32_t gap, std::vector<std::uint32_t>* numbers) {
  numbers->assign(days.size(), 0);
  std::uint32_t episode = 0;
  // The previous day's serial, worked out once: a caseload numbers every
  // client's episodes.
  std::optional<long> previous;
  for (std::size_t i = 0; i < days.size(); ++i) {
    // A skipped row keeps its 0 and leaves `previous` alone, so the next gap spans it.
    if (!counts_for_change(by_date, days[i])) continue;
    const std::optional<long> serial =
        days[i] ? std::optional<long>(days[i]->serial()) : std::nullopt;
    // With a gap of 90, serials 100, 190, 281 give episodes 1, 1, 2: exactly 90 days stays within.
    if (episode == 0 || (previous && *serial - *previous > gap)) ++episode;
    (*numbers)[i] = episode;
    previous = serial;
  }
}

std::vector<std::size_t> list_places(const caseload& caseload) {
  std::vector<std::size_t> places(caseload.rows.size(), 0);
  for (const std::vector<std::size_t>* list : {&caseload.call, &caseload.lost, &caseload.closure}) {
    // A call list of rows 4, 1 gives row 4 place 1 and row 1 place 2.
    for (std::size_t i = 0; i < list->size(); ++i) places[(*list)[i]] = i + 1;
  }
  return places;
}
