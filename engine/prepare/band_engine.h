// PrepareReport's worker: fills the report's prepared pages from its report pages, bands and
// datasets. Internal to the engine; callers use TfrxReport::PrepareReport.
#pragma once

namespace rs::engine {

class TfrxReport;

// True when the report was prepared completely; errors go through TfrxReport::AddError.
bool RunBandEngine(TfrxReport& report);

}  // namespace rs::engine
