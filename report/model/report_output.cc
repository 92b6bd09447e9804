/*
 * Empties the gathered text after each write, whether or not it succeeded.
 */
#include "report/model/report_output.h"

#include <ostream>

void report_output::flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

bool report_output::failed() const { return !out_; }
