/*
 * Exercises voids from the file's name to the ledger's verdict: marks are formatted and parsed
 * back, times turned into instants and back, reasons screened, files appended to and read with
 * their damage, and marks from one or several files weighed against each other. Many cases start
 * from sample_mark and change a field or two, so that a failure points at the change. read_marks
 * collects what read_void_marks hands to its callbacks, and the file tests work inside a
 * scratch_dir. The time zone test alters TZ for the whole process and puts it back after each
 * zone.
 */
#include "record/void_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

// A valid mark with fixed values. Tests below compare its line in full and search it for pieces
// such as 87fdf16f or 34, so a value changed here has to be changed there too.
void_mark sample_mark() {
  void_mark mark;
  mark.action = void_action::void_record;
  mark.at = "2026-12-14T18:30:05+01:00";
  mark.by = "anna";
  mark.record = {0x87fdf16fcbe4a6d2ULL, 0xd32a280dbdbd0318ULL};
  mark.first_name = "Ann";
  mark.last_name = "Lee";
  mark.date = "01/10/2026";
  mark.total = 34;
  mark.reason = "entered for the wrong client";
  return mark;
}

TEST(VoidFile, NamedFromTheRecordFile) {
  // The suffix goes before the last dot of the name, and at the end when the last dot belongs to a
  // folder or starts the name. A backslash ends a folder on any platform.
  const std::pair<const char*, const char*> cases[] = {
      {"k10.txt", "k10-voids.txt"},
      {"desk 1/k10 (1).txt", "desk 1/k10 (1)-voids.txt"},
      {"records", "records-voids"},
      {"old.d/records", "old.d/records-voids"},
      {"C:\\clinic.d\\k10", "C:\\clinic.d\\k10-voids"},
      {".records", ".records-voids"},
      {"k10.backup.txt", "k10.backup-voids.txt"},
  };
  for (const auto& [record, voids] : cases) EXPECT_EQ(voids_path_for(record), voids) << record;
}

TEST(VoidFile, AMarkIsOneLineThatReadsBack) {
  void_mark mark = sample_mark();
  EXPECT_EQ(format_void_mark(mark),
            "void\t2026-12-14T18:30:05+01:00\tanna\tAnn\tLee\t01/10/2026\t34\t"
            "87fdf16fcbe4a6d2d32a280dbdbd0318\tentered for the wrong client\n");
  // What no line may hold is escaped, and comes back.
  mark.action = void_action::withdraw;
  // The backslash has to be doubled in the line: left single, it would form an escape with the a
  // after it, which unescape does not know.
  mark.by = "DOMAIN\\anna smith";
  mark.first_name = "Zo\xc3\xab\x1b[2J";
  mark.reason = "a\tb\nc\rd\x7f";
  const std::string line = format_void_mark(mark);
  EXPECT_EQ(line.find_first_of("\r\x1b\x7f"), std::string::npos);
  // The reason's own line end was written as an escape, so the one raw line end is the last byte.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  void_mark read;
  // The line end is taken off first; left on, it would be a raw control byte in the reason and the
  // line would be refused.
  ASSERT_TRUE(parse_void_mark(std::string_view(line).substr(0, line.size() - 1), &read)) << line;
  EXPECT_EQ(read.action, void_action::withdraw);
  EXPECT_EQ(read.at, mark.at);
  EXPECT_EQ(read.by, mark.by);
  EXPECT_EQ(read.record, mark.record);
  EXPECT_EQ(read.first_name, mark.first_name);
  EXPECT_EQ(read.last_name, mark.last_name);
  EXPECT_EQ(read.date, mark.date);
  EXPECT_EQ(read.total, mark.total);
  EXPECT_EQ(read.reason, mark.reason);
}

