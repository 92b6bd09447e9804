// The page's style sheet, report/html/style.css, which the build embeds.
#ifndef K10_REPORT_HTML_STYLE_SHEET_H_
#define K10_REPORT_HTML_STYLE_SHEET_H_

#include <string_view>

// The bytes of style.css, as the page's <style> element holds them.
std::string_view page_style_sheet();

#endif  // K10_REPORT_HTML_STYLE_SHEET_H_
