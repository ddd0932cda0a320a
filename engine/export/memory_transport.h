// An output transport that keeps every file a filter writes in memory, by name: for hosts that
// send the result elsewhere, tests and fuzzing. Names in `refuse` fail to open, as a full disk
// or a missing folder would.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/export/io_transport.h"

namespace rs::engine {

class TfrxMemoryTransport final : public TfrxIOTransport {
 public:
  std::ostream* GetStream(const std::string& name) override;
  void FreeStream(std::ostream* stream) override;

  std::map<std::string, std::string> files;  // completed files: name -> content
  std::set<std::string> refuse;

 private:
  std::map<std::ostream*, std::pair<std::string, std::unique_ptr<std::ostringstream>>> open_;
};

}  // namespace rs::engine
