// k10 report --pseudonyms: no name and no file of the records in anything a report says, and key
// files that cannot be trusted refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/report_e2e_support.h"
#include "tests/test_support.h"
#include "text/utf8.h"

namespace {

// A pseudonymous export holds no name in any view or format, the same ids
// under the same key across files and runs, other ids under another key; a
// key file that others can read, or that holds no key, is refused.
TEST(ReportEndToEnd, PseudonymsHideEveryName) {
  scratch_dir dir;
  write_file(dir / "desk1.txt", record_of("Zo\xc3\xab", "M\xc3\xbcller", "13/01/2026", 3) +
                                    record_of("Xiaoming", "\xe7\x8e\x8b", "14/01/2026", 2));
  write_file(dir / "desk2.txt", record_of("ZO\xc3\x8b", "m\xc3\xbcller", "13/03/2026", 2));
  const std::vector<std::string> name_parts = {"Zo", "ZO", "ller", "Xiaoming", "\xe7\x8e\x8b"};
  const auto ids_in = [](const std::string& csv) {
    std::vector<std::string> ids;
    for (const std::string& line : lines_of(csv)) ids.push_back(csv_cells(line)[0]);
    return ids;
  };
  // Made on first use, readable by its owner alone.
  k10_result r = run_with(dir, {"report", "--clients", "--csv", "--pseudonyms", "clinic.key",
                                "desk1.txt", "desk2.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("clinic.key: made a new key"), std::string::npos) << r.err;
  struct stat key_status {};
  ASSERT_EQ(stat((dir / "clinic.key").c_str(), &key_status), 0);
  EXPECT_EQ(key_status.st_mode & 0777, 0600u);
  EXPECT_EQ(key_status.st_size, 32);
  const std::vector<std::string> ids = ids_in(r.out);
  ASSERT_EQ(ids.size(), 3u) << r.out;  // Zoë's two desks are one client
  std::string zoe;                     // the client with two assessments
  for (const std::string& line : lines_of(r.out)) {
    if (csv_cells(line)[1] == "2") zoe = csv_cells(line)[0];
  }
  EXPECT_EQ(ids[0], "client_id");
  for (const std::string& id : {ids[1], ids[2]}) {
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--clients", "--csv"},
        {"--clients", "--json"},
        {"--clients", "--html"},
        {"--clients"},
        {"--csv"},
        {"--json"},
        {},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER"},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER", "--html"},
        {"--client", "zo\xc3\xab", "M\xc3\xbcLLER", "--csv"},
        {"--client", "No", "Body"}}) {
    std::vector<std::string> line = {"report", "--pseudonyms", "clinic.key"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"desk1.txt", "desk2.txt"});
    r = run_with(dir, line);
    SCOPED_TRACE(args.empty() ? "table" : args[0] + " " + args.back());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& part : name_parts) {
      EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    }
    if (args.size() > 1 && args[1] == "zo\xc3\xab") {
      EXPECT_NE(r.out.find(zoe), std::string::npos);
    }
  }
  // The same key, the same ids, whatever the files; another key, other ids.
  r = run_with(dir, {"report", "--clients", "--csv", "--pseudonyms", "clinic.key", "desk2.txt"});
  EXPECT_NE(std::find(ids.begin(), ids.end(), ids_in(r.out)[1]), ids.end());
  r = run_with(
      dir, {"report", "--clients", "--csv", "--pseudonyms", "other.key", "desk1.txt", "desk2.txt"});
  for (const std::string& id : ids_in(r.out)) {
    if (id != "client_id") {
      EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
  }
}

