/*
 * Writes a report's prepared pages as a PDF file. Start opens the output and the shared document
 * and reserves the page tree's number. For each page, StartPage builds a canvas over a fresh
 * content and resource set, ExportObject records each view's link and sends the view to direct
 * drawing, JPEG passthrough, metafile playback or rasterisation, and FinishPage writes the content
 * stream and page object. Finish writes fonts, page tree, info, outline, links, catalog and
 * trailer; exported_ maps report page indexes to page objects for the link and outline targets.
 */
#include "exports/pdf/pdf_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/draw_view.h"
#include "engine/draw/page_drawer.h"
#include "engine/draw/vector_picture.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"
#include "engine/layout/html_tags.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/pdf/pdf_canvas.h"
#include "exports/pdf/pdf_document.h"
#include "exports/pdf/pdf_links.h"
#include "exports/pdf/pdf_outline.h"
#include "exports/pdf/pdf_syntax.h"
#include "platform/bytes/md5.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"
#include "platform/guid.h"
#include "platform/image/jpeg_info.h"

namespace rs::engine {
namespace {

// Report pixels are 96 per inch and points 72, so one unit is 72/96 point; page sides and link
// rectangles use it.
constexpr double kPointsPerUnit = 0.75;
// Page contents are compressed at zlib's level 3: for operator text that is a tenth larger than
// level 6 and four times faster, which is most of what writing a page costs.
constexpr int kContentLevel = 3;
// Page sides are held between 1 point and the 200 inches that PDF viewers accept.
constexpr double kMinPageSide = 1;
constexpr double kMaxPageSide = 14400;

// For example, 1000 units give 750 points, while 20000 units give 15000 points, which are clamped
// to 14400; a NaN or infinite side becomes 1 point.
double PageSide(double units) {
  const double points = units * kPointsPerUnit;
  return std::isfinite(points) ? std::clamp(points, kMinPageSide, kMaxPageSide) : kMinPageSide;
}

// Memos whose text the page writes directly; turned, character-spaced and tagged memos go
// through the vector translator.
bool IsPlainTextMemo(const TfrxCustomMemoView& memo) {
  // Rotation is taken modulo 360, so turns of 360 or -360 still count as unturned.
  if (memo.Rotation % 360 != 0 || memo.CharSpacing != 0) return false;
  // Text without "<" or "&" holds neither tags nor entities: no need to strip it to know.
  if (!memo.AllowHTMLTags || memo.Text.find_first_of("<&") == std::string::npos) return true;
  // Otherwise the text is plain only if stripping tags leaves it unchanged.
  return StripHtmlTags(memo.Text) == memo.Text;
}

// How much finer than the page a rasterised object is drawn.
double RasterFactor(const TfrxView& view, bool print_optimized) {
  // Memos, and every view under print optimisation, are drawn at three times the page resolution,
  // bar codes at twice, and the rest at page resolution.
  if (print_optimized || dynamic_cast<const TfrxCustomMemoView*>(&view)) return 3;
  if (dynamic_cast<const TfrxBarCodeView*>(&view)) return 2;
  return 1;
}

// The time stamps of a reproducible file: SOURCE_DATE_EPOCH when set, else the epoch itself.
std::chrono::system_clock::time_point FixedTime() {
  // A missing or unparsable variable gives 0 seconds, and a negative value is raised to 0, so the
  // time never falls before the epoch.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  long long seconds = 0;
  if (epoch) seconds = std::strtoll(epoch, nullptr, 10);
  return std::chrono::system_clock::time_point(std::chrono::seconds(std::max(0LL, seconds)));
}

void AppendEntry(std::string& out, const char* key, const std::string& text) {
  out += key;
  pdf::AppendTextString(out, text);
}

}  // namespace

// The page being written: its content, the resources it uses, the canvas drawing into it, its
// link annotations.
struct TfrxPDFExport::Page {
  double width = 0, height = 0;  // points
  pdf::PdfContent content;
  pdf::PdfPageResources resources;
  std::unique_ptr<pdf::PdfCanvas> canvas;
  std::vector<int> annotations;
};

TfrxPDFExport::TfrxPDFExport() { DefaultExt = ".pdf"; }

// The page goes first because its canvas holds references into the document; Release then frees
// the stream only if this export opened it.
TfrxPDFExport::~TfrxPDFExport() {
  page_.reset();
  document_.reset();
  try {
    Release();
  } catch (...) {
    // The export failed already; closing the file must not raise from a destructor.
  }
}

FontService& TfrxPDFExport::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

bool TfrxPDFExport::IsDeterministic() const { return Deterministic || std::getenv("SOURCE_DATE_EPOCH") != nullptr; }

void TfrxPDFExport::Release() {
  if (out_ && own_stream_) FreeStream(out_);
  out_ = nullptr;
  own_stream_ = false;
}

bool TfrxPDFExport::Start() {
  if (FileName.empty() && !Stream) return false;
  Release();
  Warnings.clear();
  page_numbers_.clear();
  exported_.clear();
  links_.clear();
  own_stream_ = Stream == nullptr;
  out_ = Stream ? Stream : OpenStream(FileName);
  document_ = std::make_unique<pdf::PdfDocument>(*out_, Fonts(), Compressed, IsDeterministic());
  document_->Writer().WriteHeader("1.7");
  // The page tree's number is reserved now so that each page can name its parent before Finish
  // writes the tree itself.
  pages_root_ = document_->Writer().Reserve();
  return true;
}

void TfrxPDFExport::StartPage(const TfrxReportPage& page, int) {
  // Each page gets a fresh content and resource set. The canvas is built last because it keeps
  // references to both and to the page height.
  page_ = std::make_unique<Page>();
  page_->width = PageSide(page.Width);
  page_->height = PageSide(page.Height);
  page_->canvas = std::make_unique<pdf::PdfCanvas>(*document_, page_->content, page_->resources, page_->height);
}

void TfrxPDFExport::ExportObject(const TfrxView& view) {
  // Views that arrive outside StartPage and FinishPage are ignored, as are views IsExported
  // rejects; background views are drawn only when Background is set.
  if (!page_ || !IsExported(view, ExportNotPrintable)) return;
  if (IsPageBackground(view) && !Background) return;
  // The link is recorded from the view's own rectangle before drawing, whichever way the view is
  // then drawn.
  AddLink(view);
  pdf::PdfCanvas& canvas = *page_->canvas;
  const auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view);
  // Plain memos, lines and shapes draw straight onto the PDF canvas at scale 1 with no offset, so
  // their text stays real text and their lines stay paths.
  if ((memo && IsPlainTextMemo(*memo)) || dynamic_cast<const TfrxLineView*>(&view) ||
      dynamic_cast<const TfrxShapeView*>(&view)) {
    Draw(view, canvas, 1, 1, 0, 0);
  } else if (const auto* picture = dynamic_cast<const TfrxPictureView*>(&view)) {
    DrawPicture(*picture);
  } else if (view.AllowVectorExport) {
    DrawVector(view);
  } else {
    DrawRaster(view);
  }
}

