#include "report/views/attention.h"

#include "report/views/rows.h"

std::string attention_text(const client_row& client) {
  std::string text;
  for (const attention_words& words : attention_table) {
    if ((client.attention & words.reason) == 0) continue;
    if (words.reason == not_seen && !client.days_since_latest) continue;
    if (!text.empty()) text += "; ";
    text += words.sentence;
    if (words.reason == not_seen) text += " " + std::to_string(*client.days_since_latest) + " days";
  }
  if (client.days_undecided) {
    if (!text.empty()) text += "; ";
    text += dates_both_ways;
  }
  return text;
}

std::string attention_codes(unsigned attention) {
  std::string codes;
  for (const attention_words& words : attention_table) {
    if ((attention & words.reason) == 0) continue;
    if (!codes.empty()) codes.push_back(' ');
    codes += words.code;
  }
  return codes;
}