// A key file that someone else could have planted, read or swapped, or that
// holds anything but one key, is refused with what is wrong with it, before
// anything is written; none of them waits.
TEST(ReportEndToEnd, KeyFilesThatCannotBeTrustedAreRefused) {
  scratch_dir dir;
  write_file(dir / "desk1.txt", record_of("Ann", "Lee", "2026-01-01", 2));
  const std::string key(32, 'k');
  const std::string open_to_others =
      "can be read or changed by others: make it yours alone (chmod 600)";
  const struct {
    const char* name;
    std::string content;
    mode_t mode;
    const char* reason;
  } files[] = {
      {"empty.key", "", 0600, "is empty"},
      {"31.key", std::string(31, 'k'), 0600, "is not a key of 32 bytes"},
      {"33.key", std::string(33, 'k'), 0600, "is not a key of 32 bytes"},
      {"64.key", std::string(64, 'k'), 0600, "is not a key of 32 bytes"},
      {"640.key", key, 0640, open_to_others.c_str()},
      {"660.key", key, 0660, open_to_others.c_str()},
      {"604.key", key, 0604, open_to_others.c_str()},
      {"644.key", key, 0644, open_to_others.c_str()},
  };
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& f : files) {
    write_file(dir / f.name, f.content);
    ASSERT_EQ(chmod((dir / f.name).c_str(), f.mode), 0);
    refused.emplace_back(f.name, f.reason);
  }
  write_file(dir / "good.key", key);
  ASSERT_EQ(chmod((dir / "good.key").c_str(), 0600), 0);
  std::filesystem::create_symlink("good.key", dir / "link.key");
  std::filesystem::create_symlink("missing.key", dir / "dangling.key");
  ASSERT_EQ(mkfifo((dir / "fifo.key").c_str(), 0600), 0);
  refused.insert(refused.end(), {{"link.key", "is a link: name the key file itself"},
                                 {"dangling.key", "is a link: name the key file itself"},
                                 {"fifo.key", "is not a regular file"}});
  if (geteuid() == 0) {
    write_file(dir / "planted.key", key);
    ASSERT_EQ(chmod((dir / "planted.key").c_str(), 0600), 0);
    ASSERT_EQ(chown((dir / "planted.key").c_str(), 65534, 65534), 0);
    refused.emplace_back("planted.key", "belongs to another user: use a key file of your own");
  }
  for (const auto& [name, reason] : refused) {
    const k10_result r = run_with(dir, {"report", "--csv", "--pseudonyms", name, "desk1.txt"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "k10: " + name + " " + reason + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.key"));
  const k10_result r = run_with(dir, {"report", "--csv", "--pseudonyms", "good.key", "desk1.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// With --pseudonyms, nothing a report says names a file or folder of the
// records, which clinics name after their clients: each file is named by its
// place among the files, or by the label given for it, in every view and
// format and in every line on standard error (a file that cannot be read, a
// damaged stretch, an edited total, a date that is no day, duplicates, UTF-16,
// a period, dates that read either way, a pipe).
TEST(ReportEndToEnd, PseudonymousReportsNameNoFile) {
  scratch_dir dir;
  for (const char* folder : {"Zoe Secretname", "Bob Privatus", "Di Widechar", "Cy Eitherway"}) {
    std::filesystem::create_directories(dir / "clients" / folder);
  }
  const std::string first = record_of("Zoe", "Secretname", "13/01/2026", 3);
  std::string edited = record_of("Zoe", "Secretname", "14/02/2026", 2);
  edited.replace(edited.find("...20"), 5, "...24");
  const std::string odd = record_of("Zoe", "Secretname", "06/15/2026", 4);
  write_file(dir / "clients/Zoe Secretname/k10.txt", first + "junk\n" + edited + odd);
  write_file(dir / "clients/Bob Privatus/k10.txt",
             record_of("Bob", "Privatus", "20/01/2026", 1) + first);
  write_file(dir / "clients/Di Widechar/k10.txt", std::string("\xff\xfe"
                                                              "F\0I\0R\0",
                                                              8));
  write_file(dir / "clients/Cy Eitherway/k10.txt", record_of("Cy", "Eitherway", "05/01/2026", 1));
  const std::vector<std::string> files = {
      "clients/Zoe Secretname/k10.txt", "clients/Bob Privatus/k10.txt",
      "clients/Al Gonewell/k10.txt", "clients/Di Widechar/k10.txt"};
  // "clients" alone is the caseload's own word ("3 clients").
  const std::vector<std::string> path_parts = {"Zoe",       "Secretname", "Bob",
                                               "Privatus",  "Gonewell",   "Widechar",
                                               "Eitherway", "clients/",   "k10.txt"};
  const auto names_no_path = [&](const k10_result& r) {
    for (const std::string& part : path_parts) {
      EXPECT_EQ(r.out.find(part), std::string::npos) << part << " on standard output:\n" << r.out;
      EXPECT_EQ(r.err.find(part), std::string::npos) << part << " on standard error:\n" << r.err;
    }
  };
  const auto at = [](std::size_t offset) { return std::to_string(offset); };
  // The files as positions, then with labels for the first two.
  const struct {
    std::vector<std::string> labels;
    std::vector<std::string> names;
  } namings[] = {
      {{"", "", "", ""}, {"file 1 of 4", "file 2 of 4", "file 3 of 4", "file 4 of 4"}},
      {{"north", "south", "", ""}, {"north", "south", "file 3 of 4", "file 4 of 4"}},
  };
  for (const auto& naming : namings) {
    const std::vector<std::string>& n = naming.names;
    const std::string readable = n[0] + ", " + n[1] + ", " + n[3];
    const std::string err =
        "k10: cannot read " + n[2] + ": No such file or directory\n" + "k10: " + n[0] + ": bytes " +
        at(first.size()) + " to " + at(first.size() + 4) + " are damaged; skipped\n" +
        "k10: " + n[0] + ": record 2 at byte " + at(first.size() + 5) +
        ": the total 24 is not the sum of its answers, 20\n" + "k10: " + n[0] +
        ": record 3 at byte " + at(first.size() + 5 + edited.size()) +
        ": 06/15/2026 is no day when read day first; shown as written\n" + "k10: " + n[1] +
        ": 1 record is already in " + n[0] + "; counted once\n" + "k10: " + n[3] +
        ": this file is UTF-16; save it as UTF-8 and try again\n";
    const std::string from = "From <span class=\"file-name\"><bdi>" + readable + "</bdi></span>";
    const struct {
      std::vector<std::string> args;
      std::vector<std::string> shown;  // on standard output
      std::string more_err;
    } cases[] = {
        {{"--clients"}, {}, ""},
        {{"--clients", "--html"}, {from + ", 2 clients"}, ""},
        {{"--csv"}, {"," + n[0] + "\r\n", "," + n[1] + "\r\n"}, ""},
        {{"--json"}, {"\"source\":\"" + n[0] + "\"}", "\"source\":\"" + n[1] + "\"}"}, ""},
        {{"--client", "Zoe", "Secretname"}, {" in " + readable + "\n", "  " + n[0] + "\n"}, ""},
        {{"--client", "Zoe", "Secretname", "--html"},
         {from, "<td><bdi>" + n[0] + "</bdi></td>"},
         ""},
        {{"--clients", "--from", "2026-01-01"},
         {},
         "k10: " + readable + ": 1 record is left out of the period, as its date is no day\n"},
    };
    for (const auto& c : cases) {
      std::vector<std::string> args = {"report", "--pseudonyms", "clinic.key"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      for (std::size_t i = 0; i < files.size(); ++i) {
        if (!naming.labels[i].empty()) args.insert(args.end(), {"--label", naming.labels[i]});
        args.push_back(files[i]);
      }
      SCOPED_TRACE(n[0] + ": " + c.args.back());
      const k10_result r = run_with(dir, args);
      EXPECT_EQ(r.status, 1);
      // The key was made by the first run, and said so.
      EXPECT_EQ(r.err.substr(r.err.find("k10: cannot read")), err + c.more_err);
      for (const std::string& shown : c.shown) {
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << " not in:\n" << r.out;
      }
      names_no_path(r);
    }
  }
  // One file alone, named by its place, or by its label; and a pipe.
  k10_result r = run_with(
      dir, {"report", "--clients", "--pseudonyms", "clinic.key", "clients/Cy Eitherway/k10.txt"});
  EXPECT_EQ(r.err,
            "k10: file 1 of 1: the dates can be read day first or month first; give --dates dmy "
            "or --dates mdy\n");
  names_no_path(r);
  r = run_with(dir, {"report", "--client", "Cy", "Eitherway", "--pseudonyms", "clinic.key",
                     "--label", "desk 3", "clients/Cy Eitherway/k10.txt"});
  EXPECT_NE(r.out.find(" in desk 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.rfind("k10: desk 3: the dates can be read", 0), 0u) << r.err;
  names_no_path(r);
  ASSERT_EQ(mkfifo((dir / "clients/Cy Eitherway/pipe").c_str(), 0600), 0);
  std::thread writer([&] { feed_pipe(dir / "clients/Cy Eitherway/pipe", first); });
  r = run_with(dir, {"report", "--csv", "--pseudonyms", "clinic.key",
                     "clients/Zoe Secretname/k10.txt", "clients/Cy Eitherway/pipe"});
  writer.join();
  EXPECT_NE(r.err.find("k10: file 1 of 2, file 2 of 2: a pipe is read only once"),
            std::string::npos)
      << r.err;
  names_no_path(r);
  // A label names its file without --pseudonyms too; a file without one keeps its path.
  r = run_with(dir, {"report", "--csv", "--label", "north", "clients/Bob Privatus/k10.txt",
                     "clients/Cy Eitherway/k10.txt"});
  std::vector<std::string> sources;
  for (const std::string& line : lines_of(r.out)) sources.push_back(csv_cells(line).back());
  EXPECT_EQ(sources,
            (std::vector<std::string>{"source", "north", "north", "clients/Cy Eitherway/k10.txt"}));
}

}  // namespace
