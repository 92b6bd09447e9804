#include "report/views/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/views/caseload_rules.h"
#include "report/views/clients.h"
#include "text/unicode.h"

namespace {

TEST(ClientIndex, NumbersClientsInOrderOfFirstAppearance) {
  client_index clients;
  bool added = false;
  EXPECT_EQ(clients.find_or_add("Ann", "Lee", &added), 0u);
  EXPECT_TRUE(added);
  EXPECT_EQ(clients.find_or_add("Bob", "Lee", &added), 1u);
  EXPECT_TRUE(added);
  // The same names, however they are cased or composed, are the same client.
  EXPECT_EQ(clients.find_or_add("ANN", "lee", &added), 0u);
  EXPECT_FALSE(added);
  EXPECT_EQ(clients.find_or_add("Zo\xc3\xab", "Lee", &added), 2u);
  EXPECT_EQ(clients.find_or_add("ZOe\xcc\x88", "LEE", &added), 2u);
  EXPECT_FALSE(added);
  // A tab keeps the two names apart: "Ann Lee" is not "AnnL ee".
  EXPECT_EQ(clients.find_or_add("AnnL", "ee", &added), 3u);
  EXPECT_TRUE(added);
  EXPECT_EQ(clients.key(0), client_key("Ann", "Lee"));
  EXPECT_EQ(clients.key(3), client_key("annl", "EE"));
}

TEST(ClientIndex, FindsEveryClientAfterGrowing) {
  client_index clients;
  bool added = false;
  constexpr std::size_t count = 5000;
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(clients.find_or_add("Client" + std::to_string(i), "Lee", &added), i);
    ASSERT_TRUE(added);
  }
  for (std::size_t i = count; i-- > 0;) {
    ASSERT_EQ(clients.find_or_add("client" + std::to_string(i), "LEE", &added), i);
    ASSERT_FALSE(added);
  }
  EXPECT_EQ(clients.size(), count);
}

TEST(CaseloadOrder, NamesSortByLettersThenByTheValueOfTheirNumbers) {
  // In the order the caseload lists them.
  const std::vector<std::string> names = {
      "\xc3\x81"
      "balos",  // Ábalos, its accent set aside
      "abbot",
      "P5",
      "p7",
      "P049",
      "P49b",
      "P50",
      "Zola",
      "\xc5\xbd"
      "ola2",  // Žola2
  };
  std::vector<std::string> keys;
  for (const std::string& name : names) keys.push_back(sorting_key(name));
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    EXPECT_TRUE(sorts_before(keys[i], keys[i + 1])) << names[i] << " before " << names[i + 1];
    EXPECT_FALSE(sorts_before(keys[i + 1], keys[i])) << names[i + 1] << " after " << names[i];
  }
  EXPECT_FALSE(sorts_before("p5", "p5"));
  EXPECT_TRUE(sorts_before("p5", "p5a"));
  EXPECT_FALSE(sorts_before("p05", "p5"));  // the same value: neither comes first by it
  EXPECT_FALSE(sorts_before("p5", "p05"));
  // Ordering keys compare byte for byte as sorts_before compares the keys.
  keys.insert(keys.end(), {"p5", "p5a", "p05", "p", "p0", "p00", "p-", "p:", "5", "10", "a1b2",
                           "a01b2", "a1b10", "", "p5 ", std::string("p\0", 2)});
  for (const std::string& a : keys) {
    for (const std::string& b : keys) {
      EXPECT_EQ(ordering_key(a) < ordering_key(b), sorts_before(a, b)) << a << " and " << b;
    }
  }
}

}  // namespace

