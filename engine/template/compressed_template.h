// Templates stored gzip-compressed: recognised by the gzip signature at the start of the bytes,
// whatever the file is called, and inflated before they are read as XML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rs::engine {

// Inflated text no template comes near: a crafted file that inflates without end is refused
// before it exhausts memory.
inline constexpr size_t kMaxInflatedTemplate = size_t{256} << 20;

bool IsGzipCompressed(std::string_view bytes);

// The template's XML text: the bytes inflated when they are gzip-compressed (all members of a
// multi-member file), else the bytes as they are. Raises ReportError("<source>: ...") for
// damaged or cut-off data and for text beyond max_size.
std::string TemplateText(std::string bytes, const std::string& source_name, size_t max_size = kMaxInflatedTemplate);

}  // namespace rs::engine
