// Loads the process-wide configuration store from dotted keys, for tests of code that reads it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "server/core/config.h"

namespace rs::test {

// keys: "server.exports.csv.separator" → value. Every key becomes its own nested element chain.
inline void LoadConfig(const std::map<std::string, std::string>& keys) {
  std::string xml = "<servers><server>";
  for (const auto& [key, value] : keys) {
    std::string rest = key.substr(key.find('.') + 1);  // below "server"
    std::string open, close;
    for (size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
      const std::string element = rest.substr(0, dot);
      open += "<" + element + " desc=\"t\">";
      close = "</" + element + ">" + close;
      rest = rest.substr(dot + 1);
    }
    xml += open + "<set name=\"" + rest + "\" value=\"" + value + "\"/>" + close;
  }
  xml += "</server></servers>";
  ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
}

}  // namespace rs::test
