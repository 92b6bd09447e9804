// The layout of a record, written once: its fixed texts and the order of its
// pieces. The writer and the reader both walk `record_grammar`, so the two
// cannot drift apart. Every text a stored record holds is listed here or in
// record_grammar(), which takes the item texts from the item catalogue and
// the total label and band messages from scoring; stored files depend on each
// of them byte for byte.
#ifndef K10_RECORD_RECORD_LAYOUT_H_
#define K10_RECORD_RECORD_LAYOUT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "questionnaire/scoring.h"

namespace record_layout {

constexpr std::string_view first_name_label = "FIRST NAME:  ";  // also starts every record
constexpr std::string_view last_name_label = "\t LAST NAME:  ";
constexpr std::string_view date_label = "\tTODAYS DATE:  ";
constexpr std::string_view details_end = "\n";
constexpr std::string_view heading = "\n The following questions  derive from the K 10 \n\n";
constexpr std::string_view after_answer = "\n";
constexpr std::string_view after_last_answer = "\n\n\n";
constexpr std::string_view after_total = "\n\n";
constexpr std::string_view record_thank_you =
    "\n\n\n          Thank you for completing the K10   (";
constexpr std::string_view record_credit_end = ")";

}  // namespace record_layout

enum class piece_kind {
  text,        // a fixed text
  first_name,  // the details: one word each, empty in some older records
  last_name,
  todays_date,
  answer,        // the answer to `item`, in decimal
  total,         // in decimal
  band_message,  // the message of the total's band
  credit,        // the closing credit and the ")" that ends the record
};

struct record_piece {
  piece_kind kind;
  std::string text;  // for piece_kind::text; neighbouring texts are joined into one
  int item = 0;      // for piece_kind::answer: 1 to 10
};

// A record's pieces, in order.
const std::vector<record_piece>& record_grammar();

// A band message that a record may hold, and the band it names.
struct stored_band_message {
  score_band band;
  std::string_view message;
};

// Every band message that any version of the program has written: today's
// message of each band, and older texts of mended messages, so that mending
// a displayed text never makes a stored record unreadable.
const std::vector<stored_band_message>& stored_band_messages();

#endif  // K10_RECORD_RECORD_LAYOUT_H_
