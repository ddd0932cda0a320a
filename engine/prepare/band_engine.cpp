#include "engine/prepare/band_engine.h"

#include "engine/model/report.h"

namespace rs::engine {

bool RunBandEngine(TfrxReport&) { return false; }

}  // namespace rs::engine
