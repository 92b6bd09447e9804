/*
 * Turns a client's attention flags into the words of a list or the codes that CSV and JSON carry.
 * Both walk attention_table, so the table sets the order of the reasons, not the value of their
 * flags. The append functions write onto the caller's string, and the functions that return a
 * string wrap them.
 */
#include "report/views/attention.h"

#include <charconv>
#include <iterator>

#include "report/views/episodes.h"
#include "report/views/rows.h"
#include "text/printable.h"

namespace {

// The longest std::int64_t takes 20 characters with its sign, so 24 hold every value;
// std::to_chars writes no terminating zero, hence the length taken from end.ptr.
void append_number(std::string* out, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number);
  out->append(digits, static_cast<std::size_t>(end.ptr - digits));
}

// What follows a reason's words: the days, the rise, the return, the K6.
void append_detail(std::string* out, attention_reason reason, const client_row& client) {
  switch (reason) {
    case not_seen:
    case closure:
      out->push_back(' ');
      // Read without a check, as append_attention_text skips both reasons when days_since_latest
      // is empty.
      append_number(out, *client.days_since_latest);
      out->append(" days");
      break;
    case rose:
      out->push_back(' ');
      append_number(out, client.change_from_previous.value_or(0));
      out->append(" since ").append(printable(client.previous_date));
      break;
    case returned:
      if (client.days_away) {
        out->push_back(' ');
        append_number(out, *client.days_away);
        out->append(" days");
      }
      out->append(" at ");
      append_number(out, client.first_total);
      out->append(", ended at ");
      append_number(out, client.earlier_episode_latest.value_or(0));
      break;
    case k6_serious:
      out->push_back(' ');
      append_number(out, client.latest_k6.value_or(0));
      out->append(", ");
      append_number(out, k6_serious_distress);
      out->append(" or more");
      break;
    // Their sentence in the table is complete and takes nothing from the row.
    case severe_latest:
    case deteriorated:
      break;
  }
}

}  // namespace

void append_attention_text(std::string* out, const client_row& client) {
  // The string may already hold the caller's text, so a separator goes in only once this call has
  // added something.
  const std::size_t start = out->size();
  const auto separate = [out, start] {
    if (out->size() != start) out->append("; ");
  };
  for (const attention_words& words : attention_table) {
    if ((client.attention & words.reason) == 0) continue;
    const bool days = words.reason == not_seen || words.reason == closure;
    if (days && !client.days_since_latest) continue;
    separate();
    out->append(words.sentence);
    append_detail(out, words.reason, client);
  }
  // A client to call in a later episode: since when.
  if ((client.attention & call_reasons) != 0 && client.episode > 1) {
    separate();
    out->append(episode_column(client.episode))
        .append(" since ")
        .append(printable(client.first_date));
  }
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

// Flags 8 and 32 together (40) append "rise_since_previous k6_13_or_more"; 0 appends nothing.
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
