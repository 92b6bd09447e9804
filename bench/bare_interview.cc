// The least an interview run can cost: a bare C++ program that reads the
// replies k10 reads, writes as many bytes of dialogue, and appends as many
// bytes to k10.txt under the same append lock, with nothing else in it.
// bench/append_bench.py times k10 beside it.
// Usage: bare_interview DIALOGUE_BYTES RECORD_BYTES <replies
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bare_interview DIALOGUE_BYTES RECORD_BYTES <replies\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::size_t dialogue = std::strtoul(argv[1], nullptr, 10);
  const std::size_t record_size = std::strtoul(argv[2], nullptr, 10);
  // Thirteen replies, the dialogue shared out between them.
  std::string replies;
  std::string word;
  for (int i = 0; i < 13 && std::cin >> word; ++i) {
    std::cout << std::string(dialogue / 13, '.');
    replies += word;
  }
  std::string record = replies;
  record.resize(record_size, '.');
  const int fd = open("k10.txt", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX) != 0 ||
      write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
      close(fd) != 0) {
    std::cerr << "bare_interview: cannot append to k10.txt\n";
    return 1;
  }
  std::cout << std::string(dialogue % 13, '.') << std::flush;
  return std::cout ? 0 : 1;
}
