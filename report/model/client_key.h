// Who a record is about: the key that matches a client's records, and the
// records with no name, which match none.
#ifndef K10_REPORT_MODEL_CLIENT_KEY_H_
#define K10_REPORT_MODEL_CLIENT_KEY_H_

#include <string>
#include <string_view>

#include "questionnaire/assessment.h"
#include "text/unicode.h"

// Who a record is about: the pair of names, equal after normalisation and
// case folding, so that "ann LEE" and "Ann Lee" are one client.
std::string client_key(std::string_view first_name, std::string_view last_name);

// The same key, added to the end of `key`. A tab is never part of a name.
inline void append_client_key(std::string* key, std::string_view first_name,
                              std::string_view last_name) {
  append_matching_key(key, first_name);
  key->push_back('\t');
  append_matching_key(key, last_name);
}

// True for a record with no first and no last name, which is no client to
// match others with.
inline bool has_no_name(const assessment& fields) {
  return fields.first_name.empty() && fields.last_name.empty();
}

#endif  // K10_REPORT_MODEL_CLIENT_KEY_H_
