/*
 * Decides which records belong to one client, in what order clients and assessments stand, and how
 * changes, attention, episodes and unread dates are put into words. client_index is the one part
 * that keeps state: it turns a pair of names into a key, finds the key by its hash and gives each
 * new one the next number. The functions on orders and episodes take plain vectors and answer with
 * positions or numbers, so their callers keep the records. The sentence builders only read a
 * caseload, client_row or client_history, whose counts, flags and changes must be filled in before
 * they are called.
 */
#include "report/rows.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "questionnaire/decimal.h"
#include "report/safe_text.h"
#include "text/unicode.h"

namespace {

// A tab is never part of a name.
void append_client_key(std::string* key, std::string_view first_name, std::string_view last_name) {
  append_matching_key(key, first_name);
  // Keeps the place where the first name ends: without it "Ann" "Lee" and "An" "nLee" would give
  // one key and be counted as one client.
  key->push_back('\t');
  append_matching_key(key, last_name);
}

}  // namespace

// Built by the same helper as the keys in client_index, so the result can be compared with
// client_index::key().
std::string client_key(std::string_view first_name, std::string_view last_name) {
  std::string key;
  append_client_key(&key, first_name, last_name);
  return key;
}

// Only the ends are stored, so a key begins where the one before it ends: with keys of 7 and 6
// bytes the ends are 7 and 13, and client 1 is the 6 bytes from 7 on. `client` must be below
// size(). The view points into keys_, so it must not be kept across a find_or_add that adds a
// client and may move that storage.
std::string_view client_index::key(std::size_t client) const {
  const std::size_t begin = client == 0 ? 0 : key_ends_[client - 1];
  return std::string_view(keys_).substr(begin, key_ends_[client] - begin);
}

// Searches from the slot the hash gives, one slot at a time, until it meets the key or an empty
// slot. The empty slot that ends a failed search is the one the new client takes.
std::size_t client_index::find_or_add(std::string_view first_name, std::string_view last_name,
                                      bool* added) {
  // Kept between calls so that looking up a known client can reuse its storage.
  scratch_.clear();
  append_client_key(&scratch_, first_name, last_name);
  const std::size_t hash = std::hash<std::string_view>{}(scratch_);
  // Must come before the mask is taken: with no slots, size() - 1 would wrap round and the search
  // would read outside the table.
  if (slots_.empty()) grow();
  // The number of slots is a power of two (64, then doubled), so the mask does the work of a
  // remainder.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t client = slots_[slot] - 1;
    // The hash is compared first because it is cheap; the key still decides, since two different
    // keys can share a hash.
    if (hashes_[client] == hash && key(client) == scratch_) {
      *added = false;
      return client;
    }
  }
  // Taken before hashes_ grows, as size() counts its entries; keys_, key_ends_ and hashes_ must
  // gain their entries together to stay in step.
  const std::size_t client = size();
  keys_.append(scratch_);
  key_ends_.push_back(keys_.size());
  hashes_.push_back(hash);
  slots_[slot] = static_cast<std::uint32_t>(client + 1);
  // At most half full, so that a search meets an empty slot soon.
  if (size() * 2 > slots_.size()) grow();
  *added = true;
  return client;
}

// Places the clients again from their stored hashes; no key is hashed or compared, since the
// clients are already known to differ. The first table has 64 slots, and the 33rd client (66 > 64)
// brings it to 128.
void client_index::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t client = 0; client < size(); ++client) {
    std::size_t slot = hashes_[client] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(client + 1);
  }
  slots_.swap(slots);
}

