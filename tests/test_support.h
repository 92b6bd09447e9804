// Helpers shared by the tests: fixture files and scratch directories.
#ifndef K10_TESTS_TEST_SUPPORT_H_
#define K10_TESTS_TEST_SUPPORT_H_

#include <filesystem>
#include <string>

// The whole content of a file, byte for byte; empty if it cannot be read.
std::string read_file(const std::filesystem::path& path);

void write_file(const std::filesystem::path& path, const std::string& content);

// `utf8` in UTF-16, as an editor's "Unicode" save gives it: little-endian or
// big-endian, with or without the byte-order mark.
std::string utf16_of(const std::string& utf8, bool big_endian, bool with_mark);

// A fixture file under tests/fixtures.
std::string fixture(const std::string& name);

// The golden file `name` under tests/fixtures, for comparing with `actual`.
// With K10_UPDATE_GOLDEN=1 in the environment, it is first rewritten with
// `actual`: the one way to change a golden file, followed by a review of its diff.
std::string golden(const std::string& name, const std::string& actual);

// A fresh empty directory, removed with everything in it when the object goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

#endif  // K10_TESTS_TEST_SUPPORT_H_
