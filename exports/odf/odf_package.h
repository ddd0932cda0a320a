// An OpenDocument package: the ZIP of its parts, in this order: "mimetype" (first and stored, so
// that readers recognise the file by its first bytes), meta.xml, settings.xml, styles.xml, the
// thumbnail, the pictures, content.xml and the manifest, which lists every other part.
#pragma once

#include <iosfwd>
#include <string>

#include "exports/odf/odf_content.h"
#include "platform/document_time.h"
#include "platform/image/image.h"

namespace rs::engine {

class OdfPageLayouts;

enum class OdfPictureType { kPng, kJpeg };

struct OdfPackageInfo {
  OdfKind kind = OdfKind::kSpreadsheet;
  std::string creator;                 // meta:initial-creator
  DocumentTime created;                // meta:creation-date
  std::string language = "en";
  OdfPictureType picture_type = OdfPictureType::kPng;
  Image thumbnail;                     // left out when empty
};

// "application/vnd.oasis.opendocument.spreadsheet" or "...text".
std::string OdfMimeType(OdfKind kind);

// Plans `content` (storing its pictures) and writes the whole package to `out`. Raises
// ZipError, ImageError or std::runtime_error when a part cannot be made or written.
void WriteOdfPackage(std::ostream& out, OdfContent& content, const OdfPageLayouts& layouts, const OdfPackageInfo& info);

}  // namespace rs::engine
