#include "interview/interview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/test_support.h"

namespace {

struct run_result {
  bool ok;
  std::string out;
  std::string err;
};

run_result run(const std::string& input, const std::filesystem::path& record_path) {
  std::istringstream in(input);
  std::ostringstream out;
  run_result result;
  result.ok = run_interview(in, out, record_path.string(), &result.err);
  result.out = out.str();
  return result;
}

TEST(Interview, FullRunMatchesTheGoldenDialogueAndRecord) {
  const struct {
    const char* what;
    const char* input;
  } cases[] = {
      {"one reply a line", "Ann\nLee\n13/12/2026\n3\n1\n2\n4\n1\n2\n1\n2\n3\n1\n"},
      {"all typed ahead", "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"},
      {"CR LF line ends", "Ann\r\nLee\r\n13/12/2026\r\n3 1 2 4 1\r\n2 1 2 3 1\r\n"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const run_result r = run(c.input, dir / "k10.txt");
    EXPECT_TRUE(r.ok) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out")) << c.what;
    EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt")) << c.what;
  }
}

TEST(Interview, RejectedAnswersAreAskedAgain) {
  scratch_dir dir;
  // Item 1: "7" is rejected and the "3 1" typed after it is dropped with it.
  // Item 4: "0" and then "three" are rejected.
  const run_result r =
      run("Ann Lee 13/12/2026\n7 3 1\n3 1 2 0 x\nthree\n4 1 2 1 2 3 1\n", dir / "k10.txt");
  EXPECT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee_rejected.out"));
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(Interview, OnlyAWholeWordFromOneToFiveIsAnAnswer) {
  const struct {
    std::string input;
    std::int32_t answer;
    int times_asked;
  } cases[] = {
      {"4\n", 4, 1},
      {"+4\n", 4, 1},
      {"04\n", 4, 1},
      {"0000001 9\n", 1, 1},
      {"5", 5, 1},
      {"0 5\n3\n", 3, 2},
      {"6 5\n3\n", 3, 2},
      {"-2 5\n3\n", 3, 2},
      {"-0 5\n3\n", 3, 2},
      {"three 5\n3\n", 3, 2},
      {"3abc 5\n3\n", 3, 2},
      {"2.5 5\n3\n", 3, 2},
      {"+ 5\n3\n", 3, 2},
      {"4294967299 5\n3\n", 3, 2},
      {"99999999999999999999999 5\n3\n", 3, 2},
      {std::string("3\0 5\n2\n", 7), 2, 2},
      {"0\n3\n", 3, 2},  // the rejected word ends its line: the next line is the reply
      {"0\r\n3\r\n", 3, 2},
      {"7 5\n\n\n0\t5\n2\n", 2, 3},
  };
  const question_item& item = catalogue_item(4);
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    std::int32_t answer = -1;
    EXPECT_TRUE(ask_item(in, out, item, &answer)) << c.input;
    EXPECT_EQ(answer, c.answer) << c.input;

    int asked = 0;
    for (std::size_t at = 0; (at = out.str().find(item.console_question, at)) != std::string::npos;
         ++at) {
      ++asked;
    }
    EXPECT_EQ(asked, c.times_asked) << c.input;
  }
}

TEST(Interview, InputEndingEarlyRecordsNothing) {
  const std::string full = fixture("dialogue_ann_lee.out");
  const std::string greeting_end = "1 - 5\n\n";
  const auto after = [&full](const std::string& text) {
    return full.substr(0, full.find(text) + text.size());
  };
  const auto after_item = [&full](int number) {
    const question_item& item = catalogue_item(number);
    return full.substr(0, full.find(item.console_question) + item.console_question.size() +
                              item.console_legend.size());
  };
  const struct {
    const char* input;
    std::string out;
  } cases[] = {
      {"", after("FIRST NAME \n")},
      {"  \n\t", after("FIRST NAME \n")},
      {"Ann", after("LAST NAME \n")},
      {"Ann Lee", after("DATE \n")},
      {"Ann Lee 13/12/2026", after_item(1)},
      {"Ann Lee 13/12/2026 3 1 2 4 1 ", after_item(6)},
      {"Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3\n", after_item(10)},
      {"Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 0",
       after_item(10) + "\n Please answer with a number from 1 to 5\n" +
           std::string(catalogue_item(10).console_question) +
           std::string(catalogue_item(10).console_legend)},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const run_result r = run(c.input, dir / "k10.txt");
    EXPECT_FALSE(r.ok) << c.input;
    EXPECT_EQ(r.err, "the input ended before the assessment was complete; nothing was recorded");
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << c.input;
  }
}

TEST(Interview, RecordThatCannotBeSavedLeavesTheDialogueAlone) {
  scratch_dir dir;
  std::filesystem::create_directory(dir / "k10.txt");
  const run_result r = run("Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n", dir / "k10.txt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out"));
  EXPECT_EQ(r.err, "cannot save the record to " + (dir / "k10.txt").string() + ": Is a directory");
}

}  // namespace