namespace {

// By day, the file's order within a day; a date that is no day keeps its
// place in the file, and the file's order stands when no date is a day.
TEST(AssessmentOrder, ByDayThenFileOrderOrFileOrderAlone) {
  const auto day = [](int d) { return std::optional<calendar_day>(calendar_day{2026, 5, d}); };
  const struct {
    std::vector<std::optional<calendar_day>> days;
    std::vector<std::size_t> order;
  } cases[] = {
      {{day(3), day(1), day(2)}, {1, 2, 0}},
      {{day(2), day(1), day(2), day(1)}, {1, 3, 0, 2}},  // one day keeps its file order
      {{day(3), std::nullopt, day(1)}, {2, 1, 0}},       // a date that is no day
      {{std::nullopt, day(3), day(1), std::nullopt}, {0, 2, 1, 3}},
      {{std::nullopt, std::nullopt}, {0, 1}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(assessment_order(c.days), c.order);
  // Long enough that an unstable sort shows.
  std::vector<std::optional<calendar_day>> many;
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < 64; ++i) many.push_back(day(i % 2 == 0 ? 2 : 1));
  for (std::size_t i = 1; i < 64; i += 2) expected.push_back(i);
  for (std::size_t i = 0; i < 64; i += 2) expected.push_back(i);
  EXPECT_EQ(assessment_order(many), expected);
}

// Episodes of care: more than the gap after the previous assessment starts a
// new one; a date that is no day among days belongs to none; a client with no
// day at all has one.
TEST(Episodes, AGapOfMoreThanTheDaysAllowedStartsANewOne) {
  const auto day = [](int month, int d) { return std::optional<calendar_day>({2026, month, d}); };
  const std::optional<calendar_day> none;
  const struct {
    std::vector<std::optional<calendar_day>> days;
    bool by_date;
    std::vector<std::uint32_t> episodes;
  } cases[] = {
      {{day(1, 1), day(1, 31), day(3, 2)}, true, {1, 1, 1}},          // 30 and 30 days
      {{day(1, 1), day(1, 31), day(3, 3)}, true, {1, 1, 2}},          // 31 days
      {{day(1, 1), none, day(3, 3), day(3, 4)}, true, {1, 0, 2, 2}},  // none belongs to none
      {{none, none}, false, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(episode_numbers(c.days, c.by_date, 30), c.episodes);
  }
}

// The display name: the spelling of most records, the latest among equals.
TEST(DisplayName, MostRecordsThenTheLatest) {
  EXPECT_EQ(display_spelling({1, 2}, {0, 2}), 1u);
  EXPECT_EQ(display_spelling({2, 1}, {3, 2}), 0u);
  EXPECT_EQ(display_spelling({1, 1, 1}, {2, 0, 1}), 0u);
  EXPECT_EQ(display_spelling({2, 2}, {1, 3}), 1u);
}

// The caseload lists clients by last name, then first name, as sorting keys
// compare (sorts_before); clients whose names sort alike by client key; the
// records with no name last, as read.
TEST(NameOrder, ClientsAreListedAsTheirSortingKeysCompare) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Ann", "Lee"},
      {"", ""},
      {"ann", "lee"},
      {"Zo\xc3\xab", "Lee"},
      {"Zoe", "Lee"},
      {"P49", "Ray"},
      {"P5", "Ray"},
      {"P05", "Ray"},
      {"", ""},
      {"Bo", "Le"},
      {"Bo", "Le\x01"},
      {"Bo", std::string("Le\0", 3)},
      {"Bo", "Le1"},
      {"B", "Lee"},
      {"Al", "\xff"},
      {"Cy", "lee"},
      {"Ann", "Lee-2"},
      {"Ann", "Lee2"},
      // Keys that first differ far into them.
      {"Alexandra", "Montgomery-Smithson"},
      {"Alexandrb", "Montgomery-Smithson"},
      {"Alexandra", "Montgomery-Smithsonian"},
      {"Alexandra", "MONTGOMERY-SMITHSON"},
      {"Alexandra", "Montgomery-Smithson7"},
      {"Alexandra", "Montgomery-Smithson10"},
  };
  std::pmr::vector<client_row> rows;
  std::vector<std::string> keys;
  std::vector<std::string> labels;  // which the rows view
  labels.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    client_row row;
    row.first_name = names[i].first;
    row.last_name = names[i].second;
    if (names[i].first.empty()) {
      labels.push_back("k10.txt record " + std::to_string(i));
      row.unnamed = labels.back();
    }
    rows.push_back(row);
    keys.push_back(client_key(names[i].first, names[i].second));
  }
  std::vector<std::string_view> client_keys(keys.begin(), keys.end());
  std::vector<std::size_t> expected(rows.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
    if (rows[a].unnamed.empty() != rows[b].unnamed.empty()) return rows[a].unnamed.empty();
    if (!rows[a].unnamed.empty()) return false;
    const std::string a_last = sorting_key(rows[a].last_name);
    const std::string b_last = sorting_key(rows[b].last_name);
    if (sorts_before(a_last, b_last) || sorts_before(b_last, a_last)) {
      return sorts_before(a_last, b_last);
    }
    const std::string a_first = sorting_key(rows[a].first_name);
    const std::string b_first = sorting_key(rows[b].first_name);
    if (sorts_before(a_first, b_first) || sorts_before(b_first, a_first)) {
      return sorts_before(a_first, b_first);
    }
    return client_keys[a] < client_keys[b];
  });
  EXPECT_EQ(by_name(rows, client_keys), expected);
}

}  // namespace