// Walks both keys at once, a byte or a whole run of digits at a time. "P5" and "P49" agree on "P",
// then a run of one digit meets a run of two, so "P5" is first. "P05" and "P5" are equal here:
// neither sorts before the other.
bool sorts_before(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Two runs of digits: the one with fewer digits after its leading
      // zeros is the smaller; runs of one length compare digit by digit.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      // Both positions are now past the leading zeros, so a run of zeros alone has length 0, and
      // "0" equals "00".
      std::size_t a_end = i;
      std::size_t b_end = j;
      while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
      while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
      // Comparing lengths and then digits never turns a run into a number, so a long client id
      // cannot overflow.
      if (a_end - i != b_end - j) return a_end - i < b_end - j;
      const int order = a.substr(i, a_end - i).compare(b.substr(j, b_end - j));
      if (order != 0) return order < 0;
      // The runs are equal in value but may differ in length by their zeros, so from here i and j
      // can differ.
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) {
      // Taken as unsigned because char may be signed: the bytes of a letter beyond ASCII would
      // then be negative and sort before "a".
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    }
    ++i;
    ++j;
  }
  // One key has ended, and it sorts first if the other goes on. What is left is compared, not the
  // full sizes, which leading zeros can make unequal.
  return a.size() - i < b.size() - j;
}

std::int64_t total_change(std::int32_t earlier, std::int32_t later) {
  // Widened before subtracting, so the difference of any two 32-bit totals fits.
  return std::int64_t{later} - earlier;
}

assessment_row row_of(const stored_record& record) {
  assessment_row row;
  // A pointer, not a copy: the record must not be a temporary, nor move while the row is in use.
  row.record = &record;
  row.k6 = k6_score(record.fields.answers);
  return row;
}

static_assert(highest_total == 50, "the band shown for a total beyond the scale names it");

std::string_view shown_band(score_band band) {
  return band == score_band::out_of_range ? "over 50" : band_name(band);
}

// For the days 5 March, none, 2 January the dated positions are 0 and 2, by day they are 2 and 0,
// and the result is 2, 1, 0: the undated one stays in the middle.
std::vector<std::size_t> assessment_order(const std::vector<std::optional<calendar_day>>& days) {
  std::vector<std::size_t> order(days.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The dated ones, by day; file order already, so a stable sort keeps it
  // within one day. Then back into the places the dated ones hold.
  std::vector<std::size_t> dated;
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i]) dated.push_back(i);
  }
  std::vector<std::size_t> by_day = dated;
  // Reading the days without a check is sound here because `dated` holds only positions that have
  // one.
  std::stable_sort(by_day.begin(), by_day.end(), [&days](std::size_t a, std::size_t b) {
    return days[a]->serial() < days[b]->serial();
  });
  for (std::size_t i = 0; i < dated.size(); ++i) order[dated[i]] = by_day[i];
  return order;
}

// The switch has no default, so a compiler that checks enum switches can point out a class added
// later; no_change leaves by the return below.
std::string_view short_class_name(change_class kind) {
  switch (kind) {
    case change_class::improvement:
      return "improved";
    case change_class::deterioration:
      return "worse";
    case change_class::no_change:
      break;
  }
  return "no change";
}

std::string attention_text(const client_row& client) {
  std::string text;
  const auto add = [&text](const std::string& reason) {
    if (!text.empty()) text += "; ";
    text += reason;
  };
  if ((client.attention & severe_latest) != 0) {
    add("latest total " + std::to_string(attention_total) + " or more");
  }
  if ((client.attention & deteriorated) != 0)
    add(std::string(change_class_name(change_class::deterioration)));
  // The flag alone is not enough: the sentence needs the number of days, so without one the reason
  // is left out.
  if ((client.attention & not_seen) != 0 && client.days_since_latest) {
    add("not seen for " + std::to_string(*client.days_since_latest) + " days");
  }
  // Not tied to a flag, so the text can be non-empty for a client whose `attention` is 0.
  if (client.days_undecided) add(std::string(dates_both_ways));
  return text;
}

std::string_view change_class_code(change_class kind) {
  switch (kind) {
    case change_class::improvement:
      return "improvement";
    case change_class::deterioration:
      return "deterioration";
    case change_class::no_change:
      break;
  }
  return "no_change";
}

