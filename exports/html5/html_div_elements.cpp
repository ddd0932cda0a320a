// Elements several handlers write: the fill under an object, its frame, pictures, links and
// gradient classes.
#include "engine/draw/draw_view.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html5/bounds_gauge.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/html_div_export.h"
#include "exports/html5/svg_defs.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// A single side flag selects that side's line; any value other than left, top or right falls to
// the bottom line.
const TfrxFrameLine& Side(const TfrxFrame& f, int side) {
  switch (side) {
    case ftLeft: return f.LeftLine;
    case ftTop: return f.TopLine;
    case ftRight: return f.RightLine;
    default: return f.BottomLine;
  }
}

// Frame styles map to the nearest CSS border style. The dash-dot style counts as dashed, the dot
// variants and square count as dotted, and every other style is solid.
const char* BorderStyle(TfrxFrameStyle s) {
  switch (s) {
    case TfrxFrameStyle::fsDash:
    case TfrxFrameStyle::fsDashDot: return "dashed";
    case TfrxFrameStyle::fsDot:
    case TfrxFrameStyle::fsDashDotDot:
    case TfrxFrameStyle::fsAltDot:
    case TfrxFrameStyle::fsSquare: return "dotted";
    case TfrxFrameStyle::fsDouble: return "double";
    default: return "solid";
  }
}

// Empty text means no border on that side: the side is missing from Typ, its width rounds to 0, or
// it has no colour. A width of 0.5 rounds to 0 and is dropped. A width of 0.6 passes the check and
// is raised to at least 1, giving "1px".
std::string BorderText(const TfrxFrame& f, int side) {
  if (!(f.Typ & side)) return {};
  const TfrxFrameLine& line = Side(f, side);
  if (RoundPx(line.Width) == 0 || line.Color == kColorNone) return {};
  return HTMLLength(std::max(line.Width, 1.0)) + " " + BorderStyle(line.Style) + " " + HTMLColor(line.Color);
}

// Each of the three bytes is mixed on its own: amount 0 keeps color and amount 1 gives with. A
// zero byte mixed with white at 0.5 gives round(127.5) = 128.
uint32_t BlendBgr(uint32_t color, uint32_t with, double amount) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = (color >> shift) & 0xFF, b = (with >> shift) & 0xFF;
    out |= static_cast<uint32_t>(RoundPx(a + (b - a) * amount)) << shift;
  }
  return out;
}

// Horizontal, vertical, the two diagonals and the cross each set their own flags. The diagonal
// cross and any other style set all three flags.
SvgHatchLines HatchOf(TfrxBrushStyle s) {
  switch (s) {
    case TfrxBrushStyle::bsHorizontal: return {true, false, false};
    case TfrxBrushStyle::bsVertical: return {false, true, false};
    case TfrxBrushStyle::bsFDiagonal: return {true, false, true};
    case TfrxBrushStyle::bsBDiagonal: return {false, true, true};
    case TfrxBrushStyle::bsCross: return {true, true, false};
    default: return {true, true, true};
  }
}

// The defs of a hatch pattern and the id to fill with it.
std::string HatchPattern(SvgHatchLines hatch, uint32_t color, std::string& id) {
  // The id is written back through the reference so that the caller's rect can point at this
  // pattern with url(#id).
  id = NewSvgId();
  return SvgHatchPattern(hatch, HTMLColor(color), id);
}

std::string HatchRect(int width, int height, const std::string& id) {
  return "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"url(#" + id +
         ")\" />";
}

// Leading blanks and control bytes are skipped and the scheme is compared in lower case, so "
// JavaScript:..." is caught too. A URL with no colon after its leading blanks never counts as a
// script.
bool IsScriptURL(const std::string& url) {
  size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= ' ') ++start;
  std::string scheme;
  for (size_t i = start; i < url.size() && url[i] != ':'; ++i) scheme += LowerAsciiChar(url[i]);
  return (scheme == "javascript" || scheme == "vbscript") && url.find(':', start) != std::string::npos;
}

}  // namespace

