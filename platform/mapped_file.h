// A file mapped read-only into memory, for large files that are read in place and kept (font
// files): only the pages that are read become resident, they are shared with every other
// mapping of the file, and the system can drop them again since the file holds them.
//
// The file must not be truncated while it is mapped (reading past its new end faults); files
// replaced by a new file of the same name, as package upgrades do, keep their old contents.
// Thread safety: Bytes() may be read from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rs {

class MappedFile {
 public:
  // Nullptr when the file cannot be opened or mapped; an empty file maps to no bytes.
  static std::shared_ptr<const MappedFile> Open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {static_cast<const char*>(address_), size_}; }

 private:
  MappedFile(void* address, std::size_t size) : address_(address), size_(size) {}

  void* address_;
  std::size_t size_;
};

}  // namespace rs
