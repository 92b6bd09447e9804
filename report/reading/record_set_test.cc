#include "report/reading/record_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "record/record_file.h"

namespace {

// Tables made at sizes of every kind, and grown well past them: every record
// read again is known, every new one is not, and the copies are counted.
TEST(RecordSet, KnowsEveryRecordReadAsItGrows) {
  const std::uint64_t record_bytes = format_assessment_record(assessment{}).size();
  const std::vector<std::string> sources = {"a.txt", "b.txt"};
  for (const std::uint64_t expected : {0, 1, 1000, 1337, 5000}) {
    record_set set(sources, expected * record_bytes);
    std::mt19937_64 random(expected);
    std::vector<copies_key> keys(6000);
    for (copies_key& key : keys) key = {random(), random()};
    for (const copies_key& key : keys) {
      ASSERT_FALSE(set.seen_before(key, 0)) << "expected " << expected;
    }
    for (const copies_key& key : keys) {
      ASSERT_TRUE(set.seen_before(key, 1)) << "expected " << expected;
    }
    EXPECT_TRUE(set.duplicates_line(0).empty());
    EXPECT_EQ(set.duplicates_line(1), "b.txt: 6000 records are already in a.txt; counted once");
  }
}

}  // namespace
