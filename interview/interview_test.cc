/*
 * Drives the console dialogue through string streams and custom stream buffers, then checks what
 * it leaves: the text shown, the error line and the record file. Tests that give the whole input
 * at once go through run() and compare with stored dialogues or with prompts built from the item
 * catalogue. Records go to scratch directories, so a file left by one test cannot satisfy another.
 * The test of waiting reads uses typed_lines as the keyboard and buffered_screen as the screen,
 * linked by a reference to the text shown so far.
 */
#include "interview/interview.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "tests/test_support.h"

namespace {

struct run_result {
  bool ok;
  std::string out;
  std::string err;
};

// Leaves `at_terminal` at its default of false, so the input may hold several details on a line.
// `err` stays empty unless run_interview sets it; the record itself is not returned, and the
// caller reads it from `record_path`.
run_result run(const std::string& input, const std::filesystem::path& record_path) {
  std::istringstream in(input);
  std::ostringstream out;
  run_result result;
  result.ok = run_interview(in, out, record_path.string(), &result.err);
  result.out = out.str();
  return result;
}

// A signal handler may only write an object of this type (or a lock-free atomic), and volatile
// makes the test read the stored value again after raise().
volatile sig_atomic_t signals_seen = 0;
void count_signal(int) { signals_seen = signals_seen + 1; }

// The save holds back signals only while it writes: once the interview is
// over, however it ended, a signal takes its effect at once.
TEST(Interview, NothingIsHeldOnceTheRunIsOver) {
  struct sigaction counting {};
  counting.sa_handler = count_signal;
  // Keeps the earlier action for SIGUSR1, which the last line of the test puts back, so that the
  // counting handler does not outlast this test.
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &counting, &before), 0);
  // Nine answers end the input early and make the run fail; ten complete it. Both ways out must
  // leave the signal unblocked.
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "a whole assessment" : "input ending at the ninth answer");
    scratch_dir dir;
    std::istringstream in(complete ? "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n"
                                   : "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3\n");
    std::ostringstream out;
    std::string err;
    EXPECT_EQ(run_interview(in, out, (dir / "k10.txt").string(), &err), complete) << err;
    // Set back to zero after the run, so that the count shows just the signal raised here.
    signals_seen = 0;
    // For a signal that is not blocked, raise() returns after the handler has run. Were SIGUSR1
    // still held back, it would stay pending and the count would be 0.
    raise(SIGUSR1);
    EXPECT_EQ(signals_seen, 1);
  }
  sigaction(SIGUSR1, &before, nullptr);
}

TEST(Interview, FullRunMatchesTheGoldenDialogueAndRecord) {
  // The same thirteen replies, split into lines in different ways. Prompts and record must not
  // depend on the split, so the cases share one expected dialogue and one expected record.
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
    EXPECT_EQ(r.out, golden("dialogue_ann_lee.out", r.out)) << c.what;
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
  EXPECT_EQ(r.out, golden("dialogue_ann_lee_rejected.out", r.out));
  // The same record as from a run without mistakes: refused replies leave no trace in the file.
  EXPECT_EQ(read_file(dir / "k10.txt"), fixture("record_ann_lee.txt"));
}

TEST(Interview, OnlyAWholeWordFromOneToFiveIsAnAnswer) {
  // In the refused one-line cases a valid 5 follows the bad word, so a reader that failed to drop
  // the rest of the line would store 5 instead of the 3 on the next line. 4294967299 is 2^32 + 3
  // and would pass as 3 if cut to 32 bits. The case with a zero byte gives its length, 7, because
  // a plain literal would end at that byte and leave an acceptable "3".
  const struct {
    std::string input;
    std::int32_t answer;
    // One more than the number of refused replies. In the last short case 7 and 0 are refused and
    // 2 is taken, which makes three; the blank lines between them are skipped without asking
    // again.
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
      // Longer than any word kept (3,200 bytes): refused whole, where its first
      // 3,200 bytes alone would read as 3.
      {std::string(3199, '0') + "30\n2\n", 2, 2},
  };
  const question_item& item = catalogue_item(4);
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    // Lies outside 1 to 5, so an answer that was never stored cannot match an expected one.
    std::int32_t answer = -1;
    EXPECT_TRUE(ask_item(in, out, item, &answer)) << c.input;
    EXPECT_EQ(answer, c.answer) << c.input;

    int asked = 0;
    // Each hit moves `at` one past its start before the next search, so the same prompt is not
    // counted twice; the search ends when no further copy is found.
    for (std::size_t at = 0; (at = out.str().find(item.console_question, at)) != std::string::npos;
         ++at) {
      ++asked;
    }
    EXPECT_EQ(asked, c.times_asked) << c.input;
  }
}

