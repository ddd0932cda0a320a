/*
 * Turns a run's stage times into the text that ends its access-log line: every stage in enum
 * order, each written as its name and either its time or a dash when unset.
 */
#include "server/reports/report_stages.h"

#include <cstdio>

namespace rs {

const char* ReportStageName(ReportStage stage) {
  switch (stage) {
    case ReportStage::kLoad: return "load";
    case ReportStage::kQuery: return "query";
    case ReportStage::kPrepare: return "prepare";
    case ReportStage::kExport: return "export";
    case ReportStage::kSend: return "send";
  }
  return "?";
}

std::string TfrxReportStages::LogText() const {
  std::string text;
  for (int i = 0; i < kReportStageCount; ++i) {
    const auto stage = static_cast<ReportStage>(i);
    if (i > 0) text += ' ';
    text += ReportStageName(stage);
    text += '=';
    if (!Reached(stage)) {
      text += '-';
      continue;
    }
    char figure[32];
    // Nanoseconds become milliseconds with two decimals; 1250000 ns is written 1.25ms.
    std::snprintf(figure, sizeof figure, "%.2fms", static_cast<double>((*this)[stage].count()) / 1e6);
    text += figure;
  }
  return text;
}

}  // namespace rs
