#include "record/record_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

assessment ann_lee() {
  assessment a;
  a.first_name = "Ann";
  a.last_name = "Lee";
  a.todays_date = "01/10/2026";
  a.answers = {3, 4, 3, 4, 3, 4, 3, 4, 3, 3};
  a.total = 34;
  return a;
}

// Published FNV-1a test vectors, and MurmurHash64A's as its reference
// code gives them on a little-endian machine: a voids file written by one
// build must name the same records for every other.
TEST(RecordIdentity, HashesAreTheDefinedOnes) {
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ULL);
  EXPECT_EQ(murmur_hash_64a("", 0), 0u);
  EXPECT_EQ(murmur_hash_64a("a", 0), 0x071717d2d36b6b11ULL);
  EXPECT_EQ(murmur_hash_64a("abcdefgh", 0), 0xafdb0257ff41aa98ULL);
  EXPECT_EQ(murmur_hash_64a("abcdefghi", 0), 0xc9b9d84356146ac2ULL);
}

// Stored in voids files: this text must never change for this record.
TEST(RecordIdentity, AKnownRecordKeepsItsIdentity) {
  EXPECT_EQ(identity_text(identity_of(ann_lee(), score_band::severe)),
            "87fdf16fcbe4a6d2d32a280dbdbd0318");
}

TEST(RecordIdentity, EveryFieldCounts) {
  const record_identity original = identity_of(ann_lee(), score_band::severe);
  std::set<record_identity> seen{original};
  const auto differs = [&](assessment changed, score_band band) {
    return seen.insert(identity_of(changed, band)).second;
  };
  assessment a = ann_lee();
  a.first_name = "Anne";
  EXPECT_TRUE(differs(a, score_band::severe));
  a = ann_lee();
  a.last_name = "Le";
  EXPECT_TRUE(differs(a, score_band::severe));
  a = ann_lee();
  a.todays_date = "01/10/26";
  EXPECT_TRUE(differs(a, score_band::severe));
  for (int item = 0; item < item_count; ++item) {
    a = ann_lee();
    a.answers[item] = 5;
    EXPECT_TRUE(differs(a, score_band::severe)) << "item " << item + 1;
  }
  a = ann_lee();
  a.total = 35;
  EXPECT_TRUE(differs(a, score_band::severe));
  EXPECT_TRUE(differs(ann_lee(), score_band::moderate));
  // Fields that run together alike are still told apart.
  a = ann_lee();
  a.first_name = "AnnL";
  a.last_name = "ee";
  EXPECT_TRUE(differs(a, score_band::severe));
  EXPECT_EQ(identity_of(ann_lee(), score_band::severe), original);
}

// The identity as its definition reads, built the plain way: the bytes in a
// string, each number through std::to_string. The program's own form must
// give the same for every record.
record_identity defined_identity(const assessment& fields, score_band band) {
  std::string bytes;
  const auto field = [&](const std::string& text) {
    bytes += std::to_string(text.size()) + ":" + text;
  };
  field(fields.first_name);
  field(fields.last_name);
  field(fields.todays_date);
  for (const std::int32_t answer : fields.answers) field(std::to_string(answer));
  field(std::to_string(fields.total));
  field(std::string(band_name(band)));
  return {fnv1a_64(bytes), murmur_hash_64a(bytes, 0)};
}

TEST(RecordIdentity, IsTheDefinedOneForManyRecords) {
  std::mt19937 random(29);
  const auto text = [&](std::size_t longest) {
    std::string made(random() % (longest + 1), ' ');
    for (char& c : made) c = static_cast<char>(random() % 256);
    return made;
  };
  const std::int32_t odd_numbers[] = {0, -1, 9, 10, 99, 100, -2147483647 - 1, 2147483647};
  const auto number = [&](std::int32_t usual_low, std::int32_t usual_high) {
    switch (random() % 8) {
      case 0:
        return odd_numbers[random() % 8];
      case 1:
        return static_cast<std::int32_t>(random());
      default:
        return usual_low + static_cast<std::int32_t>(random() % (usual_high - usual_low + 1));
    }
  };
  const score_band bands[] = {score_band::well, score_band::mild, score_band::moderate,
                              score_band::severe, score_band::out_of_range};
  std::string scratch;
  for (int n = 0; n < 20000; ++n) {
    assessment a;
    // Now and then names longer than the program keeps on its stack.
    const std::size_t longest = n % 50 == 0 ? 700 : 24;
    a.first_name = text(longest);
    a.last_name = text(longest);
    a.todays_date = text(n % 50 == 1 ? 700 : 12);
    for (std::int32_t& answer : a.answers) answer = number(1, 5);
    a.total = number(10, 50);
    const score_band band = bands[random() % 5];
    const record_identity expected = defined_identity(a, band);
    ASSERT_EQ(identity_of(a, band), expected) << "record " << n;
    ASSERT_EQ(identity_of(a, band, &scratch), expected) << "record " << n;
  }
}

TEST(RecordIdentity, TextReadsBack) {
  const record_identity id = identity_of(ann_lee(), score_band::severe);
  record_identity read;
  ASSERT_TRUE(read_identity(identity_text(id), &read));
  EXPECT_EQ(read, id);
  ASSERT_TRUE(read_identity("87FDF16FCBE4A6D2D32A280DBDBD0318", &read));
  EXPECT_EQ(read, id);
  for (const char* bad :
       {"", "87fdf16fcbe4a6d2d32a280dbdbd031", "87fdf16fcbe4a6d2d32a280dbdbd03188",
        "87fdf16fcbe4a6d2d32a280dbdbd031g", " 7fdf16fcbe4a6d2d32a280dbdbd0318"}) {
    EXPECT_FALSE(read_identity(bad, &read)) << bad;
  }
}

}  // namespace
