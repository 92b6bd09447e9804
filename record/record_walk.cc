// The general parse: the record's grammar walked piece by piece, taking every
// form an editor may have left.
#include <string_view>
#include <vector>

#include "record/record_cursor.h"
#include "record/record_layout.h"
#include "record/record_reader.h"

// Fills `record` in grammar order and stops at the first piece that does not fit. `*size` is set
// on success alone; after another result the record may already hold the fields read before the
// stop.
parse_result walk_record(std::string_view bytes, stored_record* record, std::size_t* size) {
  using step = record_cursor::step;
  record_cursor in(bytes.data(), bytes.data() + bytes.size());
  assessment& fields = record->fields;

  const std::vector<record_piece>& grammar = record_grammar();
  step s = step::ok;
  for (std::size_t i = 0; i < grammar.size() && s == step::ok; ++i) {
    const record_piece& piece = grammar[i];
    // Every detail is followed by a fixed text, which its word may read too.
    std::string_view text_after;
    if (i + 1 < grammar.size()) text_after = grammar[i + 1].text;
    bool text_after_read = false;
    switch (piece.kind) {
      case piece_kind::text:
        s = in.expect(piece.text);
        break;
      case piece_kind::first_name:
        s = in.word(&fields.first_name, text_after, &text_after_read);
        break;
      case piece_kind::last_name:
        s = in.word(&fields.last_name, text_after, &text_after_read);
        break;
      case piece_kind::todays_date:
        s = in.word(&fields.todays_date, text_after, &text_after_read);
        break;
      case piece_kind::answer:
        // Items count from 1 and answers from 0, so item 1 fills answers[0]; an item of 0 would
        // wrap to a huge index.
        s = in.integer(&fields.answers[static_cast<std::size_t>(piece.item - 1)]);
        break;
      case piece_kind::total:
        s = in.integer(&fields.total);
        break;
      case piece_kind::band_message:
        s = in.band(&record->band);
        break;
      case piece_kind::credit:
        s = in.credit();
        break;
    }
    // The word has already taken the fixed text after it, so that piece is stepped over; otherwise
    // expect would look for the same text a second time.
    if (text_after_read) ++i;
  }

  switch (s) {
    case step::ok:
      *size = in.consumed();
      return parse_result::record;
    // Running out of bytes is kept apart from a mismatch: the same start may still become a record
    // once more bytes follow.
    case step::short_of_data:
      return parse_result::needs_more;
    case step::mismatch:
      break;
  }
  return parse_result::damaged;
}
