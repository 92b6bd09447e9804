#include "text/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "tests/names_table.h"

namespace {

// Every name of the table gets its verdict; names of one client share one
// key, and names of different clients never do.
TEST(Unicode, NamesTableVerdictsAndClients) {
  std::ifstream in(K10_FIXTURES "/names.txt");
  const std::vector<name_case> cases = read_names_table(in);
  ASSERT_GT(cases.size(), 40u);
  std::map<std::string, std::string> client_of_key;
  std::map<std::string, std::string> key_of_client;
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string nfc;
    ASSERT_TRUE(to_nfc(c.name, &nfc));
    EXPECT_EQ(is_visible_name(nfc), c.accepted);
    if (c.client == "-") continue;
    const std::string key = matching_key(c.name);
    const auto [client, new_key] = client_of_key.emplace(key, c.client);
    EXPECT_EQ(client->second, c.client) << "one key for two clients";
    const auto [known, new_client] = key_of_client.emplace(c.client, key);
    EXPECT_EQ(known->second, key) << "two keys for one client";
  }
}

TEST(Unicode, TextTakesTheCellsATerminalGivesIt) {
  const struct {
    const char* text;
    std::size_t cells;
  } cases[] = {
      {"Ann Lee", 7},
      {"Zo\xc3\xab", 3},                            // composed
      {"Zoe\xcc\x88", 3},                           // decomposed: the mark takes no cell
      {"\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e", 6},  // three wide characters
      {"a\xe2\x80\x8d"
       "b",
       2},                  // a joiner takes none
      {"\xef\xbc\xa1", 2},  // a fullwidth letter
      {"A\xff", 2},         // a byte that is not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(cell_width(c.text), c.cells) << c.text;
}

TEST(Unicode, SortingSetsCaseAccentsAndInvisiblesAside) {
  EXPECT_EQ(sorting_key("\xc3\x81"
                        "balos"),
            "abalos");
  EXPECT_EQ(sorting_key("Zo\xc3\xab"), sorting_key("zoe"));
  EXPECT_EQ(sorting_key("Zo\xe2\x80\x8b"
                        "e"),
            sorting_key("zoe"));
  // Not UTF-8: the bytes as they are, ASCII letters folded.
  EXPECT_EQ(sorting_key("AB\xff"), "ab\xff");
  std::string nfc;
  EXPECT_FALSE(to_nfc("Ann\xff", &nfc));
  EXPECT_EQ(matching_key("ANN\xff"), "ann\xff");
}

}  // namespace
