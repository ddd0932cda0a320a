// TfrxSubreport: prints another report page of the same report inline, at its place on a band.
// That page's title, data bands (with their headers, footers and groups) and summary print one
// below the other inside the subreport's rectangle; its page header, footer and overlay do not
// print. A page named by a subreport does not print on its own.
#pragma once

#include <string>

#include "engine/model/view.h"

namespace rs::engine {

class TfrxSubreport final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxSubreport)
  void DescribeProperties(PropertyVisitor& v) override {
    TfrxView::DescribeProperties(v);
    v.Text("Page", Page);
  }
  std::string Page;  // the name of the report page it prints
};

}  // namespace rs::engine
