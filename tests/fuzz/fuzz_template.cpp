// Template reader and writers: any bytes either load or raise ReportError; a template that loads
// writes back to XML that loads again into the same template, and the text writer of prepared
// pages gives the same bytes as the document writer. Templates with cross-tabs or subreports are
// prepared as well (without a database: their queries fail as errors), so that the cross-tab's
// layout and tiling and the subreport's printing meet whatever the template says.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/model/band.h"
#include "engine/model/cross_view.h"
#include "engine/model/report.h"
#include "engine/model/subreport_view.h"
#include "engine/report_error.h"
#include "engine/template/component_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  rs::engine::TfrxReport report;
  try {
    report.LoadFromString(xml, "fuzz.fr3");
  } catch (const rs::engine::ReportError&) {
    return 0;
  }
  const std::string written = report.SaveToString();
  rs::engine::TfrxReport again;
  try {
    again.LoadFromString(written, "written.fr3");
  } catch (const rs::engine::ReportError&) {
    std::abort();  // the writer produced what the reader refuses
  }
  if (again.SaveToString() != written) std::abort();  // writing is not stable

  pugi::xml_document doc;
  rs::engine::WriteComponentXml(doc, report);
  std::ostringstream printed;
  doc.first_child().print(printed, "", pugi::format_raw, pugi::encoding_utf8);
  std::string text;
  rs::engine::AppendComponentXml(text, report);
  if (text != printed.str()) std::abort();  // the two writers disagree

  bool prepare = false, small = true;
  rs::engine::ForEachDescendant(report, [&](const rs::engine::TfrxComponent& c) {
    if (dynamic_cast<const rs::engine::TfrxCustomCrossView*>(&c) || dynamic_cast<const rs::engine::TfrxSubreport*>(&c))
      prepare = true;
    if (auto* band = dynamic_cast<const rs::engine::TfrxDataBand*>(&c); band && band->RowCount > 8) small = false;
  });
  if (prepare && small) {
    report.EngineOptions.SilentMode = true;
    report.PrepareReport();  // errors are recorded; what matters is that it ends without a crash
  }
  return 0;
}
