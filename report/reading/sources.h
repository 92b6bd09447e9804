// The files a report reads: named, and opened one at a time, first to see
// which can be read and then to read them once; their voids and the key of
// --pseudonyms, and the names a report gives them.
#ifndef K10_REPORT_READING_SOURCES_H_
#define K10_REPORT_READING_SOURCES_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/dates.h"
#include "report/model/options.h"
#include "report/reading/pseudonyms.h"
#include "report/reading/voids.h"

struct close_stream {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_stream = std::unique_ptr<std::FILE, close_stream>;

// One file of the report.
struct source_file {
  std::string path;  // as named
  std::string name;  // as the report names it
  bool from_input = false;
  bool read_once = false;  // standard input or a pipe, which cannot be read twice
  owned_stream held;       // a pipe, open from keep_readable until it is read
};

// Opens a named file of the report, unbuffered as standard input is: a pipe
// only when `pipe_allowed`, and otherwise a regular file.
owned_stream open_source(const source_file& source, bool pipe_allowed, std::string* reason);

// What is said of a file that cannot be opened.
std::string cannot_open(const source_file& source, const std::string& reason);

// The record files named, with the names the report gives them; none is
// opened yet. A file named whose lines are marks is a voids file, and goes
// into `voids_named` instead (when it is given), named by its label, its path
// or under --pseudonyms its place among such files ("voids file 1 of 2").
std::vector<source_file> list_sources(const report_options& options,
                                      std::vector<source_file>* voids_named = nullptr);

// Opens each file, one at a time, to see that it can be read: each that
// cannot is told and left out, except k10.txt named by no FILE when it is not
// there: a folder where no interview was saved yet, and then false. A pipe
// is opened here, once, and held until it is read; every other file is closed
// again, so that no more than one is open however many there are.
bool keep_readable(const report_options& options, std::vector<source_file>* sources,
                   const std::function<void(const std::string&)>& warn);

// The bytes of the files that can be measured ahead; a pipe cannot.
std::uint64_t bytes_ahead(const std::vector<source_file>& sources);

// The key of --pseudonyms, read or made; none, having said why, when it is
// refused or the hash cannot be made with it.
std::optional<pseudonyms> read_pseudonyms(const std::string& path,
                                          const std::function<void(const std::string&)>& warn);

// The marks of the voids file beside each file that has one, and of each
// named with --voids; false, having said why, when any cannot be read whole.
// Tells each voids file named as a record file, once.
void tell_voids_named(const std::vector<source_file>& voids_named,
                      const std::function<void(const std::string&)>& warn);

// The voids files named as record files are told once each, and read unless
// one is the voids file beside a record file read.
bool read_voids(const report_options& options, const std::vector<source_file>& sources,
                report_voids* voids, const std::function<void(const std::string&)>& warn,
                const std::vector<source_file>& voids_named = {});

// "2 of 3": a file's place among the files.
std::string place(std::size_t number, std::size_t count);

// True when `label` reads as a name the report gives a file itself
// ("standard input", "file 2 of 3"): a label may not take one, or two files
// would look alike.
bool is_name_the_report_gives(std::string_view label);

// The names of the files read, ", " between them.
std::string joined_names(const std::vector<std::string>& names);

#endif  // K10_REPORT_READING_SOURCES_H_
