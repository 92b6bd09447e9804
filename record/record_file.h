// The record file: one plain-text record per assessment, appended to a file
// that the interview never reads or rewrites.
#ifndef K10_RECORD_RECORD_FILE_H_
#define K10_RECORD_RECORD_FILE_H_

#include <functional>
#include <string>
#include <string_view>

#include "questionnaire/assessment.h"

// The record file in the working directory.
constexpr std::string_view record_file_name = "k10.txt";

// The bytes of one record. It ends with ")" and no line end, so the next
// record starts on the same line.
std::string format_assessment_record(const assessment& finished);

// Makes sure that the file at `path` can be opened for appending, without
// creating it, and is no UTF-16 file (check_append_to). On failure, sets `err` to a one-line reason
// and returns false.
[[nodiscard]] bool check_record_file(const std::string& path, std::string* err);

// Appends the record to the file at `path` in a single write under the append
// lock, creating the file readable by its owner only if it is missing. A write
// that fails leaves the file as it was. While another program holds the lock,
// `tell` is given, once, a line that says so. The wait can be ended from
// outside (see lock_for_append); the save itself holds back whatever would end
// the run until the record is whole. On failure, sets `err` to a one-line
// reason and returns false.
[[nodiscard]] bool append_assessment_record(
    const assessment& finished, const std::string& path, std::string* err,
    const std::function<void(const std::string&)>& tell = nullptr);

// `reason`, and when it is "Permission denied" on a file that another user
// owns, who that is and where the README tells how to share the file.
std::string with_owner(const std::string& path, const std::string& reason);

#endif  // K10_RECORD_RECORD_FILE_H_
