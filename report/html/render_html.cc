// The report as one self-contained HTML page, to open offline and print: a
// client's history with a chart of the totals and the answers to each
// question (history_page), or the caseload (caseload_page), in the frame of
// html_page with the style sheet of style.css.
#include <utility>

#include "report/html/pages.h"
#include "report/views/renderer.h"

namespace {

class html_renderer : public history_renderer, public caseload_renderer {
 public:
  html_renderer(report_output& out, std::string made, bool hidden)
      : context_{out, std::move(made), hidden} {}

  void history(const client_history& history) override { write_history_page(context_, history); }
  void caseload(const ::caseload& caseload) override { write_caseload_page(context_, caseload); }
  bool no_records_yet(std::string_view folder) override {
    write_no_records_page(context_, folder);
    return true;
  }

 private:
  const page_context context_;
};

}  // namespace

std::unique_ptr<renderer> make_html_renderer(report_output& out, std::string made, bool hidden) {
  return std::make_unique<html_renderer>(out, std::move(made), hidden);
}
