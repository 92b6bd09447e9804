/*
 * Voids one assessment of a client, or withdraws its void, without changing the record file: each
 * decision is a mark appended to a separate voids file. run_void checks the reason and the voids
 * file, collects the client's assessments with find_assessments, narrows them to one with chosen,
 * and hands that to save_void_mark. Saving counts as done only when the voids file, read back,
 * shows the new mark in force. A record and its marks are matched by the identity taken from the
 * record's fields and band.
 */
#include "interview/void_command.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <utility>

#include "platform/system_io.h"
#include "questionnaire/calendar.h"
#include "questionnaire/scoring.h"
#include "record/append_whole.h"
#include "record/record_file.h"
#include "text/printable.h"
#include "text/unicode.h"

namespace {

constexpr std::string_view saved_what = "void";

// unique_ptr does not call its deleter for a null pointer, so a failed open never reaches fclose.
struct close_stream {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_stream = std::unique_ptr<std::FILE, close_stream>;

// Names, dates and files are shown as a terminal can show them: a file
// edited by hand, or a name given on the command line, may hold escapes.
std::string client_named(const std::string& first_name, const std::string& last_name) {
  return printable(first_name + " " + last_name);
}

// The marks of the voids file at `path` into `ledger`; a file that is not
// there holds none.
bool read_ledger(const std::string& path, void_ledger* ledger, std::string* err) {
  // Asked before the open, so that the first void of a record file starts from an empty ledger,
  // while a file that is there but cannot be opened remains an error.
  if (voids_file_missing(path)) return true;
  std::string reason;
  owned_stream file(open_for_reading(path, false, &reason));
  if (!file) {
    *err = "cannot read " + path + ": " + with_owner(path, reason);
    return false;
  }
  if (starts_as_utf16(file.get())) {
    *err = path + ": " + std::string(utf16_words);
    return false;
  }
  // Marks enter the ledger as they are read, so a read that fails midway can leave some of them in
  // it. On false the callers give the ledger up.
  const auto take = [ledger](const void_mark& mark) { ledger->add(mark); };
  // A damaged line is named by the report; here the marks that read are enough.
  const auto skip = [](std::uint64_t, std::uint64_t) {};
  if (read_void_marks(file.get(), take, skip, &reason)) return true;
  *err = "cannot read " + path + ": " + reason;
  return false;
}

// The order that the dates of the whole file show, learned as a report
// learns it: from every date it reads, of every client's records and of
// damage, a reading later than an assessment could be dated telling nothing.
class date_tally {
 public:
  date_tally() {
    calendar_day today;
    local_date(&today.year, &today.month, &today.day);
    latest_ = latest_assessment_day(today);
  }
  void see(std::string_view date) {
    const order_evidence evidence = evidence_of(date, latest_);
    day_first_ += evidence.day_first;
    month_first_ += evidence.month_first;
  }
  std::optional<date_order> order() const {
    // The majority decides: three dates that show day first against one that shows month first
    // give day_first. A tie, which includes a file with no evidence at all, gives no order, and
    // names_date then tries both readings.
    if (day_first_ == month_first_) return std::nullopt;
    return day_first_ > month_first_ ? date_order::day_first : date_order::month_first;
  }

