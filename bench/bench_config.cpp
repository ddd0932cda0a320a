// GetValue of the configuration store, alone and with a second thread reading at the same time
// (the usual load: connection threads read settings per request).
#include <benchmark/benchmark.h>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace {

rs::TfrxConfig& LoadedConfig() {
  static rs::TfrxConfig config;
  static bool loaded = [] {
    std::string path = std::string(RS_SOURCE_DIR) + "/site/conf/config.xml";
    return config.LoadFromFile(path) == rs::S_OK_CODE;
  }();
  if (!loaded) std::abort();
  return config;
}

void BM_GetValue(benchmark::State& state) {
  rs::TfrxConfig& config = LoadedConfig();
  const char* keys[] = {"server.http.compression", "server.exports.html.picsformat", "Server.Logs.Path",
                        "server.security.reportslist"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(config.GetValue(keys[i++ & 3]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetValue)->Threads(1)->Threads(2)->UseRealTime();

void BM_GetBool(benchmark::State& state) {
  rs::TfrxConfig& config = LoadedConfig();
  for (auto _ : state) benchmark::DoNotOptimize(config.GetBool("server.http.compression"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetBool)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace
