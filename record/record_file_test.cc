/*
 * Checks the bytes of a formatted record, how records join up in a file, the error texts of a
 * failed save, and the check made while the file comes and goes. The tests that touch the record
 * file do so in a scratch_dir.
 */
#include "record/record_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/test_support.h"

namespace {

assessment ann_lee() {
  assessment a;
  a.first_name = "Ann";
  a.last_name = "Lee";
  a.todays_date = "13/12/2026";
  // These add up to the total below: 3+1+2+4+1+2+1+2+3+1 = 20.
  a.answers = {3, 1, 2, 4, 1, 2, 1, 2, 3, 1};
  a.total = 20;
  return a;
}

TEST(RecordFile, RecordMatchesTheGoldenFile) {
  EXPECT_EQ(format_assessment_record(ann_lee()),
            golden("record_ann_lee.txt", format_assessment_record(ann_lee())));
}

TEST(RecordFile, AppendsWholeRecordsOneAfterAnother) {
  scratch_dir dir;
  const std::string path = (dir / "k10.txt").string();
  std::string err;
  ASSERT_TRUE(append_assessment_record(ann_lee(), path, &err)) << err;
  EXPECT_EQ(read_file(path), fixture("record_ann_lee.txt"));

  // Content without a line end shows that no separator is added, before the first record or
  // between two.
  write_file(path, "earlier content, no line end");
  ASSERT_TRUE(append_assessment_record(ann_lee(), path, &err)) << err;
  ASSERT_TRUE(append_assessment_record(ann_lee(), path, &err)) << err;
  EXPECT_EQ(read_file(path), "earlier content, no line end" + fixture("record_ann_lee.txt") +
                                 fixture("record_ann_lee.txt"));
}

TEST(RecordFile, ReportsWhyTheRecordCannotBeSaved) {
  scratch_dir dir;
  const std::filesystem::path path = dir / "k10.txt";
  // A directory in the file's place cannot be opened for writing even by a privileged user, whom
  // permission bits would not stop.
  std::filesystem::create_directory(path);
  std::string err;
  EXPECT_FALSE(append_assessment_record(ann_lee(), path.string(), &err));
  EXPECT_EQ(err, "cannot save the record to " + path.string() + ": Is a directory");

  const std::filesystem::path missing = dir / "no such folder" / "k10.txt";
  EXPECT_FALSE(append_assessment_record(ann_lee(), missing.string(), &err));
  EXPECT_EQ(err, "cannot save the record to " + missing.string() + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(RecordFile, CheckHoldsWhileAnotherRunCreatesTheFile) {
  // Other runs create k10.txt with their first record, and the check must not
  // take that moment for a broken file.
  scratch_dir dir;
  const std::filesystem::path path = dir / "k10.txt";
  std::atomic<bool> done{false};
  std::thread other_run([&] {
    while (!done) {
      // The temporary stream closes at the end of this statement, so the path keeps switching
      // between an empty file and none.
      std::ofstream{path};
      std::filesystem::remove(path);
    }
  });
  int failures = 0;
  std::string err;
  // Failures are counted, not asserted: leaving the test early would destroy a thread not yet
  // joined, which ends the program.
  for (int i = 0; i < 20000; ++i) failures += check_record_file(path.string(), &err) ? 0 : 1;
  done = true;
  other_run.join();
  EXPECT_EQ(failures, 0) << err;
}

}  // namespace
