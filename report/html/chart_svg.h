// The chart of a history's totals as SVG, laid out by chart_layout.
#ifndef K10_REPORT_HTML_CHART_SVG_H_
#define K10_REPORT_HTML_CHART_SVG_H_

#include <string>

#include "report/views/rows.h"

// The chart twice: laid out for a page or a desk, and for a phone's width;
// the style sheet shows the one that fits.
std::string chart(const client_history& history);

#endif  // K10_REPORT_HTML_CHART_SVG_H_