// The order of the list is the order of the codes: flags 1 and 4 together, 5, give
// "latest_30_or_more not_seen".
std::string attention_codes(unsigned attention) {
  std::string codes;
  for (const auto& [flag, code] :
       {std::pair{severe_latest, "latest_30_or_more"}, std::pair{deteriorated, "deterioration"},
        std::pair{not_seen, "not_seen"}}) {
    if ((attention & flag) == 0) continue;
    if (!codes.empty()) codes.push_back(' ');
    codes += code;
  }
  return codes;
}

// The number comes from significant_points in both cases; only the reason given for it differs.
std::string change_rule_text(const change_rule& rule) {
  const std::string points = std::to_string(significant_points(rule));
  if (rule.points_given) {
    return "A change of " + points +
           " points or more from the first total is significant, as --change-points gives.";
  }
  char sd[32];
  std::snprintf(sd, sizeof sd, "%g, %d", national_start_sd, national_start_sd_year);
  return "A change of " + points +
         " points or more from the first total is significant: half the national standard "
         "deviation of first totals (" +
         sd + "), the effect-size rule of the PMHC minimum data set.";
}

// Adds half the divisor before a whole-number division: 1 of 8 is (200 + 8) / 16 = 13, from 12.5.
// A whole of 0 gives 0 instead of dividing by it. Shares are rounded one by one and need not add
// up to 100: three thirds give 33 each.
std::uint64_t percent_of(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0 : (part * 200 + whole) / (2 * whole);
}

std::string_view sort_text(caseload_order order) {
  switch (order) {
    case caseload_order::latest:
      return "by latest total, highest first";
    case caseload_order::change:
      return "by change, the largest rise first";
    case caseload_order::seen:
      return "by days since the latest assessment, most first";
    case caseload_order::name:
      break;
  }
  return "by name";
}

// The thresholds are read from the constants and the caseload, so the sentence follows them. The
// order it ends with is the one more_urgent compares by, and the two must be changed together.
std::string attention_rule_text(const caseload& caseload) {
  return "A client needs attention when the latest total is " + std::to_string(attention_total) +
         " or more, when the current episode of care shows a " +
         std::string(change_class_name(change_class::deterioration)) +
         ", or when the latest assessment, with a total of " + std::to_string(lapse_total) +
         " or more, is more than " + std::to_string(caseload.not_seen_days) + " days before " +
         caseload.as_of.iso() +
         "; the highest latest total first, then the largest rise, then the longest unseen.";
}

