// The voids a report honours: the marks of the voids file beside each record
// file it reads, and of each file --voids names. A record voided there is left
// out of every count; only the history shows it, marked, and --with-voided
// lists it in CSV and JSON.
#ifndef K10_REPORT_READING_VOIDS_H_
#define K10_REPORT_READING_VOIDS_H_

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "record/record_identity.h"
#include "record/void_file.h"

class report_voids {
 public:
  // Reads the voids file at `path`, named `name` in what is said of it;
  // `beside`: the one beside a record file, which need not be there. Tells
  // `warn` of each damaged stretch and of a file that cannot be read: false then.
  [[nodiscard]] bool read(const std::string& path, const std::string& name, bool beside,
                          const std::function<void(const std::string&)>& warn);

  bool empty() const { return ledger_.empty(); }

  // The void in force on the record whose identity is `id`, if any; either
  // way, the record's marks name a record that was read.
  const void_mark* void_of(const record_identity& id);

  // Tells `warn`, once each, of the marks that named no record read.
  void tell_unmatched(const std::function<void(const std::string&)>& warn) const;

 private:
  struct first_mark {
    std::string file;  // as named
    std::uint64_t line = 0;
  };
  void_ledger ledger_;
  std::size_t files_read_ = 0;
  std::vector<record_identity> order_;  // as first marked
  std::unordered_map<record_identity, first_mark, record_identity_hash> where_;
  std::unordered_set<record_identity, record_identity_hash> read_;
};

#endif  // K10_REPORT_READING_VOIDS_H_
