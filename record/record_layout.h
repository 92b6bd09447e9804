// The fixed texts of a record, shared by the writer and the reader. Around them
// stand the client's details, the item texts and answers, the total and the
// band message.
#ifndef K10_RECORD_RECORD_LAYOUT_H_
#define K10_RECORD_RECORD_LAYOUT_H_

#include <string_view>

namespace record_layout {

constexpr std::string_view first_name_label = "FIRST NAME:  ";  // also starts every record
constexpr std::string_view last_name_label = "\t LAST NAME:  ";
constexpr std::string_view date_label = "\tTODAYS DATE:  ";
constexpr std::string_view details_end = "\n";
constexpr std::string_view heading = "\n The following questions  derive from the K 10 \n\n";
constexpr std::string_view after_answer = "\n";
constexpr std::string_view after_last_answer = "\n\n\n";
constexpr std::string_view after_total = "\n\n";
constexpr std::string_view thank_you = "\n\n\n          Thank you for completing the K10   (";
constexpr std::string_view credit_end = ")";

}  // namespace record_layout

#endif  // K10_RECORD_RECORD_LAYOUT_H_
