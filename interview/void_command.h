// k10 void: marks one assessment of the record file as entered in error, or
// withdraws such a mark, in the voids file beside it. The record file is
// only read.
#ifndef K10_INTERVIEW_VOID_COMMAND_H_
#define K10_INTERVIEW_VOID_COMMAND_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "questionnaire/calendar.h"
#include "record/record_reader.h"
#include "record/void_file.h"

struct void_request {
  void_action action = void_action::void_record;
  std::string record_path;  // k10.txt unless --file names another
  // From a script: the client, the date and the reason, and the total when
  // the date holds several assessments. At a terminal, all are asked.
  bool scripted = false;
  std::string first_name;
  std::string last_name;
  std::string date;
  std::optional<std::int32_t> total;
  std::string reason;
  // The order of day and month in the file's dates, as --dates gives it; else
  // the one that the file's dates show, as a report reads them.
  std::optional<date_order> dates;
};

// One assessment of a client in the record file, with the void in force on
// it, if any.
struct void_candidate {
  stored_record record;
  std::optional<void_mark> voided;
};

// The assessments of the client in the record file at `path`, in the order a
// report's history gives them (by day, those whose dates are no day in their
// places in the file), each once however often the file holds it, with the
// marks of its voids file. Dates are read as a report reads them: in the
// order `given`, or else the one that the dates of the whole file show;
// `order` takes the order used, none when nothing decides. False, with `err`,
// when either file cannot be read.
[[nodiscard]] bool find_assessments(const std::string& path, const std::string& first_name,
                                    const std::string& last_name,
                                    std::vector<void_candidate>* found, std::string* err,
                                    std::optional<date_order> given = std::nullopt,
                                    std::optional<date_order>* order = nullptr);

// True when `given` names the stored date `stored`: the same text, or the
// same day, `given` read year first or in `order`, `stored` in `order`, or
// in either reading when no order is known.
bool names_date(const std::string& given, const std::string& stored,
                std::optional<date_order> order = std::nullopt);

// Assessments of one date and one total, which only their places in the file
// and their answers tell apart: each is described with both.
std::string told_apart(const stored_record& record);
bool has_twin(const std::vector<void_candidate>& candidates, std::size_t at);

// Checks that the voids file of the record file at `path` can be appended
// to, before anything is asked or read.
[[nodiscard]] bool check_voids_file(const std::string& path, std::string* err);

// Saves the mark of `action` on `record`, by the account running k10, now,
// and says on `out` what was marked.
[[nodiscard]] bool save_void_mark(const std::string& path, void_action action,
                                  const stored_record& record, const std::string& reason,
                                  std::ostream& out, std::string* err,
                                  const std::function<void(const std::string&)>& tell);

// "Ann Lee, 01/10/2026, total 34 (severe)"
std::string described(const stored_record& record);

// From a script: finds the one assessment that the request names and saves
// the mark, saying on `out` what was marked. A choice that names none, or
// more than one, is refused with the assessments there are.
[[nodiscard]] bool run_void(const void_request& request, std::ostream& out, std::string* err,
                            const std::function<void(const std::string&)>& tell);

// At a terminal: asks for the client's names as the interview does, lists
// the client's assessments, asks which one and why, shows the mark and saves
// it once confirmed. `at_terminal`: a name takes a line of its own.
[[nodiscard]] bool run_void_dialogue(std::istream& in, std::ostream& out,
                                     const void_request& request, bool at_terminal,
                                     std::string* err,
                                     const std::function<void(const std::string&)>& tell);

#endif  // K10_INTERVIEW_VOID_COMMAND_H_
