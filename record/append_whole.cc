#include "record/append_whole.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/system_io.h"
#include "record/record_file.h"

std::string cannot_save(std::string_view what, const std::string& path, const std::string& reason) {
  return "cannot save the " + std::string(what) + " to " + path + ": " + with_owner(path, reason);
}

std::string same_file_problem(const std::string& path, const std::string& never_into) {
  std::error_code error;
  if (never_into.empty() ||
      !std::filesystem::equivalent(std::filesystem::u8path(path),
                                   std::filesystem::u8path(never_into), error)) {
    return std::string();
  }
  return "it is " + never_into + " itself, through a link";
}

namespace {

// True when the file at `path` is not empty and its last byte is no line end.
bool ends_inside_a_line(const std::string& path) {
  std::string reason;
  std::FILE* file = open_for_reading(path, false, &reason);
  if (file == nullptr) return false;
  const bool inside = std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n';
  std::fclose(file);
  return inside;
}

}  // namespace

bool append_whole(const std::string& path, std::string_view bytes, std::string_view what,
                  std::string* err, const std::function<void(const std::string&)>& tell,
                  const append_checks& checks) {
  std::string reason;
  owned_file file(open_for_append(path, &reason));
  if (file.get() == no_file) {
    *err = cannot_save(what, path, reason);
    return false;
  }
  // Under the lock, so that no other run's bytes are cut off with a fragment.
  // The wait for it can be ended; the save that follows cannot.
  const auto waiting = [&] {
    if (tell) tell("waiting for " + path + ", which another program is writing");
  };
  if (!lock_for_append(file.get(), waiting, &reason)) {
    *err = interrupted() ? std::string(wait_interrupted) + " for " + path + "; nothing was saved"
                         : cannot_save(what, path, reason);
    return false;
  }
  hold_interruptions();
  // Without the size before the write, a failed write could not be cut back
  // without risking what was there: then nothing is written.
  std::uint64_t size_before = 0;
  bool saved = file_size(file.get(), &size_before, &reason);
  if (const std::string problem = same_file_problem(path, checks.never_into);
      saved && !problem.empty()) {
    saved = false;
    reason = problem;
  }
  std::string mended;
  if (saved && checks.mend_last_line && size_before > 0 && ends_inside_a_line(path)) {
    mended = "\n" + std::string(bytes);
    bytes = mended;
  }
  if (saved) {
    saved = write_once_at_end(file.get(), bytes, &reason);
    std::uint64_t size_after = 0;
    std::string cut_reason;
    if (!saved && file_size(file.get(), &size_after, &cut_reason) && size_after > size_before &&
        !cut_back(file.get(), size_before, &cut_reason)) {
      reason += "; the unfinished " + std::string(what) + " could not be removed: " + cut_reason;
    }
  }
  std::string close_reason;
  if (!file.close(&close_reason) && saved) {
    saved = false;
    reason = close_reason;
  }
  release_interruptions();
  if (!saved) *err = cannot_save(what, path, reason);
  return saved;
}
