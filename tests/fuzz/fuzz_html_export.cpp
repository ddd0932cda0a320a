// HTML filters on any prepared pages: the XML content of a prepared report (wrapped in a valid
// container) that loads is exported by the table filter (one file per page, pictures as PNG) and
// by the layered filter, into memory. Nothing may crash, hang or write outside the transport;
// failures must come back as errors. The first byte picks the filters' options.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/export/export_filter.h"
#include "engine/export/memory_transport.h"
#include "engine/prepared/fp3.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "exports/html/html_export.h"
#include "exports/html5/html5_div_export.h"

namespace {

void ExportTable(const rs::engine::TfrxPreparedPages& pages, uint8_t options) {
  rs::engine::TfrxMemoryTransport transport;
  rs::engine::TfrxHTMLExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.html";
  filter.Multipage = options & 1;
  filter.Navigator = options & 2;
  filter.Server = options & 4;
  filter.Outline = options & 8;
  rs::engine::ExportPages(pages, filter);
}

void ExportLayered(const rs::engine::TfrxPreparedPages& pages, uint8_t options) {
  rs::engine::TfrxMemoryTransport transport;
  rs::engine::TfrxHTML5DivExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.html";
  filter.Server = options & 4;
  filter.MultiPage = options & 16;
  rs::engine::ExportPages(pages, filter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
  rs::engine::TfrxPreparedPages pages;
  try {
    pages.LoadFromStream(rs::engine::EncodeFp3(xml));
  } catch (const rs::engine::ReportError&) {
    return 0;
  }
  try {
    ExportTable(pages, data[0]);
    ExportLayered(pages, data[0]);
  } catch (const rs::engine::ReportError&) {
    // A page the filters cannot take is an error report, not a crash.
  }
  return 0;
}
