/*
 * Runs the dialogue and the scripted form of k10 void on real files in a scratch folder, then
 * checks three things: the text shown, the error, and the lines left in the voids file. A
 * void_fixture writes the records when it is made, takes marks made by hand through add_mark, and
 * is then driven by dialogue or scripted. Its files outlast a call, so later calls on one fixture
 * see the marks that earlier ones saved.
 */
#include "interview/void_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "questionnaire/assessment.h"
#include "questionnaire/scoring.h"
#include "record/record_file.h"
#include "record/record_identity.h"
#include "record/void_file.h"
#include "tests/test_support.h"

namespace {

// Answers that give each total from 10 to 50.
assessment assessment_of(const std::string& first, const std::string& last, const std::string& date,
                         std::int32_t total) {
  // The total is stored as given and not summed from the answers, so a total outside 10 to 50
  // would leave the two in disagreement.
  assessment a{first, last, date, {}, total};
  std::int32_t left = total;
  for (int i = 0; i < item_count; ++i) {
    // Each answer is as high as it can be while leaving at least 1 for every item after it. With
    // ten items, a total of 34 gives six answers of 5 and four of 1; a total of 25 gives 5, 5, 5,
    // 4 and six of 1.
    const std::int32_t answer = std::min(5, left - (item_count - 1 - i));
    a.answers[static_cast<std::size_t>(i)] = answer;
    left -= answer;
  }
  return a;
}

// A record file in a scratch folder, and k10 void run on it with its replies
// from a string and what it shows into another.
class void_fixture {
 public:
  // Only the record file is written, in the order given; a case starts without marks unless
  // add_mark follows.
  explicit void_fixture(const std::vector<assessment>& records) {
    std::string text;
    for (const assessment& a : records) text += format_assessment_record(a);
    write_file(records_path(), text);
  }
  std::string records_path() const { return (dir_ / "k10.txt").string(); }
  // The name is spelled out here rather than asked of the code under test, so a mark saved under
  // another name would not be seen.
  std::string voids() const { return read_file(dir_ / "k10-voids.txt"); }
  std::size_t marks() const {
    const std::string text = voids();
    // A mark is one line, so line ends count the marks; a last line without its end would not be
    // counted.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // A mark made by hand, as an editor or a peer might write it.
  void add_mark(const assessment& record, const std::string& by, const std::string& reason) {
    // The action is left at its default, which the cases below rely on to mean a void.
    void_mark mark;
    mark.at = "2026-12-14T18:30:05+01:00";
    mark.by = by;
    // The identity comes from the same record and the band of its total, as this is what ties the
    // mark to its assessment.
    mark.record = identity_of(record, classify_total(record.total));
    mark.first_name = record.first_name;
    mark.last_name = record.last_name;
    mark.date = record.todays_date;
    mark.total = record.total;
    mark.reason = reason;
    // The whole file is written again with the new mark last, so marks already there are kept in
    // order.
    write_file(dir_ / "k10-voids.txt", voids() + format_void_mark(mark));
  }
  bool dialogue(const std::string& replies, void_action action, std::string* out,
                std::string* err) const {
    void_request request;
    request.action = action;
    request.record_path = records_path();
    std::istringstream in(replies);
    std::ostringstream shown;
    // The replies count as piped, not typed at a terminal, and no `tell` is given. The names stay
    // out of the request, since the dialogue asks for them.
    const bool ok = run_void_dialogue(in, shown, request, false, err, nullptr);
    *out = shown.str();
    return ok;
  }
  // The request is taken by value, so a test can change one field of its own copy and run it
  // again.
  bool scripted(void_request request, std::string* out, std::string* err) const {
    request.scripted = true;
    request.record_path = records_path();
    std::ostringstream shown;
    const bool ok = run_void(request, shown, err, nullptr);
    *out = shown.str();
    return ok;
  }

 private:
  scratch_dir dir_;
};

// Line ends are let through because the dialogue writes them itself. The byte is compared
// unsigned: where char is signed, the bytes of any UTF-8 letter would be negative and pass for
// controls.
bool holds_control(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7f) return true;
  }
  // The right-to-left override is three bytes above 0x7f, which the loop does not catch, so it is
  // looked for whole.
  return text.find("\xe2\x80\xae") != std::string::npos;
}

