// The parser behind TGmlRtf (rtf_document.h): one pass over the text with an explicit stack of
// open groups, so input of any shape costs no recursion.
#pragma once

#include <optional>
#include <string_view>

#include "engine/rtf/rtf_document.h"

namespace rs::engine {

// Appends the nodes of `text` to `root` (all belonging to `doc`, whose text `text` is). Returns
// where and why the parse stopped early; nothing when it read the whole text.
std::optional<TGmlRtfParseError> ParseRtfNodes(TGmlRtf& doc, std::string_view text, TGmlRtfNode& root);

}  // namespace rs::engine
