// An input stream buffer on standard input that remembers why a read failed,
// so that input that cannot be read is reported as such, not taken for input
// that ended.
#ifndef K10_INTERVIEW_CONSOLE_INPUT_H_
#define K10_INTERVIEW_CONSOLE_INPUT_H_

#include <streambuf>
#include <string>

class console_input_buffer : public std::streambuf {
 public:
  console_input_buffer() = default;

  // Empty while every read has succeeded; afterwards, why the first one failed.
  const std::string& failure() const { return failure_; }

 protected:
  // Reads what is ready, waiting only while nothing is: replies typed ahead
  // arrive together, and a prompt is never left waiting behind a full buffer.
  int_type underflow() override;

 private:
  char buffer_[4096];
  std::string failure_;
};

#endif  // K10_INTERVIEW_CONSOLE_INPUT_H_