void TfrxPDFExport::DrawPicture(const TfrxPictureView& picture) {
  pdf::PdfCanvas& canvas = *page_->canvas;
  std::optional<JpegInfo> jpeg;
  // Only an opaque JPEG whose header ReadJpegInfo can read is embedded without decoding.
  if (picture.PictureFormat() == "jpeg" && !picture.Transparent) jpeg = ReadJpegInfo(picture.Picture);
  if (!jpeg) {  // decoded and written as samples (transparency included), as the picture draws itself
    Draw(picture, canvas, 1, 1, 0, 0);
    return;
  }
  const RectF r = ViewRect(picture.AbsLeft(), picture.AbsTop(), picture.Width, picture.Height);
  DrawShadow(canvas, picture.Frame, r);
  DrawFill(canvas, picture, r);
  canvas.Save();
  // The clip keeps the placed picture inside the view's rectangle, whatever size PicturePlacement
  // returns; Save and Restore confine the clip to this picture.
  canvas.IntersectClipRect(r);
  canvas.DrawJpeg(PicturePlacement(picture, jpeg->width, jpeg->height, r), picture.Picture, *jpeg);
  canvas.Restore();
  DrawFrame(canvas, picture.Frame, r);
}

// The view drawn into a metafile, and the metafile played back onto the page: what the view
// draws as vectors stays vectors, its text stays text.
void TfrxPDFExport::DrawVector(const TfrxView& view) {
  const VectorPicture picture = DrawVectorPicture(view, Fonts());
  // A MetafileError during playback costs only this view: it becomes a warning under the view's
  // name, and the export goes on.
  try {
    EmfPlayer player(picture.metafile);
    player.Play(*page_->canvas, picture.bounds);
  } catch (const MetafileError& e) {
    // What was played before the fault stays; the page's graphics state is balanced again.
    Warnings.push_back(view.Name + ": " + e.what());
  }
}

