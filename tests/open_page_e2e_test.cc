// k10 report --open, with a stand-in for xdg-open first in PATH that keeps
// what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// Sets an environment variable for one test, which k10 inherits.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the buffer getenv points to may change
    // with it.
    if (const char* was = std::getenv(name)) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  // Runs at scope exit, also when a failed ASSERT returns early, so later tests see the old
  // environment.
  ~scoped_env() {
    if (was_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, was_.c_str(), 1);
    }
  }
  // A copy would put the variable back a second time.
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests here pass literals.
  const char* name_;
  std::string was_;
};

// A folder holding an xdg-open that writes each argument it was given on a
// line of `said`, then exits with `status`.
void make_opener(const std::filesystem::path& folder, const std::filesystem::path& said,
                 int status) {
  std::filesystem::create_directories(folder);
  // The quoted "$@" keeps each argument whole, so a split path would show as extra lines. The
  // redirection empties `said` on each run and creates it even when there are no arguments.
  write_file(folder / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" +
                                      said.string() + "'\nexit " + std::to_string(status) + "\n");
  std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
}

const char* const path_line = "The page is open in your browser: ";

TEST(OpenPage, WritesAPrivatePageAndOpensIt) {
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("report_caseload.txt"));
  // A folder whose name a shell would split: the path is one argument.
  const std::filesystem::path temp = dir / "temp files; $HOME";
  std::filesystem::create_directories(temp);
  make_opener(dir / "bin", dir / "said", 0);
  // The folder goes in front of the old PATH, so this xdg-open is found before an installed one.
  const scoped_env path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
  const scoped_env tmpdir("TMPDIR", temp.string());
  for (const std::vector<std::string>& view :
       {std::vector<std::string>{"--clients"}, {"--client", "ann", "lee", "--dates", "dmy"}}) {
    std::vector<std::string> args{"report"};
    args.insert(args.end(), view.begin(), view.end());
    std::vector<std::string> html_args = args;
    html_args.push_back("--html");
    // This run is the yardstick: status, errors and page of the runs with --open must equal it.
    const k10_result html = run_k10(dir, "", k10_stdout::file, html_args);
    // "--open" adds nothing more, while "--html" gives both options; the outcome must be the same.
    for (const char* extra : {"--open", "--html"}) {
      std::vector<std::string> open_args = args;
      open_args.push_back("--open");
      if (std::string(extra) == "--html") open_args.push_back("--html");
      // Without this, arguments left by the run before could pass for this run's.
      std::filesystem::remove(dir / "said");
      const k10_result r = run_k10(dir, "", k10_stdout::file, open_args);
      EXPECT_EQ(r.status, html.status) << r.err;
      EXPECT_EQ(r.err, html.err);
      // The substr below relies on this prefix, hence ASSERT. It also rules out empty output, for
      // which size() - 1 would wrap around.
      ASSERT_EQ(r.out.rfind(path_line, 0), 0u) << r.out;
      ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
      // Cuts off the prefix and the line end: the prefix has 34 characters, so 60 characters of
      // output give a path of 60 - 1 - 34 = 25.
      const std::string page = r.out.substr(std::string(path_line).size(),
                                            r.out.size() - 1 - std::string(path_line).size());
      EXPECT_EQ(read_file(dir / "said"), page + "\n") << "the opener's arguments";
      EXPECT_EQ(std::filesystem::path(page).parent_path(), temp);
      EXPECT_EQ(std::filesystem::path(page).extension(), ".html");
      struct stat status {};
      ASSERT_EQ(stat(page.c_str(), &status), 0) << page;
      // The mask drops the file type bits and keeps the permissions with the set-id and sticky
      // bits.
      EXPECT_EQ(status.st_mode & 07777, 0600u) << page;
      EXPECT_EQ(read_file(page), html.out) << page;
    }
  }
}

