/*
 * Reads and writes whole files for the tests, converts text to UTF-16 and manages temporary
 * directories. Fixture reads pass through an existence check, since the plain read gives an empty
 * string for a missing file. Writing throws on failure, so a test does not go on with incomplete
 * input.
 */
#include "tests/test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::string();
  // Opening at the end makes tellg the file's size.
  std::string content(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // Drops the unread tail if the file shrank after it was measured.
  content.resize(static_cast<std::size_t>(in.gcount()));
  return content;
}

std::string utf16_of(const std::string& utf8, bool big_endian, bool with_mark) {
  std::string out;
  const auto unit = [&out, big_endian](unsigned value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xff);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  };
  if (with_mark) unit(0xfeff);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: E2 82 AC has length 3, so E2 & 0x0f gives 2,
    // and the loop builds 0x20AC.
    unsigned code = length == 1 ? byte : byte & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3f);
    i += length;
    if (code < 0x10000) {
      unit(code);
    } else {
      // Code points past 0xffff take a surrogate pair: 0x1F600 becomes D83D, DE00.
      unit(0xd800 + ((code - 0x10000) >> 10));
      unit(0xdc00 + ((code - 0x10000) & 0x3ff));
    }
  }
  return out;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing here reports a failed write that the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string golden(const std::string& name, const std::string& actual) {
  // A deliberate change of output: rewrite the golden file, then review its diff.
  if (const char* update = std::getenv("K10_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    write_file(std::filesystem::path(K10_FIXTURES) / name, actual);
  }
  return fixture(name);
}

std::string fixture(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(K10_FIXTURES) / name;
  if (!std::filesystem::exists(path)) throw std::runtime_error("missing fixture " + path.string());
  return read_file(path);
}

scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "k10-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // Removing entries needs owner write and search permission, which a test may have taken away;
  // errors are ignored because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}