 private:
  calendar_day latest_;
  std::uint64_t day_first_ = 0;
  std::uint64_t month_first_ = 0;
};

// Every assessment of the client in the file, once each.
bool read_client(const std::string& path, const std::string& first_key, const std::string& last_key,
                 std::vector<void_candidate>* found, date_tally* dates, std::string* err) {
  std::string reason;
  owned_stream file(open_for_reading(path, false, &reason));
  if (!file) {
    *err = "cannot read " + path + ": " + with_owner(path, reason);
    return false;
  }
  record_reader reader(file.get());
  // Hooked to the reader instead of the loop below, which drops other clients' records: their
  // dates must still count towards the order of the file.
  reader.watch_dates([dates](std::string_view date) { dates->see(date); });
  std::unordered_set<record_identity, record_identity_hash> listed;
  stored_record record;
  std::string scratch;
  for (;;) {
    switch (reader.next(&record, &reason)) {
      case read_result::end:
        return true;
      case read_result::failed:
        *err = "cannot read " + path + ": " + reason;
        return false;
      case read_result::utf16:
        *err = path + ": " + std::string(utf16_words);
        return false;
      case read_result::damaged:
        // Goes on to the next record: one damaged stretch does not hide the client's later
        // assessments. The break below leaves only the switch.
        continue;
      case read_result::record:
        break;
    }
    // The keys are compared first, so that only this client's identities enter the set. insert
    // gives false in `second` for an identity already there, which drops a repeated record and
    // keeps its first copy.
    if (matching_key(record.fields.first_name) != first_key ||
        matching_key(record.fields.last_name) != last_key ||
        !listed.insert(identity_of(record.fields, record.band, &scratch)).second) {
      continue;
    }
    found->push_back({record, std::nullopt});
  }
}

// In the order of a report's history: those whose dates are days by day, in
// the places that they hold in the file, and each whose date is no day in
// its own place (as report/views' assessment_order gives them).
void sort_as_reported(std::vector<void_candidate>* found, std::optional<date_order> order) {
  // `places` holds the indexes that have a day, and `by_day` the same indexes sorted by that day.
  // With 5 October at 0, no day at 1 and 1 October at 2, places is 0 2 and by_day is 2 0: the
  // outer two change places and the middle one stays.
  std::vector<std::optional<calendar_day>> days;
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < found->size(); ++i) {
    days.push_back(day_of((*found)[i].record.fields.todays_date, order));
    if (days.back()) places.push_back(i);
  }
  std::vector<std::size_t> by_day = places;
  // Stable, so that assessments of one day keep their order in the file. Every index here comes
  // from `places`, so its day is set.
  std::stable_sort(by_day.begin(), by_day.end(), [&days](std::size_t a, std::size_t b) {
    return days[a]->serial() < days[b]->serial();
  });
  // A copy, since the loop still reads entries of `found` whose slots have already been given to
  // others.
  std::vector<void_candidate> sorted = *found;
  for (std::size_t i = 0; i < places.size(); ++i) sorted[places[i]] = (*found)[by_day[i]];
  *found = std::move(sorted);
}

// "01/10/2026 (total 34)", for lists of what there is; of twins, "01/10/2026
// (total 34, record 3, answers 3 4 3 4 3 4 3 4 3 3)".
std::string listed(const std::vector<void_candidate>& candidates) {
  std::string list;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const stored_record& record = candidates[i].record;
    if (!list.empty()) list += ", ";
    list += printable(record.fields.todays_date) + " (total " +
            std::to_string(record.fields.total) +
            (has_twin(candidates, i) ? ", " + told_apart(record) : std::string()) + ")";
  }
  return list;
}

// The one candidate that the script's request names, or the refusal.
const void_candidate* chosen(const void_request& request, const std::vector<void_candidate>& found,
                             std::optional<date_order> order, std::string* err) {
  const std::string client = client_named(request.first_name, request.last_name);
  const std::string path = printable(request.record_path);
  std::vector<void_candidate> dated;
  for (const void_candidate& candidate : found) {
    if (names_date(request.date, candidate.record.fields.todays_date, order) &&
        (!request.total || *request.total == candidate.record.fields.total)) {
      dated.push_back(candidate);
    }
  }
  const std::string which =
      "dated " + printable(request.date) +
      (request.total ? " with total " + std::to_string(*request.total) : std::string());
  if (dated.empty()) {
    *err = client + " has no assessment " + which + " in " + path + "; there are: " + listed(found);
    return nullptr;
  }
  const bool voiding = request.action == void_action::void_record;
  // Open means that the action would change something: for a void, a candidate not yet voided; for
  // a withdrawal, one that is voided.
  const auto open = std::count_if(dated.begin(), dated.end(), [&](const void_candidate& c) {
    return c.voided.has_value() != voiding;
  });
  if (open == 0) {
    *err = "the assessment of " + client + " " + which + " is " +
           (voiding ? "already voided" : "not voided");
    return nullptr;
  }
  // With no order known, one day can match two different dates: 3 April 2026 is 03/04/2026 read
  // day first and 04/03/2026 read month first. Comparing each with the first is enough to find a
  // difference. This comes before the advice on totals, because here the choice of reading is what
  // is open.
  if (open > 1 && !order && std::any_of(dated.begin(), dated.end(), [&](const auto& c) {
        return c.record.fields.todays_date != dated.front().record.fields.todays_date;
      })) {
    *err = printable(request.date) + " names " + std::to_string(open) + " assessments of " +
           client + " in " + path +
           ", as its dates read both day first and month first: " + listed(dated) +
           "; give the date as stored, or --dates dmy or mdy";
    return nullptr;
  }
  if (open > 1) {
    const bool totals_tell = std::none_of(dated.begin() + 1, dated.end(), [&](const auto& c) {
      return c.record.fields.total == dated.front().record.fields.total;
    });
    *err = client + " has " + std::to_string(open) + " assessments " + which + " in " + path +
           ": " + listed(dated) +
           (totals_tell && !request.total
                ? "; give --total"
                : "; they differ only in their answers: choose one with k10 void at a terminal");
    return nullptr;
  }
  // Repeats the tests on `found` itself, because `dated` holds copies that end with this function.
  // Just one candidate passes at this point.
  for (const void_candidate& candidate : found) {
    if (names_date(request.date, candidate.record.fields.todays_date, order) &&
        (!request.total || *request.total == candidate.record.fields.total) &&
        candidate.voided.has_value() != voiding) {
      return &candidate;
    }
  }
  return nullptr;
}