namespace {

// Only 1 takes the singular, so 0 gives "0 clients". The words may carry a verb, which then agrees
// with the count.
std::string counted(std::uint64_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// "from 2026-01-01 to 2026-12-31", "from 2026-01-01 on", "up to 2026-12-31".
std::string period_text(const std::optional<calendar_day>& from,
                        const std::optional<calendar_day>& to) {
  if (from && to) return "from " + from->iso() + " to " + to->iso();
  if (from) return "from " + from->iso() + " on";
  if (to) return "up to " + to->iso();
  return std::string();
}

}  // namespace

std::string attention_heading(const caseload& caseload) {
  // Each record without a name has a row of its own but is no client: 12 rows with 2 unnamed are
  // 10 clients. The subtraction is unsigned, so `unnamed` must not exceed the rows.
  const std::uint64_t clients = caseload.rows.size() - caseload.unnamed;
  const std::size_t flagged = caseload.attention.size();
  // "none" only when every client could be judged.
  std::string text =
      "Needs attention: " +
      (flagged == 0 && caseload.not_judged == 0 ? std::string("none") : std::to_string(flagged)) +
      " of " + counted(clients, "client", "clients");
  if (caseload.ended > 0) text += "; " + std::to_string(caseload.ended) + " ended well";
  if (caseload.not_judged > 0) {
    text += "; " + std::to_string(caseload.not_judged) + " not judged by date";
  }
  return text;
}

// One sentence for each count above 0, a blank between them; empty when none applies.
std::string attention_notes(const caseload& caseload) {
  std::string notes;
  const auto add = [&notes](const std::string& sentence) {
    if (!notes.empty()) notes += " ";
    notes += sentence;
  };
  if (caseload.after_as_of > 0) {
    add("As of " + caseload.as_of.iso() + ": " +
        counted(caseload.after_as_of, "assessment dated after it is",
                "assessments dated after it are") +
        " left out, as with --to.");
  }
  if (caseload.days_undecided > 0) {
    add("For " + counted(caseload.days_undecided, "client", "clients") +
        " the days since the latest assessment depend on whether the dates are read day first "
        "or month first, which they cannot decide: counted from the later reading (\"" +
        std::string(dates_both_ways) + "\"); --dates dmy or --dates mdy decides it.");
  }
  if (caseload.not_judged > 0) {
    add(counted(caseload.not_judged, "client has", "clients have") +
        " no date that reads as a day, so whether they were seen lately could not be judged.");
  }
  if (caseload.unnamed > 0) {
    add(counted(caseload.unnamed, "record has", "records have") +
        " no name: each is listed on its own, outside attention and the outcomes.");
  }
  return notes;
}

std::string ended_rule_text(const caseload& caseload) {
  return "Ended well: " + counted(caseload.ended, "client", "clients") +
         " not seen for more than " + std::to_string(caseload.not_seen_days) +
         " days, with a latest total under " + std::to_string(lapse_total);
}

// Empty unless some client is past a first episode, since otherwise the current episode is all
// there is to tell.
std::string current_episode_note(const caseload& caseload) {
  const bool several = std::any_of(caseload.rows.begin(), caseload.rows.end(),
                                   [](const client_row& row) { return row.episode > 1; });
  if (!several) return std::string();
  return "Assessments, first, latest and change are those of each client's current episode of "
         "care: an assessment more than " +
         std::to_string(caseload.episode_gap) + " days after the previous one starts a new one.";
}

std::string outcomes_text(const caseload& caseload) {
  const std::uint64_t episodes = caseload.summary.followed;
  std::string text = episodes == 0 ? "no episode of care has two assessments or more"
                                   : "of " + counted(episodes, "episode", "episodes") +
                                         " of care with two assessments or more";
  if (caseload.from || caseload.to) {
    text += ", of those whose latest assessment is " + period_text(caseload.from, caseload.to);
  }
  return text;
}

std::string episodes_note(const client_history& history) {
  if (history.episodes.size() < 2) return std::string();
  return counted(history.episodes.size(), "episode", "episodes") +
         " of care: an assessment more than " + std::to_string(history.episode_gap) +
         " days after the previous one starts a new episode, and the outcome is the current "
         "episode's.";
}

// The episode's `first` and `latest` are positions in history.rows.
std::string episode_outcome(const client_history& history, const episode_span& episode) {
  const assessment_row& first = history.rows[episode.first];
  const assessment_row& latest = history.rows[episode.latest];
  std::string text = "first total " + std::to_string(first.record->fields.total);
  // Leaves before any change is read. The lines below take both optionals unchecked, so the latest
  // row of an episode with two assessments or more must have its change and class set.
  if (episode.first == episode.latest) return text + "; one assessment, so no change yet";
  return text + ", latest total " + std::to_string(latest.record->fields.total) + ", change " +
         signed_change(*latest.change_from_first) + ": " +
         std::string(change_class_name(*latest.class_from_first));
}

// Starts with a blank so that it can follow other text directly, as in " from 2026-01-01 on; 2
// records lie outside that period".
std::string outside_period_text(const client_history& history) {
  if (!history.from && !history.to) return std::string();
  std::string text = " " + period_text(history.from, history.to);
  if (history.outside_period > 0) {
    text += "; " + counted(history.outside_period, "record lies", "records lie") +
            " outside that period";
  }
  return text;
}

// Picks the spelling used most often, and among equals the one with the higher `latest`: counts 2,
// 3, 3 with latest 9, 4, 7 give position 2. Both vectors must be of one length; empty ones give 0,
// which is then no valid position.
std::size_t display_spelling(const std::vector<std::uint64_t>& counts,
                             const std::vector<std::size_t>& latest) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best] || (counts[i] == counts[best] && latest[i] > latest[best])) {
      best = i;
    }
  }
  return best;
}

