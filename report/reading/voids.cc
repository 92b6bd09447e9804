/*
 * Gathers the marks of several voids files into one ledger and remembers which marked records were
 * looked up. Each read adds to the same state, so void_of answers only from files read before it,
 * and tell_unmatched belongs after the last look-up.
 */
#include "report/reading/voids.h"

#include <memory>

#include "platform/system_io.h"
#include "record/record_file.h"

namespace {

struct close_stream {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string lines_text(std::uint64_t first, std::uint64_t last) {
  return first == last ? "line " + std::to_string(first) + " is"
                       : "lines " + std::to_string(first) + " to " + std::to_string(last) + " are";
}

}  // namespace

bool report_voids::read(const std::string& path, const std::string& name, bool beside,
                        const std::function<void(const std::string&)>& warn) {
  if (beside && voids_file_missing(path)) return true;
  // Counted before opening, so a file that fails still uses up a number.
  const std::size_t file_number = files_read_++;
  std::string reason;
  const std::unique_ptr<std::FILE, close_stream> file(open_for_reading(path, false, &reason));
  if (!file) {
    warn("cannot read " + name + ": " + with_owner(path, reason));
    return false;
  }
  if (starts_as_utf16(file.get())) {
    warn(name + ": " + std::string(utf16_words));
    return false;
  }
  bool whole = true;
  const auto take = [&](const void_mark& mark) {
    // Only a record's first mark sets its place and the line told later; the ledger gets them all.
    if (where_.emplace(mark.record, first_mark{name, mark.line}).second) {
      order_.push_back(mark.record);
    }
    ledger_.add(mark, file_number);
  };
  // Marks taken from a damaged file stay in the ledger, though the result is false.
  const auto damaged = [&](std::uint64_t first, std::uint64_t last) {
    warn(name + ": " + lines_text(first, last) + " damaged; skipped");
    whole = false;
  };
  if (!read_void_marks(file.get(), take, damaged, &reason)) {
    warn("cannot read " + name + ": " + reason);
    return false;
  }
  return whole;
}

const void_mark* report_voids::void_of(const record_identity& id) {
  if (where_.count(id) == 0) return nullptr;
  // Noted even when the ledger then gives no void, so the record is not told as unmatched.
  read_.insert(id);
  return ledger_.void_of(id);
}

void report_voids::tell_unmatched(const std::function<void(const std::string&)>& warn) const {
  for (const record_identity& id : order_) {
    if (read_.count(id) != 0) continue;
    const first_mark& at = where_.at(id);
    warn(at.file + ": line " + std::to_string(at.line) +
         " marks an assessment that none of the files read holds");
  }
}