std::string TfrxHTMLDivExport::GradientClass(uint32_t begin, uint32_t end, TfrxGradientStyle style) {
  // Without HTML5 there is no gradient class; callers treat the empty name as nothing to add.
  if (!HTML5) return {};
  const std::string b = HTMLColor(begin), e = HTMLColor(end);
  std::string value;
  switch (style) {
    case TfrxGradientStyle::gsHorizontal: value = "linear-gradient(to right, " + b + ", " + e + ")"; break;
    case TfrxGradientStyle::gsVertical: value = "linear-gradient(" + b + ", " + e + ")"; break;
    case TfrxGradientStyle::gsVertCenter: value = "linear-gradient(" + b + ", " + e + ", " + b + ")"; break;
    case TfrxGradientStyle::gsHorizCenter: value = "linear-gradient(to right, " + b + ", " + e + ", " + b + ")"; break;
    // The radial gradient runs from the end colour at the centre to the begin colour at the edge.
    // The centre styles go begin, end, begin.
    default: value = "radial-gradient(ellipse, " + e + ", " + b + ")"; break;
  }
  auto style_rule = std::make_unique<TfrxCSSStyle>();
  style_rule->AddPrefixed("background", value);
  return FCSS->Add(std::move(style_rule));
}

// One div over the object's inner bounds carries the background as a CSS class and any pattern as
// inline SVG. Each early return leaves nothing pushed.
void TfrxHTMLDivExport::FillElement(const TfrxView& view) {
  const TfrxFill& fill = view.Fill;
  auto style = std::make_unique<TfrxCSSStyle>();
  std::string svg;
  const TfrxBoundsGauge gauge(view);
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->Gaude(gauge);
  const int width = gauge.InnerWidth(), height = gauge.InnerHeight();
  switch (fill.FillType) {
    case TfrxFillType::ftBrush: {
      if (fill.Style == TfrxBrushStyle::bsClear) return;
      // A clear brush draws nothing, and neither does a solid brush with no colour. A hatched
      // brush with no colour still draws its lines over a bare background.
      if (fill.Style == TfrxBrushStyle::bsSolid && view.Color == kColorNone) return;
      if (view.Color != kColorNone) style->Add("background", HTMLColor(view.Color));
      if (fill.Style != TfrxBrushStyle::bsSolid) {
        std::string id;
        svg = HatchPattern(HatchOf(fill.Style), fill.ForeColor, id);  // makes the id the rect uses
        svg += HatchRect(width, height, id);
      }
      break;
    }
    case TfrxFillType::ftGradient: {
      const std::string name = GradientClass(fill.StartColor, fill.EndColor, fill.GradientStyle);
      // An empty name means HTML5 is off, and then no gradient element is written.
      if (name.empty()) return;
      item->AddCSSClass(name);
      break;
    }
    case TfrxFillType::ftGlass: {
      if (fill.GlassColor == kColorNone) return;
      style->Add("background", HTMLColor(fill.GlassColor));
      // The glass rect covers the whole box, or the half the orientation picks, in the glass
      // colour blended toward white. With width 101 and foVerticalMirror, x is 50 and w is 51, so
      // the rect reaches the right edge.
      int x = 0, y = 0, w = width, h = height;
      switch (fill.Orientation) {
        case TfrxGlassOrientation::foVertical: w = width / 2; break;
        case TfrxGlassOrientation::foVerticalMirror: x = width / 2; w = width - x; break;
        case TfrxGlassOrientation::foHorizontal: h = height / 2; break;
        case TfrxGlassOrientation::foHorizontalMirror: y = height / 2; h = height - y; break;
      }
      svg = "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
            "\" height=\"" + std::to_string(h) + "\" fill=\"" +
            HTMLColor(BlendBgr(fill.GlassColor, kColorWhite, fill.Blend)) + "\" />";
      if (fill.Hatch) {
        std::string id;
        // The hatch lines take the glass colour moved 20% of the way toward black.
        svg += HatchPattern({false, true, true}, BlendBgr(fill.GlassColor, kColorBlack, 0.2), id);
        svg += HatchRect(width, height, id);
      }
      break;
    }
  }
  if (!style->Empty()) item->AddCSSClass(FCSS->Add(std::move(style)));
  if (!svg.empty()) item->SetRawValue("<svg width=\"100%\" height=\"100%\">" + svg + "</svg>");
  Push(std::move(item));
}

