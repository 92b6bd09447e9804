/*
 * Builds the ordered list of pieces that make up a record, and the list of band messages a stored
 * record may hold. Fixed texts and value slots are added in the order they stand in the record,
 * with the item texts taken from the catalogue. Both lists are built on the first call and shared
 * by reference from then on.
 */
#include "record/record_layout.h"

#include "questionnaire/item_catalogue.h"
#include "questionnaire/scoring.h"

namespace {

void add_text(std::vector<record_piece>* pieces, std::string_view text) {
  // Joining keeps two text pieces from standing side by side: the line end after answer 1 and the
  // question, legend and label of item 2 become one piece.
  if (!pieces->empty() && pieces->back().kind == piece_kind::text) {
    pieces->back().text.append(text);
  } else {
    pieces->push_back({piece_kind::text, std::string(text)});
  }
}

void add(std::vector<record_piece>* pieces, piece_kind kind, int item = 0) {
  pieces->push_back({kind, std::string(), item});
}

std::vector<record_piece> build_grammar() {
  using namespace record_layout;
  std::vector<record_piece> pieces;
  add_text(&pieces, first_name_label);
  add(&pieces, piece_kind::first_name);
  add_text(&pieces, last_name_label);
  add(&pieces, piece_kind::last_name);
  add_text(&pieces, date_label);
  add(&pieces, piece_kind::todays_date);
  add_text(&pieces, details_end);
  add_text(&pieces, heading);
  for (const question_item& item : item_catalogue) {
    add_text(&pieces, item.record_question);
    add_text(&pieces, item.record_legend);
    add_text(&pieces, item.record_answer_label);
    add(&pieces, piece_kind::answer, item.number);
    // The item numbered item_count gets the wider gap that sets off the total, so the last item
    // must carry that number.
    add_text(&pieces, item.number < item_count ? after_answer : after_last_answer);
  }
  add_text(&pieces, total_label);
  add(&pieces, piece_kind::total);
  add_text(&pieces, after_total);
  add(&pieces, piece_kind::band_message);
  add_text(&pieces, record_thank_you);
  add(&pieces, piece_kind::credit);
  return pieces;
}

}  // namespace

const std::vector<stored_band_message>& stored_band_messages() {
  static const std::vector<stored_band_message> messages = [] {
    std::vector<stored_band_message> all;
    for (const band_row& row : band_table) all.push_back({row.band, row.message});
    // When a band message is mended, its earlier text goes here, with its band.
    return all;
  }();
  return messages;
}

const std::vector<record_piece>& record_grammar() {
  static const std::vector<record_piece> grammar = build_grammar();
  return grammar;
}
