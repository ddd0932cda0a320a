/*
 * Builds an OpenDocument ZIP package from a planned content object, the page layouts and the
 * package info. The small parts (meta, settings, styles, manifest) are each rendered to a string
 * by a helper. Pictures are encoded while the content is planned, and content.xml is streamed
 * straight into the archive. A local list records every part added through the add helper, and the
 * manifest is built from that list last, so it must follow all other parts.
 */
#include "exports/odf/odf_package.h"

#include <vector>

#include "exports/odf/odf_namespaces.h"
#include "exports/odf/odf_styles.h"
#include "platform/bytes/zip_writer.h"
#include "platform/image/encoders.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_writer.h"

namespace rs::engine {
namespace {

// A name made of a prefix and a number ("ce12"). Built by appending: GCC 12 warns wrongly about
// "literal" + std::string.
std::string Name(const char* prefix, long long number) {
  std::string name(prefix);
  AppendInt(name, number);
  return name;
}

// Written as meta:generator in meta.xml.
constexpr const char* kGenerator = "VivoRedevo/6.9.15";
// Quality passed to EncodeJpeg when the package asks for JPEG pictures.
constexpr int kJpegQuality = 90;

struct ManifestEntry {
  std::string path, media_type;
};

// meta.xml declares only the four namespaces it uses, not the full list from DeclareOdfNamespaces.
std::string MetaXml(const OdfPackageInfo& info) {
  std::string out;
  XmlWriter xml(out);
  xml.Declaration();
  xml.Start("office:document-meta")
      .Attr("xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0")
      .Attr("xmlns:xlink", "http://www.w3.org/1999/xlink")
      .Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/")
      .Attr("xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0")
      .Attr("office:version", kOdfVersion);
  xml.Start("office:meta");
  xml.Element("meta:generator", kGenerator);
  xml.Element("meta:initial-creator", info.creator);
  xml.Element("meta:creation-date", IsoDateTime(info.created));
  // EndAll closes office:meta and the root together.
  xml.EndAll();
  out += '\n';
  return out;
}

// Settings a reader applies when it opens the document; the package has a place for them and
// readers expect the part.
std::string SettingsXml() {
  std::string out;
  XmlWriter xml(out);
  xml.Declaration();
  xml.Start("office:document-settings")
      .Attr("xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0")
      .Attr("xmlns:config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0")
      .Attr("office:version", kOdfVersion);
  xml.Start("office:settings").Start("config:config-item-set").Attr("config:name", "ooo:configuration-settings");
  xml.Start("config:config-item").Attr("config:name", "LoadReadonly").Attr("config:type", "boolean").Text("false").End();
  xml.EndAll();
  out += '\n';
  return out;
}

// The first entry is the package root "/", which carries the document's media type and version;
// the other parts follow in the order they were added.
std::string ManifestXml(OdfKind kind, const std::vector<ManifestEntry>& entries) {
  std::string out;
  XmlWriter xml(out);
  xml.Declaration();
  xml.Start("manifest:manifest")
      .Attr("xmlns:manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")
      .Attr("manifest:version", kOdfVersion);
  xml.Start("manifest:file-entry").Attr("manifest:full-path", "/").Attr("manifest:version", kOdfVersion);
  xml.Attr("manifest:media-type", OdfMimeType(kind)).End();
  for (const ManifestEntry& e : entries)
    xml.Start("manifest:file-entry").Attr("manifest:full-path", e.path).Attr("manifest:media-type", e.media_type).End();
  xml.EndAll();
  out += '\n';
  return out;
}

}  // namespace

std::string OdfMimeType(OdfKind kind) {
  return std::string("application/vnd.oasis.opendocument.") + (kind == OdfKind::kText ? "text" : "spreadsheet");
}

void WriteOdfPackage(std::ostream& out, OdfContent& content, const OdfPageLayouts& layouts, const OdfPackageInfo& info) {
  ZipWriter zip(out);
  std::vector<ManifestEntry> manifest;
  // Pairs each ZIP entry with its manifest record; mimetype and the manifest itself are added to
  // the ZIP directly and so stay out of the list.
  const auto add = [&](const std::string& path, const std::string& data, const char* media_type, ZipMethod method) {
    zip.Add(path, data, method);
    manifest.push_back({path, media_type});
  };
  zip.Add("mimetype", OdfMimeType(info.kind), ZipMethod::kStored);
  add("meta.xml", MetaXml(info), "text/xml", ZipMethod::kDeflated);
  add("settings.xml", SettingsXml(), "text/xml", ZipMethod::kDeflated);
  add("styles.xml", OdfStylesXml(layouts, info.language), "text/xml", ZipMethod::kDeflated);
  // Pictures are compressed already: they are stored as they are.
  if (!info.thumbnail.Empty()) add("Thumbnails/thumbnail.png", EncodePng(info.thumbnail), "image/png", ZipMethod::kStored);
  const bool jpeg = info.picture_type == OdfPictureType::kJpeg;
  int pictures = 0;
  // Plan runs before Write, so each picture is encoded and stored (Pictures/Pic0.png, Pic1.png,
  // ... or .jpg) ahead of content.xml, and its path is handed back to Plan.
  content.Plan([&](const Image& picture) {
    const std::string path = Name("Pictures/Pic", pictures++) + (jpeg ? ".jpg" : ".png");
    add(path, jpeg ? EncodeJpeg(picture, kJpegQuality) : EncodePng(picture), jpeg ? "image/jpeg" : "image/png",
        ZipMethod::kStored);
    return path;
  });
  // content.xml goes through Begin, Write and End, piece by piece, instead of through add, so its
  // manifest entry is pushed by hand after End.
  zip.Begin("content.xml");
  content.Write([&](std::string_view piece) { zip.Write(piece); });
  zip.End();
  manifest.push_back({"content.xml", "text/xml"});
  zip.Add("META-INF/manifest.xml", ManifestXml(info.kind, manifest));
  zip.Finish();
}

}  // namespace rs::engine
