#include "record/append_whole.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/system_io.h"
#include "record/record_file.h"
#include "record/record_reader.h"

std::string cannot_save(std::string_view what, const std::string& path, const std::string& reason) {
  return "cannot save the " + std::string(what) + " to " + path + ": " + with_owner(path, reason);
}

bool same_file(const std::string& one, const std::string& other) {
  std::error_code error;
  return !one.empty() && !other.empty() &&
         std::filesystem::equivalent(std::filesystem::u8path(one), std::filesystem::u8path(other),
                                     error);
}

std::string same_file_problem(const std::string& path, const std::string& never_into) {
  if (!same_file(path, never_into)) return std::string();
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

bool check_append_to(const std::string& path, std::string_view what, std::string* err) {
  std::string reason;
  if (!check_appendable(path, &reason)) {
    *err = cannot_save(what, path, reason);
    return false;
  }
  // Saved as "Unicode" by a spreadsheet or an older Notepad: every record
  // appended would be lost when the file is saved as UTF-8 again.
  if (!file_is_utf16(path)) return true;
  *err = cannot_save(what, path, std::string(utf16_words));
  return false;
}

namespace {

// Why the save failed: a wait ended from outside, or the reason.
std::string not_saved(std::string_view what, const std::string& path, const std::string& reason) {
  if (interrupted()) return std::string(wait_interrupted) + " for " + path + "; nothing was saved";
  return cannot_save(what, path, reason);
}

}  // namespace

bool append_whole(const std::string& path, std::string_view bytes, std::string_view what,
                  std::string* err, const std::function<void(const std::string&)>& tell,
                  const append_checks& checks) {
  std::string reason;
  // The waits for the file and for its lock can be ended; the save that
  // follows cannot.
  const auto held = [&] {
    if (tell)
      tell("waiting for " + path + ", which another program is using (close it there to go on)");
  };
  owned_file file(open_for_append(path, held, &reason));
  if (file.get() == no_file) {
    *err = not_saved(what, path, reason);
    return false;
  }
  // Under the lock, so that no other run's bytes are cut off with a fragment.
  const auto waiting = [&] {
    if (tell) tell("waiting for " + path + ", which another program is writing");
  };
  if (!lock_for_append(file.get(), waiting, &reason)) {
    *err = not_saved(what, path, reason);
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