void TfrxHTMLDivExport::FrameElement(const TfrxView& view) { FrameElement(view, view.Frame); }

void TfrxHTMLDivExport::FrameElement(const TfrxView& view, const TfrxFrame& frame) {
  // Drop shadows are written only with HTML5. With no sides and no shadow there is no frame
  // element.
  const bool shadow = frame.DropShadow && HTML5;
  if (frame.Typ == 0 && !shadow) return;
  auto style = std::make_unique<TfrxCSSStyle>();
  const std::string left = BorderText(frame, ftLeft), top = BorderText(frame, ftTop);
  const std::string right = BorderText(frame, ftRight), bottom = BorderText(frame, ftBottom);
  // When all four sides give the same text, one border shorthand replaces the four side
  // properties.
  if (left == top && left == right && left == bottom) {
    style->Add("border", left);
  } else {
    style->Add("border-left", left);
    style->Add("border-top", top);
    style->Add("border-right", right);
    style->Add("border-bottom", bottom);
  }
  if (shadow) {
    const std::string w = HTMLLength(frame.ShadowWidth);
    style->AddPrefixed("box-shadow", w + " " + w + " " + w + " " + HTMLColor(frame.ShadowColor));
  }
  // A style that received nothing produces no element.
  if (style->Empty()) return;
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->GaudeFrame(TfrxBoundsGauge(view, frame));
  item->AddCSSClass(FCSS->Add(std::move(style)));
  Push(std::move(item));
}

void TfrxHTMLDivExport::PictureElement(const TfrxGraphic& graphic, double left, double top, bool sized, double width,
                                       double height) {
  // Nothing is written without an open file or with an empty graphic. With a stream, pictures are
  // also skipped unless they are embedded or the export runs in server mode.
  if (!HasFile() || graphic.Empty()) return;
  if (Stream && !EmbeddedPictures && !Server) return;
  Out() << "<img style=\"left:" << HTMLLength(left) << ";top:" << HTMLLength(top);
  // The size comes from PixelExtent, so the picture's right and bottom edges land on the same
  // pixels as those of neighbouring elements.
  if (sized) Out() << ";width:" << HTMLLength(PixelExtent(left, width)) << ";height:" << HTMLLength(PixelExtent(top, height));
  Out() << "\" src=\"" << EscapeHTMLAttribute(PictureSource(graphic)) << "\">";
  // Unlike queued items, the img goes straight to the output.
  if (Formatted) Out() << "\r\n";
}

// Script URLs give an empty result. "#name" stays as it is unless ExportAnchors is set; then it
// becomes "#pageN" for the anchor's page, or empty when the page is unknown (0). "@3" is a page
// number: with MultiPage it becomes "3.html", otherwise "#page3".
std::string TfrxHTMLDivExport::ObjectURL(const std::string& url) const {
  if (url.empty() || IsScriptURL(url)) return {};
  if (url[0] == '#') {
    if (!ExportAnchors) return url;
    const int page = Pages() ? Pages()->GetAnchorPage(url.substr(1)) : 0;
    return page > 0 ? "#page" + std::to_string(page) : std::string();
  }
  if (url[0] == '@') return MultiPage ? url.substr(1) + ".html" : "#page" + url.substr(1);
  return url;
}

}  // namespace rs::engine
