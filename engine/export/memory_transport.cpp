/*
 * Keeps each stream's content in files under its name when the stream is freed; a name written
 * twice keeps the later content.
 */
#include "engine/export/memory_transport.h"

#include "engine/report_error.h"

namespace rs::engine {

std::ostream* TfrxMemoryTransport::GetStream(const std::string& name) {
  if (refuse.count(name)) throw ReportError("cannot create " + name);
  auto stream = std::make_unique<std::ostringstream>();
  std::ostream* raw = stream.get();
  open_[raw] = {name, std::move(stream)};
  return raw;
}

void TfrxMemoryTransport::FreeStream(std::ostream* stream) {
  auto it = open_.find(stream);
  // Foreign pointers are ignored.
  if (it == open_.end()) return;
  files[it->second.first] = it->second.second->str();
  open_.erase(it);
}

}  // namespace rs::engine
