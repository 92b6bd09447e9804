#include "report/reading/sources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/secret.h"
#include "platform/system_io.h"
#include "record/append_whole.h"
#include "record/void_file.h"

namespace {

// Shared by place, which writes it, and is_name_the_report_gives, which looks for it, so that the
// two agree.
constexpr std::string_view place_between = " of ";
constexpr std::string_view standard_input_name = "standard input";
constexpr std::string_view by_place = "file ";

// The name the report gives the file numbered `number` (from 0) of `count`:
// with `hidden` (--pseudonyms), never its path.
std::string name_of(const report_file& file, std::size_t number, std::size_t count, bool hidden) {
  // A label wins even with hidden set, and standard input has no path to hide, so both come before
  // the test of hidden.
  if (!file.label.empty()) return file.label;
  if (file.path == "-") return std::string(standard_input_name);
  if (hidden) return std::string(by_place) + place(number + 1, count);
  return file.path;
}

}  // namespace

std::vector<source_file> list_sources(const report_options& options,
                                      std::vector<source_file>* voids_named) {
  // A voids file named as a record file (a pattern such as *.txt matches it)
  // is read as voids, and has no place among the record files: a desk's
  // place stays what it was before its first void.
  std::vector<const report_file*> records;
  std::vector<const report_file*> voids;
  for (const report_file& file : options.files) {
    const bool marks = voids_named != nullptr && file.path != "-" && !names_a_pipe(file.path) &&
                       holds_marks(file.path);
    (marks ? voids : records).push_back(&file);
  }
  const bool hidden = !options.pseudonym_key.empty();
  for (std::size_t i = 0; i < voids.size(); ++i) {
    source_file named;
    named.path = voids[i]->path;
    named.name = !voids[i]->label.empty() ? voids[i]->label
                 : hidden ? "voids " + std::string(by_place) + place(i + 1, voids.size())
                          : voids[i]->path;
    voids_named->push_back(std::move(named));
  }
  std::vector<source_file> sources(records.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const report_file& file = *records[i];
    source_file& source = sources[i];
    source.path = file.path;
    source.name = name_of(file, i, sources.size(), hidden);
    source.from_input = file.path == "-";
    if (source.from_input) {
      use_binary_mode(stdin);
      // The reader reads in large blocks of its own; the stream's buffer would
      // only copy each of them once more.
      std::setvbuf(stdin, nullptr, _IONBF, 0);
      std::fpos_t at;
      source.read_once = std::fgetpos(stdin, &at) != 0;
    } else {
      source.read_once = names_a_pipe(file.path);
    }
  }
  return sources;
}

owned_stream open_source(const source_file& source, bool pipe_allowed, std::string* reason) {
  owned_stream file(open_for_reading(source.path, pipe_allowed, reason));
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::string cannot_open(const source_file& source, const std::string& reason) {
  return "cannot read " + source.name + ": " + with_owner(source.path, reason);
}

bool keep_readable(const report_options& options, std::vector<source_file>* sources,
                   const std::function<void(const std::string&)>& warn) {
  std::vector<source_file> kept;
  bool any_yet = true;
  for (source_file& source : *sources) {
    if (!source.from_input) {
      std::string reason;
      owned_stream opened = open_source(source, options.files_named && source.read_once, &reason);
      // Nothing there, not even a link to nowhere: a file named on the
      // command line is one the user expects, the file of the folder is not
      // there before its first record.
      std::error_code unknown;
      if (!opened && !options.files_named && reason == no_such_file &&
          std::filesystem::symlink_status(std::filesystem::u8path(source.path), unknown).type() ==
              std::filesystem::file_type::not_found) {
        any_yet = false;
        continue;
      }
      if (!opened) {
        warn(cannot_open(source, reason));
        continue;
      }
      if (source.read_once) source.held = std::move(opened);
    }
    kept.push_back(std::move(source));
  }
  sources->swap(kept);
  return any_yet;
}

std::uint64_t bytes_ahead(const std::vector<source_file>& sources) {
  std::uint64_t bytes = 0;
  for (const source_file& source : sources) {
    if (source.read_once) continue;
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::u8path(source.path), error);
    // On failure size is the largest uintmax_t, and adding it would wrap the sum.
    if (!error) bytes += size;
  }
  return bytes;
}