// Reads the voids file back after a mark was saved: true when that mark is
// the one in force on its record.
bool holds_after_saving(const std::string& voids, const void_mark& mark, std::string* err) {
  // Read afresh from the file, so that the check covers what was really stored. No mark in force,
  // or one that differs in action, time, `by` or reason, is a failure, even though the new mark
  // may already stand in the file.
  void_ledger after;
  if (!read_ledger(voids, &after, err)) return false;
  const void_mark* held = after.in_force(mark.record);
  if (held != nullptr && held->action == mark.action && held->at == mark.at &&
      held->by == mark.by && held->reason == mark.reason) {
    return true;
  }
  *err = "the mark was saved to " + printable(voids) +
         ", but it does not read back as the one in force there; k10 report names what is "
         "wrong with that file";
  return false;
}

}  // namespace

// The order of dates is known only once the whole file has been read, so sorting comes after
// read_client, and the marks are looked up last. A client without assessments is no failure:
// `found` is then empty and the result true. `order` may be null when the caller has no use for
// it.
bool find_assessments(const std::string& path, const std::string& first_name,
                      const std::string& last_name, std::vector<void_candidate>* found,
                      std::string* err, std::optional<date_order> given,
                      std::optional<date_order>* order) {
  found->clear();
  date_tally dates;
  if (!read_client(path, matching_key(first_name), matching_key(last_name), found, &dates, err)) {
    return false;
  }
  // An order given by the caller wins, whatever the dates in the file suggest.
  const std::optional<date_order> read_in = given ? given : dates.order();
  if (order != nullptr) *order = read_in;
  sort_as_reported(found, read_in);
  void_ledger ledger;
  if (!read_ledger(voids_path_for(path), &ledger, err)) return false;
  for (void_candidate& candidate : *found) {
    if (const void_mark* mark =
            ledger.void_of(identity_of(candidate.record.fields, candidate.record.band))) {
      // Copied, since the ledger that the mark belongs to ends with this function.
      candidate.voided = *mark;
    }
  }
  return true;
}

bool names_date(const std::string& given, const std::string& stored,
                std::optional<date_order> order) {
  // The same text matches before any reading is tried, so an assessment whose stored date is no
  // day can still be named by typing it as stored.
  if (given == stored) return true;
  const std::optional<calendar_day> day = day_given(given, order);
  if (!day) return false;
  // A stored date that is no day gives an empty optional, which never equals the set `day`.
  if (order) return day_of(stored, order) == day;
  for (const date_order reading : {date_order::day_first, date_order::month_first}) {
    if (day_of(stored, reading) == day) return true;
  }
  return false;
}

std::string told_apart(const stored_record& record) {
  std::string text = "record " + std::to_string(record.number) + ", answers";
  for (const std::int32_t answer : record.fields.answers) text += " " + std::to_string(answer);
  return text;
}

