// The long sample (site/reports/all_order_lines.fr3) prepared once against the demo database,
// for the benchmarks that export it.
#pragma once

#include <stdexcept>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/database_registry.h"

inline const rs::engine::TfrxPreparedPages& LongReport() {
  static const rs::engine::TfrxPreparedPages pages = [] {
    rs::db::ConnectionRegistry::Global().Register("demo", {"sqlite3", RS_SOURCE_DIR "/site/data/demo.sqlite"});
    rs::engine::TfrxReport report;
    report.LoadFromFile(RS_SOURCE_DIR "/site/reports/all_order_lines.fr3");
    report.EngineOptions.SilentMode = true;
    if (!report.PrepareReport()) throw std::runtime_error(report.ErrorsText());
    return report.PreparedPages();
  }();
  return pages;
}