// A run cut short must show exactly the full dialogue up to the prompt that got no reply, so the
// expected texts are cut from the stored dialogue.
TEST(Interview, InputEndingEarlyRecordsNothing) {
  const std::string full = fixture("dialogue_ann_lee.out");
  const std::string greeting_end = "1 - 5\n\n";
  const auto after = [&full](const std::string& text) {
    return full.substr(0, full.find(text) + text.size());
  };
  // Everything up to and including the prompt of item `number`; the legend is printed straight
  // after the question, so its length is added to the cut.
  const auto after_item = [&full](int number) {
    const question_item& item = catalogue_item(number);
    return full.substr(0, full.find(item.console_question) + item.console_question.size() +
                              item.console_legend.size());
  };
  // A last word without a line end still counts as a reply: "Ann" alone moves on to the last name.
  // For the refused date 1/1, the text up to the LAST NAME prompt is cut off the text up to the
  // DATE prompt, which leaves the DATE prompt alone as the part asked again.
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
    // The file is tried for appending before the first prompt, so this also shows that the trial
    // leaves no empty file behind when the run then fails.
    EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << c.input;
  }
}

// A line that holds more replies than the assessment still needs is refused
// whole, and the prompt at which it began is asked again; a refused reply
// still takes the rest of its line with it.
TEST(Interview, ALineIsTakenWholeOrNotAtAll) {
  const std::string first = "Please enter the clients FIRST NAME \n";
  const std::string q1 = std::string(catalogue_item(1).console_question) +
                         std::string(catalogue_item(1).console_legend);
  const std::string q3 = std::string(catalogue_item(3).console_question) +
                         std::string(catalogue_item(3).console_legend);
  // `needed` counts the replies from the prompt where the line began to the end: 13 at the first
  // name (three details and ten answers), 10 at item 1 and 8 at item 3.
  const auto too_full = [](int count, int needed) {
    return "\n That line holds " + std::to_string(count) + " replies, but only " +
           std::to_string(needed) + " are still needed; please type it again\n";
  };
  const std::string rejected = "\n Please answer with a number from 1 to 5\n";
  // The refused lines differ from the lines that follow them, so taking even their first word
  // would show in the record: the eleven answers at item 1 start with 1, while the record must
  // hold 3 throughout. In the case with 9 at item 3, the 3 and 1 before it stay accepted, "4 1" is
  // dropped, and the next line gives the eight answers still missing.
  const struct {
    const char* what;
    std::string input;
    std::string refused_then_asked;  // empty: the golden dialogue, unchanged
    std::vector<int> answers;        // empty: nothing recorded
  } cases[] = {
      {"eleven answers at Q1",
       "Ann\nLee\n13/12/2026\n1 3 3 3 3 3 3 3 3 3 3\n3 3 3 3 3 3 3 3 3 3\n",
       too_full(11, 10) + q1,
       {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {"nine answers at Q3",
       "Ann Lee 13/12/2026\n3 1\n 1 2 3 4 5 1 2 3 9\n2 4 1 2 1 2 3 1\n",
       too_full(9, 8) + q3,
       {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}},
      {"fourteen replies at the first name",
       "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1 9\nAnn Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n",
       too_full(14, 13) + first,
       {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}},
      {"CR alone ends a line",
       "Ann\rLee\r13/12/2026\r3 1 2 4 1\r2 1 2 3 1\r",
       "",
       {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}},
      {"CR ends a line that would be too full",
       "Ann Lee 13/12/2026 3\r1 2 4 1 2 1 2 3 1\r",
       "",
       {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}},
      {"a refused reply after accepted ones",
       "Ann Lee 13/12/2026\n3 1 9 4 1\n2 4 1 2 1 2 3 1\n",
       rejected + q3,
       {3, 1, 2, 4, 1, 2, 1, 2, 3, 1}},
      {"the end after a refused line",
       "Ann Lee 13/12/2026 1 2 3 4 5 1 2 3 4 5 1\n",
       too_full(14, 13) + first,
       {}},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const run_result r = run(c.input, dir / "k10.txt");
    EXPECT_EQ(r.ok, !c.answers.empty()) << c.what << ": " << r.err;
    if (c.refused_then_asked.empty()) {
      EXPECT_EQ(r.out, fixture("dialogue_ann_lee.out")) << c.what;
    } else {
      // Looks just for the refusal followed directly by the repeated prompt, which ties the
      // message to the prompt at which the line began.
      EXPECT_NE(r.out.find(c.refused_then_asked), std::string::npos) << c.what << "\n" << r.out;
    }
    if (c.answers.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir / "k10.txt")) << c.what;
      continue;
    }
    // The expected record is built with the program's own total and formatter, so this test checks
    // which answers were kept and not the layout of the record.
    assessment want{"Ann", "Lee", "13/12/2026", {}, 0};
    for (int i = 0; i < item_count; ++i) want.answers[i] = c.answers[i];
    want.total = total_score(want.answers);
    EXPECT_EQ(read_file(dir / "k10.txt"), format_assessment_record(want)) << c.what;
  }
}

