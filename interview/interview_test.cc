#include "interview/interview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

TEST(Interview, DetailsAreCheckedAndAskedAgain) {
  const std::string first = "Please enter the clients FIRST NAME \n";
  const std::string last = "Please Enter the clients LAST NAME \n";
  const std::string date = "Please enter TODAY'S DATE \n";
  const std::string too_long = "\n Please enter one word of at most 200 characters\n";
  const std::string not_a_date = "\n Please enter the date as one word, such as 13/12/2026\n";
  const std::string word200(200, 'x');
  const std::string word201(201, 'x');
  const std::string digits201(201, '1');
  const struct {
    std::string input;
    assessment details;
    std::string dialogue;
  } cases[] = {
      {"Ann Lee 13/12/2026\n", {"Ann", "Lee", "13/12/2026"}, first + last + date},
      // The rest of a rejected line goes with it.
      {"Mary Ann\nvan der Berg\n13/12/2026\n",
       {"Mary", "Ann", "13/12/2026"},
       first + last + date + not_a_date + date},
      {"Ann Lee 13 Dec 2026\n2026-12-13\n",
       {"Ann", "Lee", "2026-12-13"},
       first + last + date + not_a_date + date},
      {word201 + " Lee 1/1/1\nAnn\nLee\n13.12.26\n",
       {"Ann", "Lee", "13.12.26"},
       first + too_long + first + last + date},
      {"Ann " + word201 + "\n" + word200 + " 1/1/1",
       {"Ann", word200, "1/1/1"},
       first + last + too_long + last + date},
      {"Ann Lee " + digits201 + "\n1/1/1",
       {"Ann", "Lee", "1/1/1"},
       first + last + date + too_long + date},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    assessment got;
    EXPECT_TRUE(read_client_details(in, out, &got)) << c.input.substr(0, 40);
    EXPECT_EQ(got.first_name, c.details.first_name);
    EXPECT_EQ(got.last_name, c.details.last_name);
    EXPECT_EQ(got.todays_date, c.details.todays_date);
    EXPECT_EQ(out.str(), c.dialogue) << c.input.substr(0, 40);
  }
}

TEST(Interview, ADateIsThreeGroupsOfDigitsWithOneSeparator) {
  const struct {
    const char* word;
    bool valid;
  } cases[] = {
      {"13/12/2026", true},
      {"2026-12-13", true},
      {"13.12.26", true},
      {"1/1/1", true},
      {"0000/9999/0", true},
      {"1/1", false},
      {"1/1/1/1", false},
      {"13/12-2026", false},
      {"13//2026", false},
      {"/1/1", false},
      {"1/1/", false},
      {"12345/1/1", false},
      {"1/1/12345", false},
      {"a/b/c", false},
      {"13/12/2026x", false},
      {"13_12_2026", false},
      {"+1/1/1", false},
      {"1/-1/1", false},
      {"13\xef\xbc\x8f"
       "12\xef\xbc\x8f"
       "2026",
       false},  // fullwidth solidus
  };
  for (const auto& c : cases) {
    std::istringstream in(std::string("Ann Lee ") + c.word + "\n9/9/9\n");
    std::ostringstream out;
    assessment got;
    EXPECT_TRUE(read_client_details(in, out, &got)) << c.word;
    EXPECT_EQ(got.todays_date, c.valid ? c.word : "9/9/9") << c.word;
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
      {"Ann Lee 1/1", after("DATE \n") +
                          "\n Please enter the date as one word, such as 13/12/2026\n" +
                          after("DATE \n").substr(after("LAST NAME \n").size())},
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

// Input typed a line at a time: each time the reader would have to wait for the
// next line, it notes what the screen shows.
class typed_lines : public std::streambuf {
 public:
  typed_lines(std::vector<std::string> lines, const std::string& screen)
      : lines_(std::move(lines)), screen_(screen) {}
  std::vector<std::string> seen_while_waiting;

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    seen_while_waiting.push_back(screen_);
    if (next_ == lines_.size()) return traits_type::eof();
    std::string& line = lines_[next_++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  const std::string& screen_;
};

// A screen that shows written text only once the stream is flushed.
class buffered_screen : public std::streambuf {
 public:
  buffered_screen() { setp(pending_, pending_ + sizeof pending_); }
  std::string shown;

 protected:
  int_type overflow(int_type ch) override {
    sync();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) sputc(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
  }
  int sync() override {
    shown.append(pbase(), pptr());
    setp(pending_, pending_ + sizeof pending_);
    return 0;
  }

 private:
  char pending_[64 * 1024];
};

TEST(Interview, EverythingIsOnTheScreenBeforeAReadWaits) {
  scratch_dir dir;
  buffered_screen screen;
  std::ostream out(&screen);
  typed_lines typed({"Ann Lee\n", "13/12/2026\n", "3 1 2 4 1\n", "2 1 2 3 1\n"}, screen.shown);
  std::istream in(&typed);
  std::string err;
  ASSERT_TRUE(run_interview(in, out, (dir / "k10.txt").string(), &err)) << err;

  const std::string full = fixture("dialogue_ann_lee.out");
  const auto through_item = [&full](int number) {
    const question_item& item = catalogue_item(number);
    return full.substr(0, full.find(item.console_question) + item.console_question.size() +
                              item.console_legend.size());
  };
  const std::vector<std::string> expected = {
      full.substr(0, full.find("Please Enter")),
      full.substr(0, full.find("\n Hello")),
      through_item(1),
      through_item(6),
  };
  EXPECT_EQ(typed.seen_while_waiting, expected);
  EXPECT_EQ(screen.shown, full);
}

TEST(Interview, RecordFileThatCannotBeOpenedStopsBeforeTheFirstPrompt) {
  scratch_dir dir;
  std::filesystem::create_directory(dir / "k10.txt");
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {dir / "k10.txt", "Is a directory"},
      {dir / "no such folder" / "k10.txt", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const run_result r = run("Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n", c.path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot save the record to " + c.path.string() + ": " + c.reason);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "the check left a file behind";
}

}  // namespace
