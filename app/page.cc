/*
 * Writes the report into a new private file, closes it, and only then gives its path to the
 * desktop, so that a page that could not be written in full is reported instead of opened.
 */
#include "app/page.h"

#include <cerrno>
#include <cstdio>
#include <ostream>

#include "interview/console_output.h"
#include "platform/desktop.h"
#include "platform/system_reason.h"

bool open_report_page(const report_options& options, std::ostream& out,
                      const std::function<void(const std::string&)>& warn, bool* shown) {
  *shown = false;
  std::string path;
  std::string reason;
  std::FILE* file = create_private_file(".html", &path, &reason);
  if (file == nullptr) {
    warn("cannot make a file for the page among the temporary files: " + reason);
    return false;
  }
  console_output_buffer buffer(file);
  std::ostream page(&buffer);
  const bool whole = run_report(options, page, warn);
  page.flush();
  std::string failure = buffer.failure();
  // Closing writes what is still buffered and can fail as well. An earlier failure is kept, being
  // nearer to the cause.
  if (std::fclose(file) != 0 && failure.empty()) failure = system_reason(errno);
  if (!failure.empty()) {
    warn("cannot write the page " + path + ": " + failure);
    return false;
  }
  if (!open_on_desktop(path, &reason)) {
    warn("cannot open the page " + path + " in the browser: " + reason);
    return false;
  }
  out << "The page is open in your browser: " << path << '\n';
  *shown = true;
  return whole;
}
