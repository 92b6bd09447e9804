// The reasons to call a client in care, at the edges of each rule, and the
// order in which clients to call are called.
#include "report/views/caseload_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/views/attention.h"
#include "report/views/clients.h"

namespace {

// A client of `count` assessments in the current episode, from `first` to
// `latest`, `previous` the one before the latest (with two or more); back
// after an episode that ended at `ended_at` (0: none); with `k6` (-1: none).
client_row client(std::uint64_t count, std::int32_t first, std::int32_t previous,
                  std::int32_t latest, std::int32_t ended_at = 0, int k6 = -1) {
  client_row row;
  row.count = count;
  row.first_total = first;
  row.latest_total = latest;
  if (count >= 2) {
    row.change = latest - first;
    row.change_from_previous = latest - previous;
    row.outcome = classify_change(*row.change, change_rule{});
  }
  if (ended_at > 0) {
    row.episode = 2;
    row.earlier_episode_latest = ended_at;
  }
  if (k6 >= 0) row.latest_k6 = k6;
  return row;
}

TEST(CaseloadRules, EachReasonToCallAtItsEdges) {
  change_rule eight;
  eight.points = 8;
  eight.points_given = true;
  const struct {
    const char* what;
    client_row row;
    change_rule rule;
    unsigned reasons;
  } cases[] = {
      {"29, nothing else", client(1, 29, 0, 29), {}, 0},
      {"30", client(1, 30, 0, 30), {}, severe_latest},
      {"up 5 from the first", client(2, 15, 15, 20), {}, deteriorated},
      {"up 4 from the first", client(2, 15, 15, 19), {}, 0},
      // A relapse: better than the first, up 8 on the one before.
      {"39 34 30 20 28", client(5, 39, 20, 28), {}, rose},
      {"up 5 on the one before", client(3, 25, 20, 25), {}, rose},
      {"up 4 on the one before", client(3, 25, 20, 24), {}, 0},
      // The rise since the first is the episode's change, told once.
      {"up 7 on the first, the one before", client(2, 12, 12, 19), {}, deteriorated},
      {"up 7 on the one before, 8 points", client(3, 20, 13, 20), eight, 0},
      {"up 8 on the one before, 8 points", client(3, 21, 13, 21), eight, rose},
      {"ended at 19, back at 20", client(1, 20, 0, 20, 19), {}, returned},
      {"ended at 14, back at 19", client(1, 19, 0, 19, 14), {}, returned},
      {"ended at 20, back at 24", client(1, 24, 0, 24, 20), {}, 0},
      {"ended at 20, back at 25", client(1, 25, 0, 25, 20), {}, returned},
      {"ended at 22, back at 29, 8 points", client(1, 29, 0, 29, 22), eight, 0},
      {"ended at 10, back at 15", client(1, 15, 0, 15, 10), {}, returned},
      {"ended at 10, back at 14", client(1, 14, 0, 14, 10), {}, 0},
      {"K6 13, total 28", client(1, 28, 0, 28, 0, 13), {}, k6_serious},
      {"K6 12, total 28", client(1, 28, 0, 28, 0, 12), {}, 0},
      {"K6 18, total 30: the total calls", client(1, 30, 0, 30, 0, 18), {}, severe_latest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reasons_to_call(c.row, c.rule), c.reasons) << c.what;
  }
}

// The highest latest total first; among equals the larger rise, since the
// one before or the first, whichever is larger, none the least; then the
// fewer days since seen, unknown days last.
TEST(CaseloadRules, TheMostUrgentAreCalledFirst) {
  struct named {
    std::string name;
    client_row row;
  };
  const auto seen = [](client_row row, std::optional<std::int64_t> days) {
    row.days_since_latest = days;
    return row;
  };
  std::vector<named> clients = {
      {"no day", seen(client(1, 28, 0, 28), std::nullopt)},
      {"alone, 7 days", seen(client(1, 28, 0, 28), 7)},
      {"relapse", seen(client(5, 39, 20, 28), 15)},
      {"rose 14", seen(client(2, 20, 20, 34), 10)},
      {"severe yesterday", seen(client(2, 44, 44, 45), 1)},
      {"alone, 3 days", seen(client(1, 28, 0, 28), 3)},
      {"up 2 on the first, 9 on the one before", seen(client(3, 26, 19, 28), 30)},
      {"up 5 on the first, the one before", seen(client(2, 23, 23, 28), 20)},
  };
  std::stable_sort(clients.begin(), clients.end(), [](const named& a, const named& b) {
    return more_urgent(urgency_of(a.row), urgency_of(b.row));
  });
  std::vector<std::string> order;
  for (const named& c : clients) order.push_back(c.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "severe yesterday", "rose 14", "up 2 on the first, 9 on the one before", "relapse",
                "up 5 on the first, the one before", "alone, 3 days", "alone, 7 days", "no day"}));
}

}  // namespace