// The unchanged line is parsed first, so that each refusal of an altered line comes from its one
// change.
TEST(VoidFile, LinesThatAreNoMark) {
  const std::string good = format_void_mark(sample_mark());
  const std::string line = good.substr(0, good.size() - 1);
  void_mark read;
  ASSERT_TRUE(parse_void_mark(line, &read));
  // `from` must occur in the line: otherwise find gives npos and replace throws. Only its first
  // occurrence is changed.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string changed = line;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  // The doubled tab makes ten fields and the missing reason eight, where nine are needed. Cutting
  // a digit from the identity leaves 31 of 32. In the reason, the backslash stands before a q or a
  // space, neither of which is an escape, and x4 is followed by a space instead of a second digit.
  const std::string bad[] = {
      "",
      replaced("void", "Void"),
      replaced("void", "erase"),
      replaced("\tentered", "\t\tentered"),
      replaced("\tentered for the wrong client", ""),
      replaced("2026-12-14T18:30:05+01:00", "2026-12-14 18:30:05+01:00"),
      replaced("2026-12-14T18:30:05+01:00", "2026-13-14T18:30:05+01:00"),
      replaced("2026-12-14T18:30:05+01:00", "2026-12-14T18:30:05"),
      replaced("\t34\t", "\tthirty\t"),
      replaced("\t34\t", "\t\t"),
      replaced("\t34\t", "\t34x\t"),
      replaced("\t34\t", "\t3 4\t"),
      replaced("\t34\t", "\t+34\t"),
      replaced("\t34\t", "\t 34\t"),
      replaced("87fdf16f", "87fdf16"),
      replaced("87fdf16f", "87fdf16x"),
      replaced("wrong", "wr\\qong"),
      replaced("wrong", "wrong\\"),
      replaced("wrong", "wrong\\x4"),
      replaced("wrong", "wr\x01ong"),
  };
  for (const std::string& text : bad) EXPECT_FALSE(parse_void_mark(text, &read)) << text;
}

TEST(VoidFile, TimesReadAsInstants) {
  // The instant is the local time less its offset: 01:00 at +01:00 is midnight UTC, and 19:30 at
  // -04:30 is 24:00, the first moment of 1970.
  EXPECT_EQ(instant_of("1970-01-01T00:00:00+00:00"), 0);
  EXPECT_EQ(instant_of("1970-01-01T01:00:00+01:00"), 0);
  EXPECT_EQ(instant_of("1969-12-31T19:30:00-04:30"), 0);
  EXPECT_EQ(instant_of("2026-12-14T18:30:05+01:00"), 1797269405);
  // Now, as a mark states it, names now.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const std::string text = local_time_text(now);
  EXPECT_EQ(instant_of(text), now) << text;
}

TEST(VoidFile, TimesThatAreNoInstant) {
  const char* const no_instant[] = {
      "2026-02-30T10:00:00+01:00",  // no 30 February
      "2027-02-29T10:00:00+01:00",  // nor a 29th but in a leap year
      "2026-04-31T10:00:00+01:00",
      "2026-12-14T18:30:05+01:60",  // an offset minute of 60
      "2026-12-14T18:30:05+14:01",  // beyond the farthest zone
      "2026-12-14T18:30:05-15:00", "2026-12-14T18:30:05+18:00",
      "2026-12-14T24:00:00+01:00", "2026-00-14T10:00:00+01:00",
  };
  for (const char* at : no_instant) EXPECT_FALSE(instant_of(at).has_value()) << at;
  // Times just inside the rules, such as +14:00 where +14:01 is refused above. Without them, an
  // instant_of that refused everything would pass this test.
  for (const char* at : {"2028-02-29T10:00:00+01:00", "2026-12-14T18:30:05+14:00",
                         "2026-12-14T18:30:05-12:00", "2026-12-14T18:30:05+05:45"}) {
    EXPECT_TRUE(instant_of(at).has_value()) << at;
  }
  // A mark of such a time is damaged, however good the rest.
  std::string line = format_void_mark(sample_mark());
  line.pop_back();
  // Ten characters replace ten, so the line keeps its nine fields and only the day named is
  // impossible.
  line.replace(line.find("2026-12-14"), 10, "2026-02-30");
  void_mark read;
  EXPECT_FALSE(parse_void_mark(line, &read)) << line;
}

