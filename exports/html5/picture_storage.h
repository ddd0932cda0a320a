// TfrxPictureStorage: pictures written as files beside the pages. A picture whose bytes were
// stored before gets the earlier file's name, so a logo repeated on every page is one file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "exports/html5/picture.h"

namespace rs::engine {

class TfrxIOTransport;

class TfrxPictureStorage {
 public:
  // Files go to `work_dir` (a "/" is added when missing), named prefix + n + extension.
  TfrxPictureStorage(std::string work_dir, std::string prefix);

  // The name to link the picture by (relative to the work folder). Writes the file through
  // `transport` unless identical bytes were stored already; the path written is added to `files`.
  std::string Save(const TfrxGraphic& graphic, TfrxIOTransport& transport, std::vector<std::string>* files);

  const std::string& WorkDir() const { return FWorkDir; }
  const std::string& Prefix() const { return FPrefix; }

 private:
  std::string FWorkDir;
  std::string FPrefix;
  // A picture stored before, found by its 32-bit hash. Different pictures can share that hash,
  // so a match also needs the same size and the same 64-bit hash of the bytes.
  struct Stored {
    size_t number;
    size_t size;
    size_t fingerprint;
  };
  std::vector<uint32_t> FHashes;
  std::unordered_multimap<uint32_t, Stored> index_;
};

}  // namespace rs::engine
