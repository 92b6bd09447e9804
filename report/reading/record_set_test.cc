#include "report/reading/record_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// The copies line names every place a file's copies were first read: the
// files before it, in the order read, and the file itself.
TEST(RecordSet, TheCopiesLineNamesEveryPlaceTheyWereFirstRead) {
  const std::vector<std::string> sources = {"a.txt", "b.txt", "c.txt"};
  struct copies_case {
    std::vector<std::size_t> first_read;  // for each copy in c.txt, where it was read first
    std::string line;
  };
  const copies_case cases[] = {
      {{2}, "c.txt: 1 record is already earlier in this file; counted once"},
      {{0}, "c.txt: 1 record is already in a.txt; counted once"},
      {{0, 1, 1}, "c.txt: 3 records are already in a.txt and b.txt; counted once"},
      {{0, 2}, "c.txt: 2 records are already in a.txt, and earlier in this file; counted once"},
      {{2, 1, 0},
       "c.txt: 3 records are already in a.txt and b.txt, and earlier in this file; counted "
       "once"},
  };
  for (const copies_case& c : cases) {
    record_set set(sources, 0);
    std::uint64_t next = 1;
    for (const std::size_t first : c.first_read) {
      const copies_key key{next, next * 7};
      ++next;
      ASSERT_FALSE(set.seen_before(key, first));
      ASSERT_TRUE(set.seen_before(key, 2));
    }
    EXPECT_EQ(set.duplicates_line(2), c.line);
  }
}

stored_record ann_lee() {
  stored_record record;
  assessment& a = record.fields;
  a.first_name = "Ann";
  a.last_name = "Lee";
  a.todays_date = "01/10/2026";
  a.answers = {3, 4, 3, 4, 3, 4, 3, 4, 3, 3};
  a.total = 34;
  record.band = score_band::severe;
  return record;
}

// The copies key covers what a record's identity covers: a change to any one
// field changes it, and records alike, however they were made, share it.
TEST(CopiesKey, EveryFieldCountsAndEqualRecordsShareIt) {
  struct change {
    const char* field;
    std::function<void(stored_record&)> apply;
  };
  std::vector<change> changes = {
      {"first name", [](stored_record& r) { r.fields.first_name = "Anne"; }},
      {"last name", [](stored_record& r) { r.fields.last_name = "Le"; }},
      {"first and last name swapped",
       [](stored_record& r) { std::swap(r.fields.first_name, r.fields.last_name); }},
      {"date", [](stored_record& r) { r.fields.todays_date = "01/10/26"; }},
      {"total", [](stored_record& r) { r.fields.total = 35; }},
      {"band", [](stored_record& r) { r.band = score_band::moderate; }},
      {"names run together",
       [](stored_record& r) {
         r.fields.first_name = "AnnL";
         r.fields.last_name = "ee";
       }},
      {"a wide answer", [](stored_record& r) { r.fields.answers[0] = 259; }},
      {"a negative answer", [](stored_record& r) { r.fields.answers[9] = -3; }},
  };
  for (int item = 0; item < item_count; ++item) {
    changes.push_back({"an answer", [item](stored_record& r) { r.fields.answers[item] = 5; }});
  }
  text_numbers names;
  text_numbers dates;
  const auto key_of = [&](const stored_record& record) {
    const record_texts texts{names.number_of(record.fields.first_name),
                             names.number_of(record.fields.last_name),
                             dates.number_of(record.fields.todays_date)};
    return copies_key_of(record, texts);
  };
  const copies_key original = key_of(ann_lee());
  for (std::size_t n = 0; n < changes.size(); ++n) {
    stored_record changed = ann_lee();
    changes[n].apply(changed);
    const copies_key key = key_of(changed);
    EXPECT_NE(key, original) << changes[n].field << " (case " << n << ")";
    // The same record made again, its bytes kept elsewhere: the same key.
    stored_record again = changed;
    again.fields.first_name = std::string(changed.fields.first_name.data());
    again.number = changed.number + 7;
    again.offset = changed.offset + 4000;
    EXPECT_EQ(key_of(again), key) << changes[n].field;
  }
  EXPECT_EQ(key_of(ann_lee()), original);
}

// Each text keeps its number, however many come after it; numbers are given
// in the order texts are first seen.
TEST(TextNumbers, EachTextKeepsItsNumber) {
  text_numbers texts;
  std::vector<std::string> seen;
  for (int i = 0; i < 5000; ++i) {
    seen.push_back(i % 3 == 0 ? std::string(static_cast<std::size_t>(i % 40), 'x')
                              : "text " + std::to_string(i));
  }
  seen.push_back("");
  std::vector<std::uint32_t> numbers;
  for (const std::string& text : seen) numbers.push_back(texts.number_of(text));
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(texts.number_of(seen[i]), numbers[i]) << seen[i];
    EXPECT_EQ(texts.text(numbers[i]), seen[i]);
    if (numbers[i] == next) ++next;
    EXPECT_LT(numbers[i], next) << "numbered out of order: " << seen[i];
  }
  EXPECT_EQ(texts.size(), next);
}

}  // namespace
