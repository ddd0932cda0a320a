// Content types of answered files.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// The type for an extension with its leading dot (".pdf"): the setting
// server.exports.<ext>.mimetype first, then the system's registered types (/etc/mime.types,
// read once); empty when neither knows it. Thread-safe.
std::string MimeTypeOf(std::string_view extension);

// The registered type of an extension from a mime.types text (tests feed their own text).
std::string LookupMimeTypes(std::string_view mime_types_text, std::string_view extension);

}  // namespace rs
