// Where a report writes: the renderer that shows it, and the reading, which
// lets the text out as the records go by and stops once the stream fails.
#ifndef K10_REPORT_MODEL_REPORT_OUTPUT_H_
#define K10_REPORT_MODEL_REPORT_OUTPUT_H_

#include <cstddef>
#include <iosfwd>
#include <string>

// Where a renderer writes: text gathers in memory and goes to the stream in
// large writes; once the stream fails, the report stops.
class report_output {
 public:
  explicit report_output(std::ostream& out) : out_(out) {}

  std::string& text() { return text_; }
  void flush_when_full() {
    if (text_.size() >= flush_size) flush();
  }
  void flush();
  bool failed() const;

 private:
  static constexpr std::size_t flush_size = std::size_t{1} << 16;
  std::ostream& out_;
  std::string text_;
};

#endif  // K10_REPORT_MODEL_REPORT_OUTPUT_H_
