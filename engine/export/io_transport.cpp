/*
 * Implements the file transport: each stream is an ofstream kept in open_ under its own pointer
 * until FreeStream closes it and raises an error if any write failed.
 */
#include "engine/export/io_transport.h"

#include <fstream>

#include "engine/report_error.h"

namespace rs::engine {

TfrxFileTransport::~TfrxFileTransport() = default;

std::ostream* TfrxFileTransport::GetStream(const std::string& name) {
  auto file = std::make_unique<std::ofstream>(name, std::ios::binary | std::ios::trunc);
  if (!*file) throw ReportError("cannot create " + name);
  std::ostream* stream = file.get();
  open_[stream] = {name, std::move(file)};
  return stream;
}

void TfrxFileTransport::FreeStream(std::ostream* stream) {
  auto it = open_.find(stream);
  // Pointers this transport did not open are ignored.
  if (it == open_.end()) return;
  auto& [name, file] = it->second;
  static_cast<std::ofstream&>(*file).close();
  const bool failed = file->fail();
  // The name is copied because erase destroys the entry it refers to.
  const std::string failed_name = name;
  open_.erase(it);
  if (failed) throw ReportError("cannot write " + failed_name);
}

}  // namespace rs::engine
