// The one way k10 adds to a file it keeps: the record file and the voids
// file beside it are both appended to here, under the same rules.
#ifndef K10_RECORD_APPEND_WHOLE_H_
#define K10_RECORD_APPEND_WHOLE_H_

#include <functional>
#include <string>
#include <string_view>

// "cannot save the WHAT to PATH: REASON", with the owner of a file that another
// user owns when the reason is that permission was denied.
std::string cannot_save(std::string_view what, const std::string& path, const std::string& reason);

// What an append checks besides, once it holds the lock.
struct append_checks {
  // A file the bytes must never go into, by any link: for a voids file, its
  // record file. Empty: none.
  std::string never_into;
  // A last line without its line end (a write cut short, or a hand edit) is
  // ended first, so that the bytes begin a line of their own.
  bool mend_last_line = false;
};

// True when both paths name one file that is there, by any link.
bool same_file(const std::string& one, const std::string& other);

// Why the file at `path` may not be written: it is the file at `never_into`
// itself, by a link. Empty when it is another file, or is not there.
std::string same_file_problem(const std::string& path, const std::string& never_into);

// Makes sure, before anything is asked, that the file at `path` can be opened
// for appending, without creating it, and is no UTF-16 file, to which the
// UTF-8 of `what` would be appended unreadable. On failure, sets `err` as
// cannot_save words it and returns false.
[[nodiscard]] bool check_append_to(const std::string& path, std::string_view what,
                                   std::string* err);

// Appends `bytes` to the file at `path` in a single write under the append
// lock, creating the file readable by its owner only if it is missing. A write
// that fails leaves the file as it was; when its size before the write cannot
// be told, nothing is written. While another program holds the lock, `tell` is
// given, once, a line that says so. The wait can be ended from outside (see
// lock_for_append); the save itself holds back whatever would end the run
// until the bytes are whole. `what` names the bytes in messages ("record"). On failure, sets `err`
// to a one-line reason and returns false.
[[nodiscard]] bool append_whole(const std::string& path, std::string_view bytes,
                                std::string_view what, std::string* err,
                                const std::function<void(const std::string&)>& tell,
                                const append_checks& checks = {});

#endif  // K10_RECORD_APPEND_WHOLE_H_
