// The cache of prepared reports. This first form holds nothing; storing and look-up join with
// report execution. It exists now so the server creates and frees it at its place.
#pragma once

#include <cstdint>

namespace rs {

class TfrxServerCache {
 public:
  void Clear() {}
  void Terminate() {}
  int64_t Count() const { return 0; }
};

TfrxServerCache* GlobalCache();
void SetGlobalCache(TfrxServerCache* cache);

}  // namespace rs
