// Runs the built k10 in a fresh directory, as a user or a script would: the
// dialogue, what any input makes of it, and a screen that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record/record_file.h"
#include "tests/k10_process.h"
#include "tests/test_support.h"

namespace {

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
  // All replies stand on one line here instead of one a line, yet the same golden dialogue is
  // expected: how the replies are split over lines must not show in the output.
  const k10_result r = run_k10(dir, std::string("Ann Lee 13/12/2026 ") + ann_lee_answers);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"),
            fixture("record_ann_lee.txt") + fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, RejectedAnswersAreAskedAgain) {
  scratch_dir dir;
  // Of the first line of answers, 7 is refused and takes 3 1 with it. Of the next, 3 1 2 are kept,
  // 0 is refused and x is dropped. After "three" is refused, the last line supplies the other
  // seven answers, so the record is the one for 3 1 2 4 1 2 1 2 3 1.
  const k10_result r = run_k10(dir, "Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee_rejected.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

// The computer's clock decides which dates are yet to come.
TEST(EndToEnd, ADateThatIsYetToComeIsAskedAgain) {
  scratch_dir dir;
  // 31/12/2099 has to lie after the clock's today and 13/12/2026 must not. The second line starts
  // with the date, so the names given before the refused one have to be kept.
  const k10_result r =
      run_k10(dir, std::string("Ann Lee 31/12/2099\n13/12/2026 ") + ann_lee_answers);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n That date is later than today; please enter today's date\n"
                       "Please enter TODAY'S DATE \n"),
            std::string::npos);
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(EndToEnd, InputEndingEarlyRecordsNothing) {
  // The input stops before any reply, after the names, after four answers, and after nine of the
  // ten answers with no line end.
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
  // The length is given because the literal holds a NUL, at which a constructor without it would
  // stop after two bytes.
  const std::string junk("\x01\xff\x00\x7f\x1b[2J\x80\xfe", 10);

  // The 20 that closes each expected record is the sum of its answers, 3+1+2+4+1+2+1+2+3+1. Of the
  // two cases with a 10 MB name, the name takes the rest of its line with it: replies on a second
  // line are recorded, and without that line the input ends and nothing is.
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
      {"NUL bytes and junk in names, refused",
       junk + std::string(" A\0B 1/1/1 x\0y\n", 15) + "Ann A\x1b[2JB\nLee 1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a 10 MB answer",
       "Ann Lee 1/1/1 " + huge + "\n" + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a 10 MB name, then a line of valid replies",
       huge + " Lee 1/1/1 " + answers + "Ann Lee 1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a million rejected replies",
       "Ann Lee 1/1/1\n" + many_rejected + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"a million rejected dates",
       "Ann Lee\n" + many_rejected + "1/1/1 " + answers,
       {"Ann", "Lee", "1/1/1", {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}, 20}},
      {"junk only", junk + std::string(1000, '\0'), {}},
      {"a million rejected replies, then the end", "Ann Lee 1/1/1\n" + many_rejected, {}},
      {"a 10 MB name, then the end", huge + " Lee 1/1/1 " + answers, {}},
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

// Discarding the rest of a rejected line, a rejected word or an over-long
// detail never holds it in memory.
TEST(EndToEnd, HugeRejectedRepliesAreNotBuffered) {
  // Each input is `before`, 64 MiB of the digit 1, then `after`. The digits are in turn the rest
  // of a line after a refused 0, the tail of one refused word, a first name and a date; what
  // follows completes a normal set of replies.
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"Ann Lee 13/12/2026\n0 ", "\n"},
      {"Ann Lee 13/12/2026\nx", "\n"},
      {"", "\nAnn Lee 13/12/2026\n"},
      {"Ann Lee 1", "\n13/12/2026\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    {
      // Written in pieces: a copy of the reply in this process would count
      // towards the child's peak memory.
      std::ofstream in(dir / "stdin", std::ios::binary);
      in << c.before;
      // 64 pieces of 1 MiB make 64 MiB, more than the 48 MiB allowed below, so a run that kept the
      // whole reply would go over the limit.
      const std::string piece(1024 * 1024, '1');
      for (int i = 0; i < 64; ++i) in << piece;
      in << c.after << ann_lee_answers;
      ASSERT_TRUE(in.flush());
    }
    const k10_result r = run_k10(dir);
    EXPECT_EQ(r.status, 0) << c.before;
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.before;
    EXPECT_LT(r.max_rss_kib, 48 * 1024) << "peak memory grew with the rejected reply";
  }
}

// Only --pseudonyms maps the cryptography library: an interview and any other
// report start without it, as the dynamic loader tells.
TEST(EndToEnd, OnlyPseudonymsLoadTheCryptographyLibrary) {
  // One directory serves all the cases: the record the interview writes is there when the reports
  // run, so the interview stays first.
  scratch_dir dir;
  write_file(dir / "clinic.key", std::string(32, 'k'));
  ASSERT_EQ(chmod((dir / "clinic.key").c_str(), 0600), 0);
  const struct {
    std::string input;
    std::vector<std::string> args;
    bool loads;
  } cases[] = {
      {ann_lee_input, {}, false},
      {"", {"report", "--clients", "--csv"}, false},
      {"", {"report", "--clients", "--csv", "--pseudonyms", "clinic.key"}, true},
  };
  // The child inherits this, and glibc's loader then lists on standard error the libraries it
  // looks for; r.err holds that list. It is unset after the loop, or later tests that compare
  // standard error would see it too.
  setenv("LD_DEBUG", "libs", 1);
  for (const auto& c : cases) {
    const k10_result r = run_k10(dir, c.input, k10_stdout::file, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("libcrypto") != std::string::npos, c.loads)
        << (c.args.empty() ? "interview" : c.args.back());
  }
  unsetenv("LD_DEBUG");
}

// The cryptography library is asked for by the name of its release, which
// OpenSSL's run-time package installs: the bare libcrypto.so comes only with
// its development package, and may be missing or, as here, no library at all.
TEST(EndToEnd, PseudonymsLoadTheCryptographyLibraryByItsRelease) {
  scratch_dir dir;
  write_file(dir / "k10.txt", fixture("record_ann_lee.txt"));
  write_file(dir / "clinic.key", std::string(32, 'k'));
  ASSERT_EQ(chmod((dir / "clinic.key").c_str(), 0600), 0);
  // Searched before the system's folders.
  std::filesystem::create_directory(dir / "lib");
  write_file(dir / "lib" / "libcrypto.so", "");
  const char* const search = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = search != nullptr ? search : "";
  setenv("LD_LIBRARY_PATH", ((dir / "lib").string() + (kept.empty() ? "" : ":" + kept)).c_str(), 1);
  const k10_result r =
      run_k10(dir, "", k10_stdout::file, {"report", "--csv", "--pseudonyms", "clinic.key"});
  if (search != nullptr) {
    setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  } else {
    unsetenv("LD_LIBRARY_PATH");
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n1,"), std::string::npos) << r.out;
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
    // exec_k10 puts SIGPIPE back at its default, which ends a process. Status 1 and a message for
    // the closed pipe therefore need k10 itself to keep that signal from ending it.
    const k10_result r = run_k10(dir, ann_lee_input, c.out);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.err, std::string("k10: cannot write to standard output: ") + c.reason + "\n");
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.reason;
  }
}

}  // namespace
