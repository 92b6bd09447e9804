// An output stream buffer on a C stream that remembers why its first write
// failed, so that a console that could not be written is reported, with the
// system's reason, once the run is over. A Windows console is written in
// UTF-16, so that names show as typed; a pipe or a file gets the bytes.
#ifndef K10_INTERVIEW_CONSOLE_OUTPUT_H_
#define K10_INTERVIEW_CONSOLE_OUTPUT_H_

#include <cerrno>
#include <cstdio>
#include <streambuf>
#include <string>

class console_output_buffer : public std::streambuf {
 public:
  // Writes through to `file`, whose own buffering applies, or to the console
  // it writes to.
  explicit console_output_buffer(std::FILE* file);

  // Empty while every write has succeeded; afterwards, why the first one failed.
  const std::string& failure() const { return failure_; }

  // True when the first failed write met a reader that had gone, as when the
  // output is piped into `head`.
  bool reader_gone() const { return error_number_ == EPIPE; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void fail();
  bool write_to_console(const char* text, std::size_t size);

  std::FILE* file_;
  bool console_;
  // The first bytes of a character whose last bytes the next write brings.
  std::string cut_off_;
  std::string failure_;
  int error_number_ = 0;
};

#endif  // K10_INTERVIEW_CONSOLE_OUTPUT_H_
