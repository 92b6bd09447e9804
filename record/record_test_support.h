// What the record tests share: an assessment made from its answers, and two
// compared field by field.
#ifndef K10_RECORD_RECORD_TEST_SUPPORT_H_
#define K10_RECORD_RECORD_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "questionnaire/assessment.h"
#include "questionnaire/scoring.h"

inline assessment make(std::string first, std::string last, std::string date, answer_list answers) {
  assessment a{std::move(first), std::move(last), std::move(date), answers, 0};
  a.total = total_score(a.answers);
  return a;
}

inline void expect_fields(const assessment& got, const assessment& want, const std::string& where) {
  EXPECT_EQ(got.first_name, want.first_name) << where;
  EXPECT_EQ(got.last_name, want.last_name) << where;
  EXPECT_EQ(got.todays_date, want.todays_date) << where;
  EXPECT_EQ(got.answers, want.answers) << where;
  EXPECT_EQ(got.total, want.total) << where;
}

#endif  // K10_RECORD_RECORD_TEST_SUPPORT_H_