// A record file or voids file edited by hand may hold escapes; none of them
// reaches the terminal, in the list, the confirmation, the saved line or a
// refusal, and neither does one given on the command line.
TEST(VoidCommand, StoredAndGivenTextReachesTheTerminalMasked) {
  // The right-to-left override is invisible to matching, so "Ann" finds it.
  const assessment hidden = assessment_of("Ann\xe2\x80\xae", "Lee", "01/10/2026", 34);
  const assessment escaped = assessment_of("Ann", "Lee", "\x1b[2J01/11/2026", 20);
  void_fixture files({hidden, escaped});
  files.add_mark(escaped, "\x1b[31manna", "wrong \x1b]0;owned\x07 client");
  std::string out;
  std::string err;
  // The replies are the first name, last name, number, reason and confirmation, in the order the
  // dialogue asks. Number 1 is the record with the hidden character, still unvoided.
  ASSERT_TRUE(
      files.dialogue("Ann\nLee\n1\ntyped in error\nyes\n", void_action::void_record, &out, &err))
      << err;
  EXPECT_FALSE(holds_control(out)) << out;
  // The three bytes of the override are one character and show as one question mark.
  EXPECT_NE(out.find("Assessments of Ann? Lee in "), std::string::npos) << out;
  EXPECT_NE(out.find("  2. ?[2J01/11/2026  total 20  mild  (voided 2026-12-14T18:30:05+01:00 by "
                     "?[31manna: wrong ?]0;owned? client)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Voided: Ann? Lee, 01/10/2026, total 34 (severe)"), std::string::npos) << out;

  void_request request;
  request.first_name = "Ann";
  request.last_name = "Lee";
  request.date = "02/02/2026\x1b[5m";
  request.reason = "entered twice";
  // No assessment has this date. Both are voided by now, one by the dialogue and one by hand, and
  // the refusal must still list them.
  EXPECT_FALSE(files.scripted(request, &out, &err));
  EXPECT_FALSE(holds_control(err)) << err;
  EXPECT_NE(err.find("dated 02/02/2026?[5m in "), std::string::npos) << err;
  EXPECT_NE(err.find("there are: 01/10/2026 (total 34), ?[2J01/11/2026 (total 20)"),
            std::string::npos)
      << err;
  request.first_name = "Zed\x1b[1m";
  EXPECT_FALSE(files.scripted(request, &out, &err));
  // The whole error is compared, so the path must come through unchanged and nothing may follow
  // the name.
  EXPECT_EQ(err, files.records_path() + " holds no assessment of Zed?[1m Lee");
}

