// Fuzzes the configuration store: the XML parse, the key building and every read path. A
// document that parses must give readable keys; one that does not must leave the old keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/core/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rs::TfrxConfig config;
  if (config.LoadFromStream("<servers><server><set name='keep' value='1'/></server></servers>") != rs::S_OK_CODE)
    std::abort();
  if (config.LoadFromStream(text) != rs::S_OK_CODE) {
    if (config.GetValue("server.keep") != "1") std::abort();  // a failed parse changes nothing
    return 0;
  }
  for (const char* key : {"server.http.port", "configversion", "server.name", "SERVER.A"}) {
    config.GetValue(key);
    config.GetBool(key);
    try {
      config.GetNumber(key);
    } catch (const rs::ConversionError&) {
    }
  }
  config.SetValue("server.http.port", "81");
  std::string saved;
  if (config.SaveToStream(saved) == rs::S_OK_CODE && config.GetValue("configversion") != "2.4.0") std::abort();
  return 0;
}
