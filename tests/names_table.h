// Reads tests/fixtures/names.txt: names, the verdict the interview gives each,
// and which of them are one client. Shared by the Linux test and the probe
// that runs the same table under Wine.
#ifndef K10_TESTS_NAMES_TABLE_H_
#define K10_TESTS_NAMES_TABLE_H_

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

#include "text/utf8.h"

struct name_case {
  bool accepted = false;
  std::string client;  // "-" when not checked
  std::string name;    // UTF-8
  std::string what;
};

// `text` with each \u{HEX} written as UTF-8.
inline std::string unescaped_name(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t close = text.find('}', at);
    if (text.compare(at, 3, "\\u{") != 0 || close == std::string::npos) {
      out.push_back(text[at++]);
      continue;
    }
    append_utf8(&out, static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 3, nullptr, 16)));
    at = close + 1;
  }
  return out;
}

// The cases of the table; lines that are empty or begin with "#" are none.
inline std::vector<name_case> read_names_table(std::istream& in) {
  std::vector<name_case> cases;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    fields.resize(4);
    cases.push_back({fields[0] == "accept", fields[1], unescaped_name(fields[2]), fields[3]});
  }
  return cases;
}

#endif  // K10_TESTS_NAMES_TABLE_H_