#ifndef _WIN32
// Sets the time zone for the life of the object.
class time_zone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv gave. had_
  // tells an unset TZ from an empty one, so that the destructor can restore either.
  explicit time_zone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    had_ = std::getenv("TZ") != nullptr;
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ at once; localtime_r, for one, is not required to
    // look at it again.
    tzset();
  }
  ~time_zone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(VoidFile, TimesWrittenInEveryZoneReadBack) {
  // A TZ string counts its offset westward, so <-2459>+24:59 lies 24 hours 59 minutes behind UTC
  // and <+1430>-14:30 lies 14 hours 30 minutes ahead.
  const struct {
    const char* zone;
    const char* offset;  // in winter, as the mark states it
  } zones[] = {
      {"America/New_York", "-05:00"},
      {"Asia/Kolkata", "+05:30"},
      {"America/St_Johns", "-03:30"},
      {"UTC", "+00:00"},
      // Zones no place has: the time is stated in UTC.
      {"<-2459>+24:59", "+00:00"},
      {"<+1430>-14:30", "+00:00"},
  };
  const std::int64_t winter = 1797269405;  // 2026-12-14T17:30:05Z
  for (const auto& z : zones) {
    const time_zone zone(z.zone);
    // 150 days before 14 December is 17 July, when New York and St John's keep summer time, so the
    // round trip is tried under both of their offsets; 0 is the start of 1970.
    for (const std::int64_t when : {winter, winter - 150 * 86400, std::int64_t{0}}) {
      const std::string text = local_time_text(when);
      EXPECT_EQ(instant_of(text), when) << z.zone << ": " << text;
    }
    // The date and time take 19 characters, as in 2026-12-14T12:30:05, so the offset starts at
    // index 19.
    EXPECT_EQ(local_time_text(winter).substr(19), z.offset) << z.zone;
  }
}
#endif

TEST(VoidFile, Reasons) {
  EXPECT_EQ(reason_problem("entered for the wrong client"), "");
  EXPECT_EQ(reason_problem("Zo\xc3\xab's form, typed on Ann's"), "");
  // Exactly 500 characters pass; the last refused case has 501.
  EXPECT_EQ(reason_problem(std::string(max_reason_size, 'x')), "");
  // The bytes 0xc2 0x85 are valid UTF-8 for U+0085, a control character outside ASCII that a test
  // for bytes below 0x20 would miss. The lone 0xe9 begins a sequence that never comes, so it fails
  // as UTF-8.
  const std::pair<std::string, std::string> refused[] = {
      {"", "the reason is empty"},
      {"   ", "the reason is empty"},
      {"a\nb", "the reason holds a line end, a tab or a control character"},
      {"a\tb", "the reason holds a line end, a tab or a control character"},
      {"a\xc2\x85", "the reason holds a line end, a tab or a control character"},
      {"caf\xe9", "the reason is not UTF-8"},
      {std::string(max_reason_size + 1, 'x'), "the reason is longer than 500 characters"},
  };
  for (const auto& [reason, problem] : refused) EXPECT_EQ(reason_problem(reason), problem);
}

struct read_back {
  std::vector<void_mark> marks;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> damaged;
};

read_back read_marks(const std::filesystem::path& path) {
  read_back result;
  // Binary mode hands over CR LF and every other byte as written, on Windows too.
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  // EXPECT with a return of its own, since gtest's ASSERT macros only work in functions that
  // return void.
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return result;
  std::string err;
  EXPECT_TRUE(read_void_marks(
      file, [&](const void_mark& mark) { result.marks.push_back(mark); },
      [&](std::uint64_t first, std::uint64_t last) { result.damaged.emplace_back(first, last); },
      &err))
      << err;
  std::fclose(file);
  return result;
}

TEST(VoidFile, ReaderTakesMarksAndNamesDamagedLines) {
  scratch_dir dir;
  const std::string mark = format_void_mark(sample_mark());
  std::string crlf = mark;
  crlf.insert(crlf.size() - 1, "\r");
  write_file(dir / "v.txt", "\xef\xbb\xbf" + mark + "\n  \n" + crlf + "edited by hand\n" +
                                mark.substr(0, 20) + "\n\n" + "more\n" + mark + "torn");
  const read_back got = read_marks(dir / "v.txt");
  ASSERT_EQ(got.marks.size(), 3u);
  EXPECT_EQ(got.marks[0].line, 1u);
  EXPECT_EQ(got.marks[1].line, 4u);
  EXPECT_EQ(got.marks[1].reason, "entered for the wrong client");
  EXPECT_EQ(got.marks[2].line, 9u);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> damaged{{5, 8}, {10, 10}};
  EXPECT_EQ(got.damaged, damaged);
}

