// Runs the built k10 in a fresh directory with piped input, as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace {

struct run_result {
  int status;
  std::string out;
  std::string err;
};

run_result run_k10(const scratch_dir& dir, const std::string& input) {
  write_file(dir / "stdin", input);
  const std::string command =
      "cd '" + dir.path().string() + "' && '" K10_BINARY "' <stdin >stdout 2>stderr";
  const int raw = std::system(command.c_str());
  run_result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(dir / "stdout");
  r.err = read_file(dir / "stderr");
  return r;
}

const char* const ann_lee_input = "Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n";

TEST(EndToEnd, FullRunWritesTheDialogueAndCreatesTheRecordFile) {
  scratch_dir dir;
  const run_result r = run_k10(dir, ann_lee_input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, SecondRunAppendsRightAfterTheFirstRecord) {
  scratch_dir dir;
  ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
  const run_result r = run_k10(dir, "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"),
            fixture("record_ann_lee.txt") + fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, RejectedAnswersAreAskedAgain) {
  scratch_dir dir;
  const run_result r = run_k10(dir, "Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee_rejected.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, InputEndingEarlyRecordsNothing) {
  for (const char* input :
       {"", "Ann Lee", "Ann Lee 13/12/2026\n3 1 2 4\n", "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3"}) {
    scratch_dir dir;
    const run_result r = run_k10(dir, input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err,
              "k10: the input ended before the assessment was complete; nothing was recorded\n")
        << input;
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << input;
  }
}

TEST(EndToEnd, RecordFileThatIsADirectoryIsReported) {
  scratch_dir dir;
  std::filesystem::create_directory(dir / "k10.txt");
  const run_result r = run_k10(dir, ann_lee_input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "k10.txt"));
}

}  // namespace