void TfrxPDFExport::DrawRaster(const TfrxView& view) {
  const RectF bounds = GetRealBounds(view);
  // Empty, negative and NaN bounds are skipped, as are bounds over 100000 units; the negated
  // comparisons are what reject NaN.
  if (!(bounds.Width() > 0) || !(bounds.Height() > 0) || bounds.Width() > 1e5 || bounds.Height() > 1e5) return;
  const double f = RasterFactor(view, PrintOptimized);
  // The bitmap is the bounds times the factor, rounded up: 100.2 units wide at factor 3 gives
  // ceil(300.6) = 301 pixels.
  const int width = static_cast<int>(std::ceil(bounds.Width() * f)), height = static_cast<int>(std::ceil(bounds.Height() * f));
  try {
    RasterCanvas raster(Fonts(), width, height, kWhite);
    // Scaling by the factor and shifting by the bounds' top-left corner moves the view to the
    // bitmap's origin; the bitmap is then stretched back over the same bounds.
    Draw(view, raster, f, f, -bounds.left * f, -bounds.top * f);
    page_->canvas->DrawBitmap(bounds, raster.ToImage());
  } catch (const std::runtime_error& e) {
    Warnings.push_back(view.Name + ": " + e.what());  // too large to rasterise: left out
  }
}

void TfrxPDFExport::AddLink(const TfrxView& view) {
  pdf::PdfLink link;
  // Resolves a named anchor of the prepared pages to its page and top; an unknown name, or no
  // prepared pages, leaves the link without a target.
  auto to_anchor = [&](const std::string& name) {
    if (!Pages()) return;
    for (const TfrxAnchor& anchor : Pages()->Anchors) {
      if (anchor.Name != name) continue;
      link.target_page = anchor.Page;
      link.target_top = anchor.Top;
      return;
    }
  };
  // Page numbers are written from 1 and stored from 0; zero, negative or unparsable text leaves no
  // target.
  auto to_page = [&](const std::string& number) {
    const int page = std::atoi(number.c_str());
    if (page >= 1) link.target_page = page - 1;
  };
  const TfrxHyperlink& h = view.Hyperlink;
  bool wanted = true;
  // The hyperlink's kind wins when it has a value. Otherwise a URL starting with # names an
  // anchor, one starting with @ names a page number, and any other URL is a web link.
  if (h.Kind == TfrxHyperlinkKind::hkURL && !h.Value.empty()) link.uri = pdf::PdfUri(h.Value);
  else if (h.Kind == TfrxHyperlinkKind::hkAnchor && !h.Value.empty()) to_anchor(h.Value);
  else if (h.Kind == TfrxHyperlinkKind::hkPageNumber && !h.Value.empty()) to_page(h.Value);
  else if (!view.URL.empty() && view.URL[0] == '#') to_anchor(view.URL.substr(1));
  else if (!view.URL.empty() && view.URL[0] == '@') to_page(view.URL.substr(1));
  else if (!view.URL.empty()) link.uri = pdf::PdfUri(view.URL);
  else wanted = false;
  // A link whose anchor or page could not be resolved is dropped before an object number is spent
  // on it.
  if (!wanted || (link.uri.empty() && link.target_page < 0)) return;
  const double h_pt = page_->height;
  link.left = view.AbsLeft() * kPointsPerUnit;
  link.right = (view.AbsLeft() + view.Width) * kPointsPerUnit;
  // PDF's y runs upward, so tops are flipped against the page height: on an 842-point page, AbsTop
  // 100 and Height 40 give top 767 and bottom 737.
  link.top = h_pt - view.AbsTop() * kPointsPerUnit;
  link.bottom = h_pt - (view.AbsTop() + view.Height) * kPointsPerUnit;
  // The annotation itself is written in Finish by WriteLinks, once every target page's object
  // number is known; the page only lists the reserved number.
  link.number = document_->Writer().Reserve();
  page_->annotations.push_back(link.number);
  links_.push_back(std::move(link));
}