// The dialogue on piped replies: what it refuses, asks again, and saves.
TEST(VoidCommand, TheDialogueSavesOneMarkOnlyOnceConfirmed) {
  // Read day first or month first, 01/10 comes before 01/11, so this is number 1 in the list and
  // the next is number 2.
  const assessment first = assessment_of("Ann", "Lee", "01/10/2026", 34);
  const assessment second = assessment_of("Ann", "Lee", "01/11/2026", 25);
  // `shown` is looked for on the screen when the case succeeds and in the error when it fails.
  // `marks_after` includes the mark made by hand, so a case with `voided_before` that saves one
  // ends with 2.
  const struct {
    const char* what;
    std::string replies;
    void_action action;
    bool voided_before;  // the second assessment
    bool ok;
    std::size_t marks_after;
    std::string shown;  // on the screen, or the error
  } cases[] = {
      {"voids the one chosen", "ann\nLEE\n2\n why \nyes\n", void_action::void_record, false, true,
       1,
       "To be marked as entered in error: Ann Lee, 01/11/2026, total 25 (moderate)\nBecause: "
       "why\n"},
      {"asks again for a number not listed", "Ann\nLee\n0\n3\ntwo\n1\nwhy\nyes\n",
       void_action::void_record, false, true, 1,
       " Please type the number of an assessment in the list\n"},
      {"will not void a voided one", "Ann\nLee\n2\n1\nwhy\nyes\n", void_action::void_record, true,
       true, 2, " That assessment is voided already; please choose another\n"},
      {"asks again for an empty reason", "Ann\nLee\n1\n \nwhy\nyes\n", void_action::void_record,
       false, true, 1, "\nWhy? Type one line:\n"},
      {"asks again for neither yes nor no", "Ann\nLee\n1\nwhy\ny\nyes\n", void_action::void_record,
       false, true, 1, " Please type yes or no\n"},
      {"saves nothing on no", "Ann\nLee\n1\nwhy\nno\n", void_action::void_record, false, false, 0,
       "nothing was marked"},
      {"saves nothing when the input ends", "Ann\nLee\n1\nwhy\n", void_action::void_record, false,
       false, 0, "the input ended before the mark was saved; nothing was saved"},
      {"refuses a client with no record", "Eve\nLee\n", void_action::void_record, false, false, 0,
       " holds no assessment of Eve Lee"},
      {"withdraws only a void", "Ann\nLee\n1\n2\nit was right\nyes\n", void_action::withdraw, true,
       true, 2, " That assessment is not voided; please choose another\n"},
      {"has nothing to withdraw", "Ann\nLee\n", void_action::withdraw, false, false, 0,
       "no assessment of Ann Lee in "},
  };
  for (const auto& c : cases) {
    // Each case has files of its own, so no mark carries over to the next.
    void_fixture files({first, second});
    if (c.voided_before) files.add_mark(second, "anna", "typed twice");
    std::string out;
    std::string err;
    EXPECT_EQ(files.dialogue(c.replies, c.action, &out, &err), c.ok) << c.what << ": " << err;
    EXPECT_NE((c.ok ? out : err).find(c.shown), std::string::npos) << c.what << ":\n" << out << err;
    // Checked for failed cases too: a refusal must leave the voids file without a new mark.
    EXPECT_EQ(files.marks(), c.marks_after) << c.what;
    if (c.ok) {
      const std::string text = files.voids();
      // The search starts before the final line end, or it would find that one. For "a\nb\n", of
      // size 4, it starts at 2, finds the line end at 1 and gives 2, where "b" begins. With one
      // line rfind gives npos, and adding 1 wraps to 0.
      const std::size_t start = text.rfind('\n', text.size() - 2) + 1;  // 0 when only one
      void_mark saved;
      ASSERT_TRUE(parse_void_mark(text.substr(start, text.size() - start - 1), &saved)) << c.what;
      EXPECT_EQ(saved.action, c.action) << c.what;
    }
  }
}

// Enter at a Windows console, piped CR LF and blanks around a reply take
// the dialogue through as LF does at a Linux terminal: no reply is refused
// that nobody typed, and the mark is saved.
TEST(VoidCommand, TheDialogueTakesEveryDesksLineEnds) {
  const assessment first = assessment_of("Ann", "Lee", "01/10/2026", 34);
  // In turn: LF, CR LF, CR alone, and CR LF with a byte order mark at the start and blanks or tabs
  // around the replies.
  const char* const replies[] = {
      "Ann\nLee\n1\nwrong client\nyes\n",
      "Ann\r\nLee\r\n1\r\nwrong client\r\nyes\r\n",
      "Ann\rLee\r1\rwrong client\ryes\r",
      "\xef\xbb\xbf Ann \r\n Lee\t\r\n 1 \r\n wrong client \r\n yes \r\n",
  };
  for (const char* typed : replies) {
    void_fixture files({first});
    std::string out;
    std::string err;
    EXPECT_TRUE(files.dialogue(typed, void_action::void_record, &out, &err)) << typed << err;
    // The refusals of a number and of a confirmation both begin with " Please ", so finding none
    // means neither question was asked twice.
    EXPECT_EQ(out.find(" Please "), std::string::npos) << typed << out;
    EXPECT_EQ(files.marks(), 1u) << typed;
    // The tab before and the line end after show that the reason was saved without blanks or a
    // carriage return.
    EXPECT_NE(files.voids().find("\twrong client\n"), std::string::npos) << files.voids();
  }
}

}  // namespace
