// Runs the built k10 in a fresh directory, as a user or a script would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "interview/scoring.h"
#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

const char* const ann_lee_input = "Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n";
const char* const ann_lee_answers = "3 1 2 4 1 2 1 2 3 1\n";

TEST(EndToEnd, FullRunWritesTheDialogueAndCreatesTheRecordFile) {
  scratch_dir dir;
  const k10_result r = run_k10(dir, ann_lee_input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, SecondRunAppendsRightAfterTheFirstRecord) {
  scratch_dir dir;
  ASSERT_EQ(run_k10(dir, ann_lee_input).status, 0);
  const k10_result r = run_k10(dir, std::string("Ann Lee 13/12/2026 ") + ann_lee_answers);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"),
            fixture("record_ann_lee.txt") + fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, RejectedAnswersAreAskedAgain) {
  scratch_dir dir;
  const k10_result r = run_k10(dir, "Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee_rejected.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, InputEndingEarlyRecordsNothing) {
  for (const char* input :
       {"", "Ann Lee", "Ann Lee 13/12/2026\n3 1 2 4\n", "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3"}) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, input);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err,
              "k10: the input ended before the assessment was complete; nothing was recorded\n")
        << input;
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << input;
  }
}

// Whatever arrives on standard input, a run either records one whole, valid
// assessment or records nothing and says so.
TEST(EndToEnd, AnyInputGivesOneRecordOrNone) {
  const std::string answers = ann_lee_answers;
  const std::string huge(10 * 1024 * 1024, '7');
  std::string many_rejected;
  for (int i = 0; i < 1000000; ++i) many_rejected += "0\n";
  const std::string junk("\x01\xff\x00\x7f\x1b[2J\x80\xfe", 10);

  const struct {
    const char* what;
    std::string input;
    assessment recorded;  // first name empty: nothing may be recorded
  } cases[] = {
      {"CR LF line ends",
       "Ann\r\nLee\r\n13/12/2026\r\n3 1 2 4 1\r\n2 1 2 3 1\r\n",
       {"Ann", "Lee", "13/12/2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"non-ASCII and odd names",
       "Zoë ñ,\"=x\" 13.12.2026 " + answers,
       {"Zoë", "ñ,\"=x\"", "13.12.2026", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"NUL bytes and junk",
       junk + std::string(" A\0B 1/1 x\0y\n", 13) + answers,
       {std::string("\x01\xff\x00\x7f\x1b[2J\x80\xfe", 10),
        std::string("A\0B", 3),
        "1/1",
        {3, 1, 2, 4, 1, 2, 1, 2, 3, 1},
        20}},
      {"a 10 MB answer",
       "Ann Lee 1/1 " + huge + "\n" + answers,
       {"Ann", "Lee", "1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a 10 MB name",
       huge + " Lee 1/1 " + answers,
       {huge, "Lee", "1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a million rejected replies",
       "Ann Lee 1/1\n" + many_rejected + answers,
       {"Ann", "Lee", "1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"junk only", junk + std::string(1000, '\0'), {}},
      {"a million rejected replies, then the end", "Ann Lee 1/1\n" + many_rejected, {}},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, c.input);
    if (c.recorded.first_name.empty()) {
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << c.what;
    } else {
      EXPECT_EQ(r.status, 0) << c.what;
      EXPECT_EQ(r.err, "") << c.what;
      EXPECT_TRUE(read_file(dir / "k10.txt") == format_assessment_record(c.recorded)) << c.what;
    }
  }
}

// Discarding the rest of a rejected line, or a rejected word, never holds it in memory.
TEST(EndToEnd, HugeRejectedRepliesAreNotBuffered) {
  for (const char* reply_start : {"0 ", "x"}) {
    scratch_dir dir;
    {
      // Written in pieces: a copy of the reply in this process would count
      // towards the child's peak memory.
      std::ofstream in(dir / "stdin", std::ios::binary);
      in << "Ann Lee 1/1\n" << reply_start;
      const std::string piece(1024 * 1024, 'x');
      for (int i = 0; i < 64; ++i) in << piece;
      in << "\n" << ann_lee_answers;
      ASSERT_TRUE(in.flush());
    }
    const k10_result r = run_k10(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "k10.txt"),
              fixture("record_ann_lee.txt")
                  .replace(fixture("record_ann_lee.txt").find("13/12/2026"), 10, "1/1"));
    EXPECT_LT(r.max_rss_kib, 48 * 1024) << "peak memory grew with the rejected reply";
  }
}

TEST(EndToEnd, RecordThatCannotBeSavedIsReported) {
  const struct {
    const char* what;
    void (*make)(const std::filesystem::path&);
    const char* reason;
  } cases[] = {
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "Is a directory"},
      {"a link to /dev/full",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/full", p); },
       "No space left on device"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    c.make(dir / "k10.txt");
    const k10_result r = run_k10(dir, ann_lee_input);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out")) << c.what;
    EXPECT_EQ(r.err, std::string("k10: cannot save the record to k10.txt: ") + c.reason + "\n")
        << c.what;
  }
}

// A write that fails leaves the records already in the file as they were.
TEST(EndToEnd, FailedWriteLeavesEarlierRecordsUntouched) {
  scratch_dir dir;
  std::string earlier;
  for (int i = 0; i < 40; ++i) earlier += fixture("record_ann_lee.txt");
  write_file(dir / "k10.txt", earlier);
  const k10_result r =
      run_k10(dir, ann_lee_input, k10_stdout::file, {}, static_cast<long>(earlier.size()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(r.err, "k10: cannot save the record to k10.txt: File too large\n");
  EXPECT_TRUE(read_file(dir / "k10.txt") == earlier);
}

TEST(EndToEnd, ConsoleThatCannotBeWrittenIsReportedAfterRecording) {
  const struct {
    k10_stdout out;
    const char* reason;
  } cases[] = {
      {k10_stdout::dev_full, "No space left on device"},
      {k10_stdout::closed_pipe, "Broken pipe"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const k10_result r = run_k10(dir, ann_lee_input, c.out);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.err, std::string("k10: cannot write to standard output: ") + c.reason + "\n");
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.reason;
  }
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

// Runs finishing at the same moment in one directory each leave one whole record.
TEST(EndToEnd, SimultaneousRunsLeaveWholeRecords) {
  constexpr int runs = 32;
  std::vector<std::string> inputs;
  std::vector<std::string> alone;
  for (int i = 0; i < runs; ++i) {
    inputs.push_back("Client" + std::to_string(i) + " Number" + std::to_string(i * 31) +
                     " 13/12/2026 " + std::to_string(i % 5 + 1) + " 5 4 3 2 1 2 3 4 5\n");
    scratch_dir own;
    EXPECT_EQ(run_k10(own, inputs.back()).status, 0);
    alone.push_back(read_file(own / "k10.txt"));
  }

  scratch_dir shared;
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < runs; ++i) {
    int input_fd = -1;
    const pid_t pid = start_k10(shared, &input_fd);
    children.emplace_back(pid, input_fd);
  }
  // Every run is waiting for its first reply; let them all go at once.
  for (int i = 0; i < runs; ++i) {
    const std::string& input = inputs[i];
    EXPECT_EQ(write(children[i].second, input.data(), input.size()),
              static_cast<ssize_t>(input.size()));
    close(children[i].second);
  }
  for (const auto& child : children) EXPECT_EQ(wait_k10(child.first), 0);

  const std::string file = read_file(shared / "k10.txt");
  std::vector<std::pair<std::size_t, int>> found;
  for (int i = 0; i < runs; ++i) {
    const std::size_t at = file.find(alone[i]);
    ASSERT_NE(at, std::string::npos) << "no whole record for client " << i;
    found.emplace_back(at, i);
  }
  std::sort(found.begin(), found.end());
  std::string joined;
  for (const auto& f : found) joined += alone[f.second];
  EXPECT_TRUE(joined == file) << "the file holds more than the 32 records";
}

}  // namespace