void TfrxPDFExport::FinishPage(const TfrxReportPage&, int index) {
  if (!page_) return;
  page_->canvas.reset();  // closes the canvas's graphics-state levels
  pdf::PdfFileWriter& writer = document_->Writer();
  const int contents = writer.Reserve();
  // The content is taken only after the canvas is gone, so the levels the canvas closed are
  // already in the stream.
  writer.WriteStream(contents, "", page_->content.Take(), Compressed, kContentLevel);
  const int number = writer.Reserve();
  std::string body = "<</Type/Page/Parent ";
  pdf::AppendInteger(body, pages_root_);
  body += " 0 R/MediaBox[0 0 ";
  pdf::AppendOperand(body, page_->width, 2);
  pdf::AppendNumber(body, page_->height, 2);
  body += "]/Resources";
  // The resources are read only now, after all drawing, so they hold every font and image the page
  // used.
  body += page_->resources.Dictionary();
  body += "/Contents ";
  pdf::AppendInteger(body, contents);
  body += " 0 R";
  if (!page_->annotations.empty()) {
    body += "/Annots[";
    for (int a : page_->annotations) {
      pdf::AppendInteger(body, a);
      body += " 0 R ";
    }
    body += "]";
  }
  body += ">>";
  writer.WriteObject(number, body);
  page_numbers_.push_back(number);
  // A negative index writes the page but records no target. Otherwise exported_ grows, filling
  // gaps with {0, 0}, so that each index maps to its page's object number and height for links and
  // outlines.
  if (index >= 0) {
    if (exported_.size() <= static_cast<std::size_t>(index)) exported_.resize(index + 1, {0, 0});
    exported_[index] = {number, page_->height};
  }
  page_.reset();
}

int TfrxPDFExport::WriteInfo() {
  const auto when = IsDeterministic() ? FixedTime() : std::chrono::system_clock::now();
  const std::string date = pdf::DateText(when, IsDeterministic());
  std::string body = "<<";
  AppendEntry(body, "/Title", Title);
  AppendEntry(body, "/Author", Author);
  AppendEntry(body, "/Subject", Subject);
  AppendEntry(body, "/Keywords", Keywords);
  AppendEntry(body, "/Creator", Creator);
  AppendEntry(body, "/Producer", Producer);
  AppendEntry(body, "/CreationDate", date);
  AppendEntry(body, "/ModDate", date);
  body += ">>";
  const int number = document_->Writer().Reserve();
  document_->Writer().WriteObject(number, body);
  return number;
}

int TfrxPDFExport::WriteCatalog(int outline) {
  std::string body = "<</Type/Catalog/Version/1.7/Pages ";
  pdf::AppendInteger(body, pages_root_);
  body += " 0 R/PageMode";
  body += Outline ? "/UseOutlines" : "/UseNone";
  if (outline) {
    body += "/Outlines ";
    pdf::AppendInteger(body, outline);
    body += " 0 R";
  }
  body += "/ViewerPreferences<<";
  if (!Title.empty()) body += "/DisplayDocTitle true";
  if (HideToolbar) body += "/HideToolbar true";
  if (HideMenubar) body += "/HideMenubar true";
  if (HideWindowUI) body += "/HideWindowUI true";
  if (FitWindow) body += "/FitWindow true";
  if (CenterWindow) body += "/CenterWindow true";
  if (!PrintScaling) body += "/PrintScaling/None";
  body += ">>>>";
  const int number = document_->Writer().Reserve();
  document_->Writer().WriteObject(number, body);
  return number;
}

void TfrxPDFExport::Finish() {
  if (!document_) return;
  pdf::PdfFileWriter& writer = document_->Writer();
  // Fonts are written only after every page, when all the glyphs the pages used are known; their
  // warnings join the export's.
  for (std::string& warning : document_->Fonts().WriteAll(Compressed, EmbeddedFonts)) Warnings.push_back(std::move(warning));

  std::string tree = "<</Type/Pages/Kids[";
  for (int number : page_numbers_) {
    pdf::AppendInteger(tree, number);
    tree += " 0 R ";
  }
  tree += "]/Count ";
  pdf::AppendInteger(tree, static_cast<std::int64_t>(page_numbers_.size()));
  tree += ">>";
  writer.WriteObject(pages_root_, tree);

  const int info = WriteInfo();
  auto page_of = [this](int index) {
    // An index outside exported_ gives a default-built target.
    if (index < 0 || static_cast<std::size_t>(index) >= exported_.size()) return pdf::PdfPageTarget{};
    return pdf::PdfPageTarget{exported_[index].first, exported_[index].second};
  };
  int outline = 0;
  if (Outline && Pages()) outline = pdf::WriteOutline(writer, Pages()->Outline, page_of);
  pdf::WriteLinks(writer, links_, page_of);
  const int catalog = WriteCatalog(outline);
  // A reproducible file takes its ID from the digest of what was written; otherwise the ID is the
  // MD5 of a fresh GUID.
  const std::string id = IsDeterministic() ? DigestHex(writer.ContentDigest()) : Md5Hex(NewGuidHex());
  writer.Finish(catalog, info, id);
  // The document is dropped before Release, so the writer is done with the stream before an owned
  // stream is freed.
  document_.reset();
  Release();
}

}  // namespace rs::engine
