// The record file as runs of the built k10 find it: one that cannot be opened
// or written, a write that fails half way, a file swapped or owned by another
// user, the permissions of a new file, and one write per record.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

// A record file that cannot be opened, or that is anything but a regular file
// (which could swallow the record, or keep the run waiting for a reader), is
// reported before the first prompt.
TEST(EndToEnd, RecordFileThatCannotBeOpenedIsReportedAtOnce) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* reason;
  } cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a link to a directory",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_symlink("folder", p);
       },
       "Is a directory"},
      {"a dangling link into a missing folder",
       [](const fs::path& p) { fs::create_symlink("gone/k10.txt", p); },
       "No such file or directory"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to a device that takes every write",
       [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "not a regular file"},
      {"a link to a device whose writes fail",
       [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    c.make(dir / "k10.txt");
    const k10_result r = run_k10(dir, ann_lee_input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, std::string("k10: cannot save the record to k10.txt: ") + c.reason + "\n")
        << c.what;
  }
}

// A record file saved in UTF-16, as a spreadsheet's "Unicode Text" or an older
// Notepad's "Unicode" saves it, is refused before the first question in the
// words the report uses, and left byte for byte as it was: a record in UTF-8
// appended to it would be lost once the file is saved as UTF-8 again. So is a
// voids file in UTF-16, before k10 void reads anything.
TEST(EndToEnd, FileInUtf16IsRefusedBeforeTheFirstQuestion) {
  const std::string records = fixture("record_ann_lee.txt") + fixture("record_ann_lee.txt");
  std::string cyrillic = fixture("record_ann_lee.txt");
  cyrillic.replace(cyrillic.find("Ann"), 3, "Зоя");
  cyrillic.replace(cyrillic.find("Lee"), 3, "Смирнова");
  const struct {
    const char* what;
    std::string utf8;
    bool big_endian;
    bool with_mark;
  } cases[] = {
      {"little-endian with its mark", records, false, true},
      {"big-endian with its mark", records, true, true},
      {"little-endian without a mark", records, false, false},
      {"big-endian without a mark", records, true, false},
      {"names in Cyrillic, without a mark", cyrillic, false, false},
      {"one line, without a mark", "FIRST NAME:  Ann", false, false},
  };
  const std::string refusal = ": this file is UTF-16; save it as UTF-8 and try again\n";
  for (const auto& c : cases) {
    const std::string saved = utf16_of(c.utf8, c.big_endian, c.with_mark);
    scratch_dir dir;
    write_file(dir / "k10.txt", saved);
    const k10_result r = run_k10(dir, ann_lee_input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt" + refusal) << c.what;
    EXPECT_TRUE(read_file(dir / "k10.txt") == saved) << c.what;

    write_file(dir / "k10.txt", records);
    write_file(dir / "k10-voids.txt", saved);
    const k10_result voided =
        run_k10(dir, "", k10_stdout::file,
                {"void", "--client", "Ann", "Lee", "--date", "13/12/2026", "--reason", "x"});
    EXPECT_EQ(voided.status, 1) << c.what;
    EXPECT_EQ(voided.err, "k10: cannot save the void to k10-voids.txt" + refusal) << c.what;
    EXPECT_TRUE(read_file(dir / "k10-voids.txt") == saved) << c.what;
  }
}

// A folder on a read-only file system, and one whose owner may not write in
// it: only root can make the first, and root may write anywhere.
TEST(EndToEnd, ReadOnlyFolderIsReportedAtOnce) {
  scratch_dir dir;
  if (geteuid() == 0) {
    if (!mount_tmpfs(dir.path(), "ro,size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  } else {
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  scratch_dir elsewhere;
  write_file(elsewhere / "stdin", ann_lee_input);
  const k10_result r = run_k10_in(dir.path(), elsewhere);
  if (geteuid() == 0) umount(dir.path().c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err == "k10: cannot save the record to k10.txt: Read-only file system\n" ||
              r.err == "k10: cannot save the record to k10.txt: Permission denied\n")
      << r.err;
}

// A record that cannot be written whole leaves the file as it was before it:
// a disk that fills up, a size limit (in bytes) reached at the start, after
// the record's first byte or two, or in the middle of the record.
TEST(EndToEnd, FailedWriteLeavesNoFragment) {
  std::string earlier;
  for (int i = 0; i < 3; ++i) earlier += fixture("record_ann_lee.txt");
  const long size = static_cast<long>(earlier.size());
  for (const long limit : {size, size + 1, size + 2, size + 1000}) {
    scratch_dir dir;
    write_file(dir / "k10.txt", earlier);
    const k10_result r = run_k10(dir, ann_lee_input, k10_stdout::file, {}, limit);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
    EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: File too large\n");
    const std::string after = read_file(dir / "k10.txt");
    EXPECT_TRUE(after == earlier) << "a fragment of " << after.size() - earlier.size()
                                  << " bytes was left at limit " << limit;
  }

  scratch_dir dir;
  if (geteuid() != 0 || !mount_tmpfs(dir.path(), "size=64k")) {
    GTEST_SKIP() << "a full disk needs a small tmpfs, which only root can mount";
  }
  write_file(dir / "k10.txt", earlier);
  {
    // Takes every free block, so that the record fits only in part.
    std::ofstream pad(dir / "pad", std::ios::binary);
    const std::string block(512, 'p');
    while (pad.write(block.data(), block.size()) && pad.flush()) {
    }
  }
  scratch_dir elsewhere;
  write_file(elsewhere / "stdin", ann_lee_input);
  const k10_result r = run_k10_in(dir.path(), elsewhere);
  const std::string after = read_file(dir / "k10.txt");
  umount(dir.path().c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: No space left on device\n");
  EXPECT_TRUE(after == earlier) << "a fragment of " << after.size() - earlier.size()
                                << " bytes was left";
}

// A record file whose close fails (as on NFS, where the write may only reach
// the server then) fails the save: the record may not be there. strace makes
// the close of k10.txt fail.
TEST(EndToEnd, FailedCloseFailsTheSave) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  scratch_dir dir;
  write_file(dir / "stdin", ann_lee_input);
  const pid_t tracer = start_k10_under_strace(dir, dir / "k10.txt", "inject=close:error=EIO");
  ASSERT_GT(tracer, 0);
  EXPECT_EQ(wait_k10(tracer), 1) << read_file(dir / "trace");
  EXPECT_EQ(read_file(dir / "stderr"),
            "k10: cannot save the record to k10.txt: Input/output error\n");
}

// A record file swapped for something else while the client answers (a link
// to a device, here /dev/null, which would swallow the record) is refused at
// the save, and the failure is told.
TEST(EndToEnd, RecordFileSwappedDuringTheInterviewIsRefused) {
  const std::string record = fixture("record_ann_lee.txt");
  scratch_dir dir;
  write_file(dir / "k10.txt", record);
  int input_fd = -1;
  const pid_t run = start_k10(dir, &input_fd, {}, true);
  // The first prompt shows once the run has checked the file.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (read_file(dir / "stdout").find("FIRST NAME") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::filesystem::rename(dir / "k10.txt", dir / "kept.txt");
  std::filesystem::create_symlink("/dev/null", dir / "k10.txt");
  const std::string input = ann_lee_input;
  EXPECT_EQ(write(input_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(input_fd);
  EXPECT_EQ(wait_k10(run), 1);
  EXPECT_EQ(read_file(dir / "stderr"),
            "k10: cannot save the record to k10.txt: not a regular file\n");
  EXPECT_EQ(read_file(dir / "kept.txt"), record);
}

// A record file that another user owns and keeps to themselves: the refusal
// says whose it is, and where the README tells how to share it.
TEST(EndToEnd, FileOfAnotherUserIsNamedWhenRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run k10 as another user";
  const uid_t nobody = 65534;
  const std::string record = fixture("record_ann_lee.txt");
  const std::string note =
      " (the file belongs to root; see \"Sharing the record file\" in the README)\n";
  scratch_dir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  write_file(dir / "k10.txt", record);
  ASSERT_EQ(chmod((dir / "k10.txt").c_str(), 0600), 0);
  write_file(dir / "stdin", ann_lee_input);
  k10_result r = run_k10_as(nobody, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: Permission denied" + note);
  r = run_k10_as(nobody, dir, {"report"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k10: cannot read k10.txt: Permission denied" + note);
  // The user's own file, kept from themselves: no one else to name.
  ASSERT_EQ(chown((dir / "k10.txt").c_str(), nobody, nobody), 0);
  ASSERT_EQ(chmod((dir / "k10.txt").c_str(), 0400), 0);
  r = run_k10_as(nobody, dir);
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: Permission denied\n");
  EXPECT_EQ(read_file(dir / "k10.txt"), record);
}

// Only its owner may read the record file that a run creates, whatever the
// umask; a file that is already there keeps its permissions.
TEST(EndToEnd, NewRecordFileIsPrivate) {
  const struct {
    mode_t umask;
    bool exists;
    mode_t before;
    mode_t after;
  } cases[] = {
      {022, false, 0, 0600},   {0, false, 0, 0600},     {0277, false, 0, 0600},
      {022, true, 0644, 0644}, {022, true, 0640, 0640},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    if (c.exists) {
      write_file(dir / "k10.txt", "");
      chmod((dir / "k10.txt").c_str(), c.before);
    }
    const mode_t saved = umask(c.umask);
    const k10_result r = run_k10(dir, ann_lee_input);
    umask(saved);
    EXPECT_EQ(r.status, 0);
    struct stat status {};
    ASSERT_EQ(stat((dir / "k10.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after) << "umask " << std::oct << c.umask;
  }
}

// The record goes out in one write on the record file.
TEST(EndToEnd, RecordIsWrittenInOneWrite) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  scratch_dir dir;
  write_file(dir / "stdin", ann_lee_input);
  const std::string command = "cd '" + dir.path().string() +
                              "' && ASAN_OPTIONS=detect_leaks=0 strace -f -y -e "
                              "trace=write,writev,pwrite64,pwritev -o trace '" K10_BINARY
                              "' <stdin >stdout 2>stderr";
  // LeakSanitizer cannot run under ptrace; the leak check has its own runs.
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir / "stderr");
  std::ifstream trace(dir / "trace");
  std::vector<std::string> writes;
  for (std::string line; std::getline(trace, line);) {
    if (line.find("k10.txt>") != std::string::npos) writes.push_back(line);
  }
  const std::string record = fixture("record_ann_lee.txt");
  ASSERT_EQ(writes.size(), 1u) << "the record went out in " << writes.size() << " writes";
  EXPECT_NE(writes[0].find("write("), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find(") = " + std::to_string(record.size())), std::string::npos) << writes[0];
  EXPECT_EQ(read_file(dir / "k10.txt"), record);
}

// A run appends after whatever is there and never reads or rewrites it.
TEST(EndToEnd, EarlierContentIsLeftUntouched) {
  std::string big(100 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  const std::string earlier[] = {
      fixture("record_ann_lee.txt"),
      "no line end at the end",
      std::string("\r\n\0\xff binary", 11),
      big,
  };
  for (const std::string& content : earlier) {
    scratch_dir dir;
    write_file(dir / "k10.txt", content);
    ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
    const std::string after = read_file(dir / "k10.txt");
    EXPECT_TRUE(after == content + fixture("record_ann_lee.txt")) << content.substr(0, 40);
  }
}

}  // namespace
