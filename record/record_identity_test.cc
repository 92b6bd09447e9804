#include "record/record_identity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
