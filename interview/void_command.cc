#include "interview/void_command.h"

#include <algorithm>
#include <filesystem>
#include <limits>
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
  std::error_code missing;
  if (!std::filesystem::exists(std::filesystem::u8path(path), missing) && !missing) return true;
  std::string reason;
  owned_stream file(open_for_reading(path, false, &reason));
  if (!file) {
    *err = "cannot read " + path + ": " + with_owner(path, reason);
    return false;
  }
  const auto take = [ledger](const void_mark& mark) { ledger->add(mark); };
  // A damaged line is named by the report; here the marks that read are enough.
  const auto skip = [](std::uint64_t, std::uint64_t) {};
  if (read_void_marks(file.get(), take, skip, &reason)) return true;
  *err = "cannot read " + path + ": " + reason;
  return false;
}

// Every assessment of the client in the file, once each.
bool read_client(const std::string& path, const std::string& first_key, const std::string& last_key,
                 std::vector<void_candidate>* found, std::string* err) {
  std::string reason;
  owned_stream file(open_for_reading(path, false, &reason));
  if (!file) {
    *err = "cannot read " + path + ": " + with_owner(path, reason);
    return false;
  }
  record_reader reader(file.get());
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
        *err = path + ": " + std::string(utf16_refusal);
        return false;
      case read_result::damaged:
        continue;
      case read_result::record:
        break;
    }
    if (matching_key(record.fields.first_name) != first_key ||
        matching_key(record.fields.last_name) != last_key ||
        !listed.insert(identity_of(record.fields, record.band, &scratch)).second) {
      continue;
    }
    found->push_back({record, std::nullopt});
  }
}

// By date, in the order that the client's own dates show; those whose dates
// are no day after the others, in file order.
void sort_by_date(std::vector<void_candidate>* found) {
  int day_first = 0;
  int month_first = 0;
  for (const void_candidate& candidate : *found) {
    const order_evidence evidence = evidence_of(candidate.record.fields.todays_date);
    day_first += evidence.day_first;
    month_first += evidence.month_first;
  }
  const std::optional<date_order> order =
      day_first > month_first   ? std::optional(date_order::day_first)
      : month_first > day_first ? std::optional(date_order::month_first)
                                : std::nullopt;
  std::vector<std::pair<long, void_candidate>> keyed;
  for (void_candidate& candidate : *found) {
    const std::optional<calendar_day> day = day_of(candidate.record.fields.todays_date, order);
    keyed.emplace_back(day ? day->serial() : std::numeric_limits<long>::max(),
                       std::move(candidate));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  found->clear();
  for (auto& [day, candidate] : keyed) found->push_back(std::move(candidate));
}

// "01/10/2026 (total 34)", for lists of what there is.
std::string date_and_total(const stored_record& record) {
  return printable(record.fields.todays_date) + " (total " + std::to_string(record.fields.total) +
         ")";
}

std::string listed(const std::vector<void_candidate>& candidates) {
  std::string list;
  for (const void_candidate& candidate : candidates) {
    if (!list.empty()) list += ", ";
    list += date_and_total(candidate.record);
  }
  return list;
}

// The one candidate that the script's request names, or the refusal.
const void_candidate* chosen(const void_request& request, const std::vector<void_candidate>& found,
                             std::string* err) {
  const std::string client = client_named(request.first_name, request.last_name);
  const std::string path = printable(request.record_path);
  std::vector<void_candidate> dated;
  for (const void_candidate& candidate : found) {
    if (names_date(request.date, candidate.record.fields.todays_date) &&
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
  const auto open = std::count_if(dated.begin(), dated.end(), [&](const void_candidate& c) {
    return c.voided.has_value() != voiding;
  });
  if (open == 0) {
    *err = "the assessment of " + client + " " + which + " is " +
           (voiding ? "already voided" : "not voided");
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
  for (const void_candidate& candidate : found) {
    if (names_date(request.date, candidate.record.fields.todays_date) &&
        (!request.total || *request.total == candidate.record.fields.total) &&
        candidate.voided.has_value() != voiding) {
      return &candidate;
    }
  }
  return nullptr;
}

}  // namespace

bool find_assessments(const std::string& path, const std::string& first_name,
                      const std::string& last_name, std::vector<void_candidate>* found,
                      std::string* err) {
  found->clear();
  if (!read_client(path, matching_key(first_name), matching_key(last_name), found, err)) {
    return false;
  }
  sort_by_date(found);
  void_ledger ledger;
  if (!read_ledger(voids_path_for(path), &ledger, err)) return false;
  for (void_candidate& candidate : *found) {
    if (const void_mark* mark =
            ledger.void_of(identity_of(candidate.record.fields, candidate.record.band))) {
      candidate.voided = *mark;
    }
  }
  return true;
}

bool names_date(const std::string& given, const std::string& stored) {
  if (given == stored) return true;
  const std::optional<calendar_day> day = day_given(given, std::nullopt);
  if (!day) return false;
  for (const date_order order : {date_order::day_first, date_order::month_first}) {
    if (day_of(stored, order) == day) return true;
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
  return check_append_to(voids, saved_what, err);
}

bool save_void_mark(const std::string& path, void_action action, const stored_record& record,
                    const std::string& reason, std::ostream& out, std::string* err,
                    const std::function<void(const std::string&)>& tell) {
  const std::string voids = voids_path_for(path);
  const auto told = [&tell](const std::string& message) { tell(printable(message)); };
  if (!append_void_mark(voids, mark_now(action, record, reason), err, told)) {
    *err = printable(*err);
    return false;
  }
  if (action == void_action::void_record) {
    out << "Voided: " << described(record) << ", marked in " << printable(voids)
        << " as entered in error; reports leave it out. " << printable(path) << " is unchanged.\n";
  } else {
    out << "Void withdrawn: " << described(record) << " counts again, as marked in "
        << printable(voids) << ". " << printable(path) << " is unchanged.\n";
  }
  out.flush();
  return true;
}

namespace {

bool void_scripted(const void_request& request, std::ostream& out, std::string* err,
                   const std::function<void(const std::string&)>& tell) {
  if (const std::string problem = reason_problem(request.reason); !problem.empty()) {
    *err = problem;
    return false;
  }
  if (!check_voids_file(request.record_path, err)) return false;
  std::vector<void_candidate> found;
  if (!find_assessments(request.record_path, request.first_name, request.last_name, &found, err)) {
    return false;
  }
  if (found.empty()) {
    *err = request.record_path + " holds no assessment of " +
           client_named(request.first_name, request.last_name);
    return false;
  }
  const void_candidate* candidate = chosen(request, found, err);
  if (candidate == nullptr) return false;
  return save_void_mark(request.record_path, request.action, candidate->record, request.reason, out,
                        err, tell);
}

}  // namespace

bool run_void(const void_request& request, std::ostream& out, std::string* err,
              const std::function<void(const std::string&)>& tell) {
  if (void_scripted(request, out, err, tell)) return true;
  *err = printable(*err);
  return false;
}