// Clients equal in all three are not before each other, as a sort requires.
bool more_urgent(const client_row& a, const client_row& b) {
  if (a.latest_total != b.latest_total) return a.latest_total > b.latest_total;
  if (a.change != b.change) return a.change > b.change;
  // Unknown days count as -1, which puts the client after one seen 0 days ago.
  return a.days_since_latest.value_or(-1) > b.days_since_latest.value_or(-1);
}

// The gap is measured from the previous assessment that counts, not from the start of the episode.
// With a gap of 90, days 0, 60, none and 160 by date give 1, 1, 0, 2, as 160 - 60 is over 90;
// exactly 90 would stay in the episode. The days must come in date order, because a step back
// never opens a new episode.
std::vector<std::uint32_t> episode_numbers(const std::vector<std::optional<calendar_day>>& days,
                                           bool by_date, std::int32_t gap) {
  std::vector<std::uint32_t> numbers(days.size(), 0);
  std::uint32_t episode = 0;
  std::optional<calendar_day> previous;
  for (std::size_t i = 0; i < days.size(); ++i) {
    // Keeps the number 0 and leaves `previous` alone, so the next gap reaches across it.
    if (!counts_for_change(by_date, days[i])) continue;
    // When no date reads as a day, `previous` stays empty and everything falls into episode 1.
    if (episode == 0 || (previous && days[i]->serial() - previous->serial() > gap)) ++episode;
    numbers[i] = episode;
    previous = days[i];
  }
  return numbers;
}

std::string client_label(const client_row& client) {
  if (!client.unnamed.empty()) return "no name: " + client.unnamed;
  return full_name(client.first_name, client.last_name);
}

std::string unnamed_label(std::string_view source, std::uint64_t number) {
  return std::string(source) + " record " + std::to_string(number);
}

std::string full_name(std::string_view first_name, std::string_view last_name) {
  std::string name(first_name);
  if (!last_name.empty()) name.append(" ").append(last_name);
  return name;
}

std::string dates_note(const dates_told& dates, bool text_only, std::size_t unread,
                       std::string_view when_text, std::string_view when_unread) {
  // Comes first, so the count of unread dates is not told in this case. A date such as 03/04/2026
  // reads as 3 April or as March 4, and only --dates can settle it.
  if (dates.undecided && text_only) {
    return "The dates are shown as written" + std::string(when_text) +
           ": they read day first and month first alike, and nothing in the file tells which; "
           "give --dates dmy or --dates mdy.";
  }
  if (unread == 0) return std::string();
  const bool one = unread == 1;
  return std::to_string(unread) + (one ? " date does" : " dates do") + " not read as a day, read " +
         (dates.order == date_order::month_first ? "month first" : "day first") +
         (dates.order_given ? " (as --dates gives)" : " (as the file's dates show)") + ": " +
         std::string(when_unread) + ".";
}

std::string dates_note(const client_history& history) {
  const bool one = history.dates_unread == 1;
  // by_date means that some date reads as a day, so its opposite is the text_only case. The ending
  // is worded for one date or several to match the count that dates_note puts before it.
  return dates_note(history.dates, !history.by_date, history.dates_unread, " and in file order",
                    std::string(one ? "it stays" : "they stay") + " where the file has " +
                        (one ? "it" : "them") + ", off the time line, with no change taken");
}