TEST(VoidFile, EveryCutOfAMarkIsDamageOrNothing) {
  scratch_dir dir;
  const std::string mark = format_void_mark(sample_mark());
  // The longest cut lacks nothing but the line end. Its text would parse as a mark, yet it counts
  // as damage, because a mark is written together with its line end.
  for (std::size_t size = 1; size < mark.size(); ++size) {
    write_file(dir / "v.txt", mark + mark.substr(0, size));
    const read_back got = read_marks(dir / "v.txt");
    EXPECT_EQ(got.marks.size(), 1u) << size;
    EXPECT_EQ(got.damaged.size(), 1u) << size;
  }
}

TEST(VoidFile, AppendedWholeAndPrivate) {
  scratch_dir dir;
  const std::string path = (dir / "k10-voids.txt").string();
  std::string err;
  ASSERT_TRUE(append_void_mark(path, sample_mark(), &err, nullptr)) << err;
  void_mark withdrawn = sample_mark();
  withdrawn.action = void_action::withdraw;
  ASSERT_TRUE(append_void_mark(path, withdrawn, &err, nullptr)) << err;
  EXPECT_EQ(read_file(path), format_void_mark(sample_mark()) + format_void_mark(withdrawn));
  // Exactly read and write for the owner: any bit for the group or others fails the comparison.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A folder cannot be opened for appending, which brings out the failure message; rfind from
  // position 0 checks that the message starts with these words.
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(append_void_mark((dir / "folder").string(), sample_mark(), &err, nullptr));
  EXPECT_EQ(err.rfind("cannot save the void to ", 0), 0u) << err;
}

// Under the lock: a voids file that is its record file by a link is refused,
// and a last line without its line end is ended before the mark.
TEST(VoidFile, AppendedNeverIntoTheRecordFileAndOnALineOfItsOwn) {
  scratch_dir dir;
  const std::string records = (dir / "k10.txt").string();
  write_file(records, "the records\n");
  // A relative target is resolved from the link's own folder, so this leads to the record file
  // beside it.
  std::filesystem::create_symlink("k10.txt", dir / "k10-voids.txt");
  std::string err;
  EXPECT_FALSE(
      append_void_mark((dir / "k10-voids.txt").string(), sample_mark(), &err, nullptr, records));
  EXPECT_NE(err.find("itself, through a link"), std::string::npos) << err;
  EXPECT_EQ(read_file(records), "the records\n");

  const std::string voids = (dir / "desk-voids.txt").string();
  // Cut inside the time and without a line end. The first append ends this line before its mark;
  // the second finds the file properly ended and adds no blank line.
  write_file(voids, "void\t2026-12");
  ASSERT_TRUE(append_void_mark(voids, sample_mark(), &err, nullptr, records)) << err;
  EXPECT_EQ(read_file(voids), "void\t2026-12\n" + format_void_mark(sample_mark()));
  ASSERT_TRUE(append_void_mark(voids, sample_mark(), &err, nullptr, records)) << err;
  EXPECT_EQ(read_file(voids),
            "void\t2026-12\n" + format_void_mark(sample_mark()) + format_void_mark(sample_mark()));
}

