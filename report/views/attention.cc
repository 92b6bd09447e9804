/*
 * Turns a client's attention flags into sentences or codes by walking attention_table, whose order
 * is the order the reasons come out in.
 */
#include "report/views/attention.h"

#include <charconv>
#include <iterator>

#include "report/views/rows.h"

void append_attention_text(std::string* out, const client_row& client) {
  const std::size_t start = out->size();
  // Measured from start, so that text already in out draws no "; " before the first reason.
  const auto separate = [out, start] {
    if (out->size() != start) out->append("; ");
  };
  for (const attention_words& words : attention_table) {
    if ((client.attention & words.reason) == 0) continue;
    // Without the days the sentence would break off after "for"; append_attention_codes still
    // gives the code.
    if (words.reason == not_seen && !client.days_since_latest) continue;
    separate();
    out->append(words.sentence);
    if (words.reason == not_seen) {
      // Holds any 64-bit number, at most 20 characters, so to_chars cannot run out of room.
      char digits[24];
      const auto end =
          std::to_chars(std::begin(digits), std::end(digits), *client.days_since_latest);
      out->append(" ").append(digits, static_cast<std::size_t>(end.ptr - digits)).append(" days");
    }
  }
  // Said even when no reason is flagged.
  if (client.days_undecided) {
    separate();
    out->append(dates_both_ways);
  }
}

std::string attention_text(const client_row& client) {
  std::string text;
  append_attention_text(&text, client);
  return text;
}

// Flags of 5 (1 + 4) give "latest_30_or_more not_seen"; 0 appends nothing.
void append_attention_codes(std::string* out, unsigned attention) {
  bool first = true;
  for (const attention_words& words : attention_table) {
    if ((attention & words.reason) == 0) continue;
    if (!first) out->push_back(' ');
    out->append(words.code);
    first = false;
  }
}

std::string attention_codes(unsigned attention) {
  std::string codes;
  append_attention_codes(&codes, attention);
  return codes;
}
