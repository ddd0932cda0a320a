/*
 * Provides the plumbing the layered HTML filters share: the output stream, borrowed or opened and
 * freed by the filter, a chain of handlers that write page objects, the font service, and picture
 * links. Opening a stream first closes the previous one, and the destructor closes whatever is
 * still open.
 */
#include "exports/html5/export_html_div_svg_parent.h"

#include "engine/draw/page_drawer.h"
#include "engine/report_error.h"
#include "platform/text/base64.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {

TExportHTMLDivSVGParent::TExportHTMLDivSVGParent() = default;

TExportHTMLDivSVGParent::~TExportHTMLDivSVGParent() {
  try {
    CloseFile();
  } catch (...) {
    // An export abandoned halfway keeps whatever reached the file.
  }
}

FontService& TExportHTMLDivSVGParent::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

void TExportHTMLDivSVGParent::CheckPictureFormat() const {
  switch (PictureFormat) {
    case TfrxPictureFormat::pfPNG:
    case TfrxPictureFormat::pfEMF:
    case TfrxPictureFormat::pfBMP:
    case TfrxPictureFormat::pfJPG:
      return;
  }
  throw ReportError("Invalid PictureFormat");
}

void TExportHTMLDivSVGParent::AddHandler(TfrxExportHandler handler) { FHandlers.push_back(std::move(handler)); }

void TExportHTMLDivSVGParent::ExportObject(const TfrxView& view) {
  if (!FFilterStream || !IsExported(view, ExportNotPrintable)) return;
  // Handlers run newest first, and the first to return true ends the search; an object no handler
  // takes is not written.
  for (auto it = FHandlers.rbegin(); it != FHandlers.rend(); ++it)
    if ((*it)(view)) return;
}

void TExportHTMLDivSVGParent::UseStream(std::ostream* stream) {
  CloseFile();
  FFilterStream = stream;
  FOwnsStream = false;
}

void TExportHTMLDivSVGParent::OpenFile(const std::string& name) {
  CloseFile();
  FFilterStream = OpenStream(name);
  FOwnsStream = true;
}

void TExportHTMLDivSVGParent::CloseFile() {
  // The fields are cleared before freeing, so if FreeStream throws, no stream is left in place for
  // the destructor to free again.
  std::ostream* stream = FFilterStream;
  const bool owned = FOwnsStream;
  FFilterStream = nullptr;
  FOwnsStream = false;
  if (stream && owned) FreeStream(stream);
}

std::string TExportHTMLDivSVGParent::PictureSource(const TfrxGraphic& graphic) {
  // Server mode or a missing picture store forces a data URI even with EmbeddedPictures off.
  if (EmbeddedPictures || Server || !FPictures)
    return std::string("data:") + graphic.Mime() + ";base64," + Base64Encode(graphic.Bytes);
  return FPictures->Save(graphic, IOTransport(), &Files);
}

}  // namespace rs::engine
