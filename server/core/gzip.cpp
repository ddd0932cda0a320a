/*
 * Wraps Deflate with gzip options at level 9 and memory level 9, substituting "1" for an empty
 * file name.
 */
#include "server/core/gzip.h"

#include "platform/bytes/deflate_stage.h"

namespace rs {

std::string GzipCompress(std::string_view data, std::string_view file_name) {
  DeflateOptions options = DeflateOptions::Gzip(file_name.empty() ? std::string("1") : std::string(file_name), 9);
  options.mem_level = 9;
  return Deflate(data, options);
}

}  // namespace rs
