#include "exports/html5/picture_storage.h"

#include "engine/export/io_transport.h"
#include "exports/html5/jenkins_hash.h"

namespace rs::engine {

TfrxPictureStorage::TfrxPictureStorage(std::string work_dir, std::string prefix)
    : FWorkDir(std::move(work_dir)), FPrefix(std::move(prefix)) {
  if (!FWorkDir.empty() && FWorkDir.back() != '/') FWorkDir += '/';
}

std::string TfrxPictureStorage::Save(const TfrxGraphic& graphic, TfrxIOTransport& transport,
                                     std::vector<std::string>* files) {
  const uint32_t hash = JenkinsOneAtATime(graphic.Bytes);
  if (auto it = index_.find(hash); it != index_.end()) return FPrefix + std::to_string(it->second) + graphic.Extension();
  const size_t n = FHashes.size();
  const std::string name = FPrefix + std::to_string(n) + graphic.Extension();
  std::ostream* out = transport.GetStream(FWorkDir + name);
  try {
    out->write(graphic.Bytes.data(), static_cast<std::streamsize>(graphic.Bytes.size()));
  } catch (...) {
    transport.FreeStream(out);
    throw;
  }
  transport.FreeStream(out);
  if (files) files->push_back(FWorkDir + name);
  FHashes.push_back(hash);
  index_.emplace(hash, n);
  return name;
}

}  // namespace rs::engine