std::optional<pseudonyms> read_pseudonyms(const std::string& path,
                                          const std::function<void(const std::string&)>& warn) {
  std::string key;
  std::string reason;
  // Comes before the key, so that no key file is made when the hash cannot be loaded.
  if (!load_keyed_hash(&reason)) {
    warn("cannot make client ids: " + reason);
    return std::nullopt;
  }
  switch (read_or_create_key(path, &key, &reason)) {
    case key_file::refused:
      warn(path + " " + reason);
      return std::nullopt;
    case key_file::created:
      warn(path +
           ": made a new key, readable by you alone; keep it, and a copy in a safe place: "
           "the same key gives the same ids, another key other ids");
      break;
    case key_file::read:
      break;
  }
  pseudonyms made(std::move(key));
  // A trial id: an empty one means the hash failed, found here rather than midway through a
  // report.
  if (made.id_of("", "").empty()) {
    warn("cannot make client ids: the cryptography library failed");
    return std::nullopt;
  }
  return made;
}

void tell_voids_named(const std::vector<source_file>& voids_named,
                      const std::function<void(const std::string&)>& warn) {
  for (const source_file& named : voids_named) {
    warn(named.name + ": its lines are voids, not records; its marks are honoured");
  }
}

bool read_voids(const report_options& options, const std::vector<source_file>& sources,
                report_voids* voids, const std::function<void(const std::string&)>& warn,
                const std::vector<source_file>& voids_named) {
  bool whole = true;
  tell_voids_named(voids_named, warn);
  for (const source_file& named : voids_named) {
    // One beside a record file read is read there.
    const bool beside = std::any_of(sources.begin(), sources.end(), [&](const source_file& s) {
      return !s.from_input && same_file(voids_path_for(s.path), named.path);
    });
    if (!beside) whole &= voids->read(named.path, named.name, false, warn);
  }
  for (const source_file& source : sources) {
    if (source.from_input) continue;
    const std::string path = voids_path_for(source.path);
    // A file named otherwise than by its path keeps its voids file's path unsaid.
    const std::string name = source.name == source.path ? path : "the voids of " + source.name;
    if (same_file(path, source.path)) {
      warn(name + " is " + source.name + " itself, through a link; it holds no voids");
      whole = false;
      continue;
    }
    whole &= voids->read(path, name, true, warn);
  }
  // Under --pseudonyms a voids file is named by its place, as folders are
  // often named after clients.
  const bool hidden = !options.pseudonym_key.empty();
  for (std::size_t i = 0; i < options.voids_files.size(); ++i) {
    const std::string& path = options.voids_files[i];
    const std::string name =
        hidden ? "the --voids " + std::string(by_place) + place(i + 1, options.voids_files.size())
               : path;
    whole &= voids->read(path, name, false, warn);
  }
  return whole;
}

std::string joined_names(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

bool is_name_the_report_gives(std::string_view label) {
  if (label == standard_input_name) return true;
  if (label.substr(0, by_place.size()) != by_place) return false;
  // "file N of M"
  const std::string_view rest = label.substr(by_place.size());
  const std::size_t of = rest.find(place_between);
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // For "file 2 of 3", rest is "2 of 3" and of is 1, which leaves "2" and "3" to test. The numbers
  // are not compared, so "file 9 of 2" is taken as well.
  return of != std::string_view::npos && digits(rest.substr(0, of)) &&
         digits(rest.substr(of + place_between.size()));
}

std::string place(std::size_t number, std::size_t count) {
  return std::to_string(number) + std::string(place_between) + std::to_string(count);
}