// Dates are compared as stored text, so one day written in two ways makes no twins. `at` must be
// an index into `candidates`.
bool has_twin(const std::vector<void_candidate>& candidates, std::size_t at) {
  const assessment& fields = candidates[at].record.fields;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i != at && candidates[i].record.fields.todays_date == fields.todays_date &&
        candidates[i].record.fields.total == fields.total) {
      return true;
    }
  }
  return false;
}

std::string described(const stored_record& record) {
  return client_named(record.fields.first_name, record.fields.last_name) + ", " +
         printable(record.fields.todays_date) + ", total " + std::to_string(record.fields.total) +
         " (" + std::string(band_name(record.band)) + ")";
}

bool check_voids_file(const std::string& path, std::string* err) {
  const std::string voids = voids_path_for(path);
  // Asked before check_append_to, so that a voids path in conflict with the record file is refused
  // before any attempt to append there.
  if (const std::string reason = same_file_problem(voids, path); !reason.empty()) {
    *err = cannot_save(saved_what, voids, reason);
    return false;
  }
  return check_append_to(voids, saved_what, err);
}

// Returns true only when the mark was appended and read back as the one in force. False does not
// prove that nothing was written, since the reading back can fail after the append. The
// confirmation is printed last, so it never announces a void that does not hold.
bool save_void_mark(const std::string& path, void_action action, const stored_record& record,
                    const std::string& reason, std::ostream& out, std::string* err,
                    const std::function<void(const std::string&)>& tell) {
  const std::string voids = voids_path_for(path);
  // `tell` must hold a function: calling an empty std::function throws.
  const auto told = [&tell](const std::string& message) { tell(printable(message)); };
  const record_identity id = identity_of(record.fields, record.band);
  void_ledger before;
  if (!read_ledger(voids, &before, err)) return false;
  // Never stamped before a mark already made on the record, by a clock that ran fast.
  const void_mark mark = mark_now(action, record, reason, before.latest_time(id));
  if (!append_void_mark(voids, mark, err, told, path)) {
    *err = printable(*err);
    return false;
  }
  if (!holds_after_saving(voids, mark, err)) return false;
  if (action == void_action::void_record) {
    out << "Voided: " << described(record) << ", marked in " << printable(voids)
        << " as entered in error; reports leave it out. " << printable(path) << " is unchanged.\n";
  } else {
    out << "Void withdrawn: " << described(record) << " counts again, as marked in "
        << printable(voids) << ". " << printable(path) << " is unchanged.\n";
  }
  // The result does not depend on `out`: the mark is already saved, whatever becomes of the
  // message.
  out.flush();
  return true;
}

namespace {

bool void_scripted(const void_request& request, std::ostream& out, std::string* err,
                   const std::function<void(const std::string&)>& tell) {
  // The reason and the voids file are checked before the records are read, so a request that could
  // not be saved ends early.
  if (const std::string problem = reason_problem(request.reason); !problem.empty()) {
    *err = problem;
    return false;
  }
  if (!check_voids_file(request.record_path, err)) return false;
  std::vector<void_candidate> found;
  std::optional<date_order> order;
  if (!find_assessments(request.record_path, request.first_name, request.last_name, &found, err,
                        request.dates, &order)) {
    return false;
  }
  // Handled here because the refusal in chosen goes on to list the assessments there are, which
  // needs at least one.
  if (found.empty()) {
    *err = request.record_path + " holds no assessment of " +
           client_named(request.first_name, request.last_name);
    return false;
  }
  // Points into `found`, which therefore has to outlive the save below.
  const void_candidate* candidate = chosen(request, found, order, err);
  if (candidate == nullptr) return false;
  return save_void_mark(request.record_path, request.action, candidate->record, request.reason, out,
                        err, tell);
}

}  // namespace

bool run_void(const void_request& request, std::ostream& out, std::string* err,
              const std::function<void(const std::string&)>& tell) {
  // Messages from the steps above can carry paths as they were given, so the error is made
  // printable here, at the one way out for failures.
  if (void_scripted(request, out, err, tell)) return true;
  *err = printable(*err);
  return false;
}
