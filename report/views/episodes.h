// The words of an episode of care, the one place every report takes them
// from: CSV and JSON carry its number under `code`; a narrow column shows
// "episode 2"; a history names it "Episode 2 of 3".
#ifndef K10_REPORT_VIEWS_EPISODES_H_
#define K10_REPORT_VIEWS_EPISODES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct episode_words {
  std::string_view code;
  std::string_view column;
  std::string_view sentence;
};

constexpr episode_words episode_table{"episode", "episode", "Episode"};

// "episode 2"
inline std::string episode_column(std::uint32_t number) {
  return std::string(episode_table.column) + " " + std::to_string(number);
}

// "Episode 2 of 3"
inline std::string episode_sentence(std::uint32_t number, std::size_t episodes) {
  return std::string(episode_table.sentence) + " " + std::to_string(number) + " of " +
         std::to_string(episodes);
}

#endif  // K10_REPORT_VIEWS_EPISODES_H_
