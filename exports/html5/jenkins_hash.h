// Jenkins' one-at-a-time hash (32 bits): cheap identity for style texts and picture bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace rs::engine {

uint32_t JenkinsOneAtATime(std::string_view bytes);
// The hash of the text's UTF-16 (little-endian) code units, so that identical styles get the
// same number whatever the text's encoding in memory.
uint32_t JenkinsOneAtATimeUtf16(std::string_view utf8);

}  // namespace rs::engine
