// k10 report --open: the page in the browser, from a file of the user's own.
#ifndef K10_APP_PAGE_H_
#define K10_APP_PAGE_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "report/report.h"

// Writes the report, as a page, to a new file among the user's temporary
// files that only the user can read, opens it in the browser and says where
// it is on `out`. Calls `warn` as run_report does, and with why the page
// could not be made or opened; a report that could not be made at all opens
// nothing, and says so. A page that is not shown is removed, and so is each
// such page made more than a day before. `shown` tells whether the page
// opened. True when the report was whole and the page opened.
[[nodiscard]] bool open_report_page(const report_options& options, std::ostream& out,
                                    const std::function<void(const std::string&)>& warn,
                                    bool* shown);

#endif  // K10_APP_PAGE_H_
