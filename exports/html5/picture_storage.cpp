/*
 * Saves each distinct picture once. Save hashes the bytes and looks for an earlier picture with
 * the same hash, size and fingerprint. Otherwise it writes a new numbered file through the
 * transport and records it. Numbers are the count of files written so far, so the first picture is
 * prefix + 0.
 */
#include "exports/html5/picture_storage.h"

#include <functional>
#include <string_view>

#include "engine/export/io_transport.h"
#include "exports/html5/jenkins_hash.h"

namespace rs::engine {

TfrxPictureStorage::TfrxPictureStorage(std::string work_dir, std::string prefix)
    : FWorkDir(std::move(work_dir)), FPrefix(std::move(prefix)) {
  // The slash lets names be appended directly. An empty work dir stays empty, leaving bare names.
  if (!FWorkDir.empty() && FWorkDir.back() != '/') FWorkDir += '/';
}

std::string TfrxPictureStorage::Save(const TfrxGraphic& graphic, TfrxIOTransport& transport,
                                     std::vector<std::string>* files) {
  const uint32_t hash = JenkinsOneAtATime(graphic.Bytes);
  const size_t fingerprint = std::hash<std::string_view>{}(graphic.Bytes);
  // Every candidate with the same 32-bit hash must also agree on size and fingerprint before its
  // number is reused, and nothing is written then.
  for (auto [it, end] = index_.equal_range(hash); it != end; ++it)
    if (it->second.size == graphic.Bytes.size() && it->second.fingerprint == fingerprint)
      return FPrefix + std::to_string(it->second.number) + graphic.Extension();
  const size_t n = FHashes.size();
  const std::string name = FPrefix + std::to_string(n) + graphic.Extension();
  std::ostream* out = transport.GetStream(FWorkDir + name);
  // The stream is freed on failure too. Nothing is recorded then, so a failed write leaves its
  // number free for the next picture.
  try {
    out->write(graphic.Bytes.data(), static_cast<std::streamsize>(graphic.Bytes.size()));
  } catch (...) {
    transport.FreeStream(out);
    throw;
  }
  transport.FreeStream(out);
  if (files) files->push_back(FWorkDir + name);
  FHashes.push_back(hash);
  index_.emplace(hash, Stored{n, graphic.Bytes.size(), fingerprint});
  return name;
}

}  // namespace rs::engine