// At a terminal, a detail takes a line of its own, so that "van der Berg"
// can never be stored as "van"; piped input may still type details ahead.
TEST(Interview, AtATerminalADetailTakesALineOfItsOwn) {
  const std::string last = "Please Enter the clients LAST NAME \n";
  const std::string one_word = "\n Please enter one word of at most 200 characters\n";
  scratch_dir dir;
  std::istringstream in("Maria\nvan der Berg\nvan-der-Berg\n13/12/2026\n3 1 2 4 1 2 1 2 3 1\n");
  std::ostringstream out;
  std::string err;
  ASSERT_TRUE(run_interview(in, out, (dir / "k10.txt").string(), &err, true)) << err;
  // The last-name prompt, one refusal, and the prompt again: the three words "van der Berg" are
  // refused together and not one by one.
  EXPECT_NE(out.str().find(last + one_word + last), std::string::npos) << out.str();
  // The tab in the search text marks the end of the name, so a longer stored name would not match.
  EXPECT_NE(read_file(dir / "k10.txt").find("LAST NAME:  van-der-Berg\t"), std::string::npos);

  scratch_dir piped;
  std::istringstream typed_ahead("Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1\n");
  std::ostringstream piped_out;
  ASSERT_TRUE(run_interview(typed_ahead, piped_out, (piped / "k10.txt").string(), &err, false));
  EXPECT_EQ(piped_out.str(), fixture("dialogue_ann_lee.out"));
}

// Input typed a line at a time: each time the reader would have to wait for the
// next line, it notes what the screen shows.
class typed_lines : public std::streambuf {
 public:
  // `screen` is held by reference and must outlive this object; the lines are owned here, because
  // the read area points into them.
  typed_lines(std::vector<std::string> lines, const std::string& screen)
      : lines_(std::move(lines)), screen_(screen) {}
  std::vector<std::string> seen_while_waiting;

 protected:
  // The stream calls this when its read area is used up, which stands for a wait at the keyboard.
  // Each such call notes the screen first, even when no line is left, and then hands out one line.
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    seen_while_waiting.push_back(screen_);
    if (next_ == lines_.size()) return traits_type::eof();
    std::string& line = lines_[next_++];
    // The read area is the stored string itself, so `lines_` must not change while the stream is
    // in use.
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
  // The write area covers the whole array, so text collects here and is missing from `shown` until
  // a flush or until 64 KiB have piled up.
  buffered_screen() { setp(pending_, pending_ + sizeof pending_); }
  std::string shown;

 protected:
  // Called when the write area is full. sync() empties it first, so the sputc() that follows finds
  // room and does not come back here. not_eof() turns an end-of-file argument into another value,
  // since returning eof would report failure.
  int_type overflow(int_type ch) override {
    sync();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) sputc(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
  }
  // Runs on every flush of the stream; setp() also moves the write position back to the start,
  // without which the same text would be appended again.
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
  // Takes `screen.shown` by reference, so `screen` has to be declared before it and see each later
  // flush.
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
  // One entry for each wait. The search for "Please Enter" is case-sensitive and passes over the
  // first prompt, "Please enter", to stop before the last-name prompt. After five answers on one
  // line, the next wait comes at item 6.
  const std::vector<std::string> expected = {
      full.substr(0, full.find("Please Enter")),
      full.substr(0, full.find("\n Hello")),
      through_item(1),
      through_item(6),
  };
  // Comparing the whole list also shows that nothing is read after the tenth answer: a fifth read
  // would add a fifth entry.
  EXPECT_EQ(typed.seen_while_waiting, expected);
  // Nothing here flushes `out`, so the closing lines are in `shown` because the run flushed them
  // itself.
  EXPECT_EQ(screen.shown, full);
}

TEST(Interview, RecordFileThatCannotBeOpenedStopsBeforeTheFirstPrompt) {
  scratch_dir dir;
  // A directory under the record's name cannot be opened for appending, whatever rights the user
  // running the test has.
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
  // The one entry expected is the directory made above; neither a file nor the folder "no such
  // folder" may have been created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "the check left a file behind";
}

}  // namespace
