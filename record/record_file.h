// The record file: one plain-text record per assessment, appended to a file
// that is never read or rewritten.
#ifndef K10_RECORD_RECORD_FILE_H_
#define K10_RECORD_RECORD_FILE_H_

#include <string>
#include <string_view>

#include "interview/assessment.h"

// The record file in the working directory.
constexpr std::string_view record_file_name = "k10.txt";

// The bytes of one record. It ends with ")" and no line end, so the next
// record starts on the same line.
std::string format_assessment_record(const assessment& finished);

// Appends the record to the file at `path` in a single write, creating the file
// if it is missing. On failure, sets `err` to a one-line reason and returns false.
bool append_assessment_record(const assessment& finished, const std::string& path,
                              std::string* err);

#endif  // K10_RECORD_RECORD_FILE_H_
