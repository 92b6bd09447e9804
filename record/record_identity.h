// What identifies an assessment wherever it is stored: two 64-bit hashes of
// its fields, defined here byte for byte, so that the identity a voids file
// keeps names the same record on every platform, compiler and version.
#ifndef K10_RECORD_RECORD_IDENTITY_H_
#define K10_RECORD_RECORD_IDENTITY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "questionnaire/assessment.h"
#include "questionnaire/scoring.h"

// The fields that make two assessments the same one, handed to `sink` in
// this order: the first name, the last name and the date as stored
// (`sink.text`), the ten answers and the total (`sink.number`), and the
// band's name (`sink.text`). A report's copies key covers the same fields
// (report/reading/record_set.h).
template <typename Sink>
void identity_fields(const assessment& fields, score_band band, Sink& sink) {
  sink.text(fields.first_name);
  sink.text(fields.last_name);
  sink.text(fields.todays_date);
  for (const std::int32_t answer : fields.answers) sink.number(answer);
  sink.number(fields.total);
  sink.text(band_name(band));
}

// The fields, in this order, each written as its length in decimal, ":" and
// its bytes: the first name, the last name and the date as stored, the ten
// answers and the total in decimal, and the band's name ("well", "mild",
// "moderate", "severe", "out_of_range"). `fnv` is FNV-1a (64 bits) of those
// bytes, `murmur` MurmurHash64A of them with seed 0, its blocks read as
// little-endian numbers. Two hashes designed apart, so that two assessments
// share both by chance about once in 2^128.
struct record_identity {
  std::uint64_t fnv = 0;
  std::uint64_t murmur = 0;

  bool operator==(const record_identity& other) const {
    return fnv == other.fnv && murmur == other.murmur;
  }
  bool operator!=(const record_identity& other) const { return !(*this == other); }
  bool operator<(const record_identity& other) const {
    return fnv != other.fnv ? fnv < other.fnv : murmur < other.murmur;
  }
};

// For unordered containers.
struct record_identity_hash {
  std::size_t operator()(const record_identity& id) const {
    return static_cast<std::size_t>(id.fnv ^ id.murmur);
  }
};

// The identity of the assessment whose stored band is `band`. The bytes are
// hashed on the stack; `scratch` holds those of a record with names too long
// for it, and a caller that asks often passes one to reuse.
record_identity identity_of(const assessment& fields, score_band band,
                            std::string* scratch = nullptr);

std::uint64_t fnv1a_64(std::string_view bytes);
std::uint64_t murmur_hash_64a(std::string_view bytes, std::uint64_t seed);

// As text: 32 lowercase hex digits, `fnv`'s 16 and then `murmur`'s.
std::string identity_text(const record_identity& id);
// Reads 32 hex digits of either case; false for anything else.
[[nodiscard]] bool read_identity(std::string_view text, record_identity* id);

#endif  // K10_RECORD_RECORD_IDENTITY_H_
