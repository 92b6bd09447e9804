// The ten K10 items with the texts under which each is asked on the console and
// written to the record file.
#ifndef K10_QUESTIONNAIRE_ITEM_CATALOGUE_H_
#define K10_QUESTIONNAIRE_ITEM_CATALOGUE_H_

#include <array>
#include <string_view>

#include "questionnaire/assessment.h"

// The record_ texts are part of every stored record (record/record_layout.h
// lists all such texts): stored files depend on them, byte for byte.
struct question_item {
  int number;  // 1 to 10
  std::string_view console_question;
  std::string_view console_legend;
  std::string_view record_question;
  std::string_view record_legend;
  std::string_view record_answer_label;  // ends in blanks: the answer follows on the same line
};

// In item order: row n - 1 is item n.
extern const std::array<question_item, item_count> item_catalogue;

// The row of item `number`, 1 to 10.
const question_item& catalogue_item(int number);

#endif  // K10_QUESTIONNAIRE_ITEM_CATALOGUE_H_