TEST(OpenPage, SaysWhyThePageDidNotOpen) {
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("report_caseload.txt"));
  std::filesystem::create_directories(dir / "temp");
  std::filesystem::create_directories(dir / "none");
  make_opener(dir / "failing", dir / "said", 3);
  const scoped_env tmpdir("TMPDIR", (dir / "temp").string());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {(dir / "failing").string(), "xdg-open failed with status 3"},
      {(dir / "none").string(), "cannot run xdg-open: No such file or directory"},
  };
  for (const auto& c : cases) {
    const scoped_env path("PATH", c.path);
    const k10_result r =
        run_k10(dir, "", k10_stdout::file, {"report", "--clients", "--open", "--dates", "dmy"});
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.out, "");
    // A line of its own, after what the report itself had to say.
    const std::string line = "k10: cannot open the page in the browser: " + c.reason + "\n";
    EXPECT_NE(("\n" + r.err).find("\n" + line), std::string::npos) << r.err;
    // A page no one saw is no place for client data.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp")) << c.reason;
  }
  // No folder for the page: nothing is opened.
  const scoped_env path("PATH", (dir / "failing").string());
  const scoped_env gone("TMPDIR", (dir / "gone").string());
  std::filesystem::remove(dir / "said");
  const k10_result r =
      run_k10(dir, "", k10_stdout::file, {"report", "--clients", "--open", "--dates", "dmy"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "k10: cannot make a file for the page among the temporary files: No such file or "
            "directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "said"));
}

// A folder where no interview was saved yet opens a page that says so; a
// report that cannot be made at all opens nothing, and says nothing is open.
TEST(OpenPage, OpensOnlyAReport) {
  scratch_dir dir;
  std::filesystem::create_directories(dir / "temp");
  make_opener(dir / "bin", dir / "said", 0);
  const scoped_env path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
  const scoped_env tmpdir("TMPDIR", (dir / "temp").string());
  std::filesystem::create_directories(dir / "new");
  write_file(dir / "stdin", "");
  const k10_result first = run_k10_in(dir / "new", dir, {"report", "--clients", "--open"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(read_file(dir / "stderr"), "");
  const std::string opened = read_file(dir / "said");
  ASSERT_FALSE(opened.empty());
  EXPECT_NE(read_file(opened.substr(0, opened.size() - 1))
                .find("No assessments yet in <span class=\"file-name\"><bdi>" +
                      std::filesystem::canonical(dir / "new").string()),
            std::string::npos);
  for (const auto& made : std::filesystem::directory_iterator(dir / "temp")) {
    std::filesystem::remove(made.path());
  }
  std::filesystem::remove(dir / "said");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } failing[] = {
      {"a file named that is not there",
       {"report", "--clients", "--open", "gone.txt"},
       "k10: cannot read gone.txt: No such file or directory\n"},
      {"k10.txt a folder",
       {"report", "--client", "Ann", "Lee", "--open"},
       "k10: cannot read k10.txt: Is a directory\n"},
  };
  std::filesystem::create_directories(dir / "k10.txt");
  for (const auto& c : failing) {
    const k10_result r = run_k10(dir, "", k10_stdout::file, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err + "k10: nothing is open in the browser, as there is no report to show\n")
        << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "said")) << c.what << ": the opener was run";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp")) << c.what << ": a page was left";
  }
}

// The pages --open made more than a day before are removed: only its own,
// by the names it gives them, never another file of the temporary folder.
TEST(OpenPage, RemovesItsPagesOfDaysBefore) {
  namespace fs = std::filesystem;
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("report_caseload.txt"));
  const fs::path temp = dir / "temp";
  fs::create_directories(temp);
  make_opener(dir / "bin", dir / "said", 0);
  const scoped_env path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
  const scoped_env tmpdir("TMPDIR", temp.string());
  const auto days_ago = [](const fs::path& p, int hours) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(hours));
  };
  const struct {
    const char* name;
    int hours_ago;
    bool removed;
  } files[] = {
      {"k10-a1B2c3.html", 25, true},   {"k10-Zz9900.html", 24 * 30, true},
      {"k10-a1B2c4.html", 23, false},  {"k10-a1B2c.html", 48, false},
      {"k10-a1B2c3d.html", 48, false}, {"k10-a1B2c3.txt", 48, false},
      {"k10-a1B2-3.html", 48, false},  {"notes.html", 48, false},
      {"K10-a1B2c5.html", 48, false},
  };
  for (const auto& f : files) {
    write_file(temp / f.name, "page");
    days_ago(temp / f.name, f.hours_ago);
  }
  // A link and a folder by the name of a page, old as they are, are no pages.
  write_file(dir / "elsewhere.html", "kept");
  days_ago(dir / "elsewhere.html", 48);
  fs::create_symlink(dir / "elsewhere.html", temp / "k10-link00.html");
  fs::create_directory(temp / "k10-fold00.html");
  days_ago(temp / "k10-fold00.html", 48);
  const k10_result r = run_k10(dir, "", k10_stdout::file, {"report", "--clients", "--open"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& f : files) EXPECT_EQ(fs::exists(temp / f.name), !f.removed) << f.name;
  EXPECT_TRUE(fs::is_symlink(temp / "k10-link00.html"));
  EXPECT_EQ(read_file(dir / "elsewhere.html"), "kept");
  EXPECT_TRUE(fs::is_directory(temp / "k10-fold00.html"));
  // The page just made stays for the browser.
  const std::string opened = read_file(dir / "said");
  EXPECT_TRUE(fs::exists(opened.substr(0, opened.size() - 1)));
}

}  // namespace