TEST(VoidFile, AcrossFilesTheLatestMarkHolds) {
  // Each mark from a file of its own, read in this order.
  void_ledger ledger;
  void_mark voided = sample_mark();
  ledger.add(voided, 0);
  ASSERT_NE(ledger.void_of(voided.record), nullptr);
  EXPECT_EQ(ledger.void_of(voided.record)->reason, voided.reason);

  // A withdrawal from a second file, 55 seconds after the void by stated time, so it takes over.
  void_mark withdrawn = sample_mark();
  withdrawn.action = void_action::withdraw;
  withdrawn.at = "2026-12-14T18:31:00+01:00";
  ledger.add(withdrawn, 1);
  EXPECT_EQ(ledger.void_of(voided.record), nullptr);

  // Earlier by the clock, though read later: an hour's offset makes it so.
  void_mark earlier = sample_mark();
  // 18:00:00 at +00:30 is 17:30:00 UTC, a minute before the withdrawal at 17:31:00 UTC, which
  // therefore stays in force.
  earlier.at = "2026-12-14T18:00:00+00:30";
  ledger.add(earlier, 2);
  EXPECT_EQ(ledger.void_of(voided.record), nullptr);

  // Of one time, the one read last.
  void_mark again = sample_mark();
  // holding() keeps the mark of the earlier files only when its time is strictly later, so an
  // equal time goes to the file at hand.
  again.at = withdrawn.at;
  again.reason = "voided again";
  ledger.add(again, 3);
  ASSERT_NE(ledger.void_of(voided.record), nullptr);
  EXPECT_EQ(ledger.void_of(voided.record)->reason, "voided again");
  EXPECT_EQ(ledger.void_of(record_identity{1, 2}), nullptr);
  EXPECT_EQ(ledger.latest_time(voided.record), instant_of(withdrawn.at));
}

TEST(VoidFile, WithinAFileTheMarkWrittenLastHolds) {
  // A desk whose clock runs an hour fast voids; a desk with the right clock
  // withdraws the void later, in the same file: the withdrawal holds.
  void_mark fast = sample_mark();
  fast.at = "2026-12-14T19:30:05+01:00";
  void_mark withdrawn = sample_mark();
  withdrawn.action = void_action::withdraw;
  withdrawn.at = "2026-12-14T18:40:00+01:00";
  void_ledger ledger;
  ledger.add(fast, 0);
  // The same file number, so the withdrawal replaces the void without any comparison of times.
  // Under another number the void at 19:30:05 would have held.
  ledger.add(withdrawn, 0);
  EXPECT_EQ(ledger.void_of(fast.record), nullptr);
  ASSERT_NE(ledger.in_force(fast.record), nullptr);
  EXPECT_EQ(ledger.in_force(fast.record)->action, void_action::withdraw);
  // The latest time stated stays the fast one: a new mark is stamped no earlier.
  EXPECT_EQ(ledger.latest_time(fast.record), instant_of(fast.at));

  // Another file's mark, stated later than this file's last, outranks it;
  // one stated earlier than that last does not, though earlier in the file
  // a mark was stated later still.
  void_mark other_desk = sample_mark();
  other_desk.at = "2026-12-14T18:50:00+01:00";
  other_desk.reason = "the other desk";
  // Each branch works on a copy, so both start from one file whose last mark is the withdrawal at
  // 18:40:00.
  void_ledger two_files = ledger;
  two_files.add(other_desk, 1);
  ASSERT_NE(two_files.void_of(fast.record), nullptr);
  EXPECT_EQ(two_files.void_of(fast.record)->reason, "the other desk");
  other_desk.at = "2026-12-14T18:35:00+01:00";
  void_ledger earlier_desk = ledger;
  earlier_desk.add(other_desk, 1);
  EXPECT_EQ(earlier_desk.void_of(fast.record), nullptr);
  // A third file weighs its marks against the mark in force so far (the first
  // file's withdrawal), not against the second file's last.
  void_mark between = sample_mark();
  // 18:38 is later than the second file's 18:35 but earlier than the withdrawal's 18:40. If add
  // saved the second file's last mark instead of the one in force, this void would win.
  between.at = "2026-12-14T18:38:00+01:00";
  earlier_desk.add(between, 2);
  EXPECT_EQ(earlier_desk.void_of(fast.record), nullptr);
  // The third file's own order holds against the first two's mark in force.
  void_mark third = sample_mark();
  third.at = "2026-12-14T20:00:00+01:00";
  void_mark third_withdrawn = withdrawn;
  third_withdrawn.at = "2026-12-14T18:20:00+01:00";
  // This add first saves the other desk's void of 18:50 as the mark in force among earlier files,
  // and the void of 20:00 holds for a moment. The withdrawal stated at 18:20 then replaces it as
  // the third file's last mark, and 18:50 outranks 18:20.
  two_files.add(third, 2);
  two_files.add(third_withdrawn, 2);
  ASSERT_NE(two_files.void_of(fast.record), nullptr);
  EXPECT_EQ(two_files.void_of(fast.record)->reason, "the other desk");
}

}  // namespace
