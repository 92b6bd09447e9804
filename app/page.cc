#include "app/page.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "interview/console_output.h"
#include "platform/desktop.h"
#include "platform/system_reason.h"

namespace {

constexpr std::string_view page_suffix = ".html";

// A page that is not shown holds client data for no one: it goes at once.
void remove_page(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

}  // namespace

bool open_report_page(const report_options& options, std::ostream& out,
                      const std::function<void(const std::string&)>& warn, bool* shown) {
  *shown = false;
  // Each page stays while the browser may still read it; by the next run a
  // day later it has long been read.
  remove_old_private_files(std::string(page_suffix));
  std::string path;
  std::string reason;
  std::FILE* file = create_private_file(std::string(page_suffix), &path, &reason);
  if (file == nullptr) {
    warn("cannot make a file for the page among the temporary files: " + reason);
    return false;
  }
  console_output_buffer buffer(file);
  std::ostream page(&buffer);
  const bool whole = run_report(options, page, warn);
  page.flush();
  std::string failure = buffer.failure();
  const bool empty = failure.empty() && std::fflush(file) == 0 && std::ftell(file) == 0;
  if (std::fclose(file) != 0 && failure.empty()) failure = system_reason(errno);
  if (!failure.empty()) {
    remove_page(path);
    warn("cannot write the page " + path + ": " + failure);
    return false;
  }
  // The report could not be made, and has said why: a blank page would say
  // nothing more.
  if (empty) {
    remove_page(path);
    warn("nothing is open in the browser, as there is no report to show");
    return false;
  }
  if (!open_on_desktop(path, &reason)) {
    remove_page(path);
    warn("cannot open the page in the browser: " + reason);
    return false;
  }
  out << "The page is open in your browser: " << path << '\n';
  *shown = true;
  return whole;
}
