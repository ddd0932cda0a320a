// The object handlers of the layered HTML filter, in the order they are asked.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include <cstring>
#include <optional>
#include <utility>

#include "engine/draw/draw_view.h"
#include "engine/draw/page_drawer.h"
#include "engine/draw/picture_limits.h"
#include "engine/draw/vector_picture.h"
#include "engine/layout/font_measurer.h"
#include "engine/layout/utf8.h"
#include "engine/layout/word_wrap.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html5/bounds_gauge.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/html_div_export.h"
#include "exports/svg/emf_to_svg.h"
#include "platform/image/picture_decoder.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// find_last_not_of gives npos on all-blank text, and npos + 1 is 0, so everything is erased. "  a
// \n" becomes "a" and "\t \r" becomes "".
std::string Trim(std::string s) {
  const char* blanks = " \t\r\n";
  s.erase(s.find_last_not_of(blanks) + 1);
  s.erase(0, s.find_first_not_of(blanks) == std::string::npos ? s.size() : s.find_first_not_of(blanks));
  return s;
}

bool HasCJK(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = NextCodePoint(text, pos);
    // Only the ideograph blocks 3400-4DBF and 4E00-9FFF count; kana and hangul alone do not
    // trigger the measured wrap.
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)) return true;
  }
  return false;
}

const char* CursorName(int cursor) {
  switch (cursor) {  // the platform cursor numbers report templates carry
    case -21: return "pointer";
    case -20: return "help";
    case -12: return "move";
    case -11: return "wait";
    case -10: return "n-resize";
    case -4: return "text";
    case -3: return "crosshair";
    case -2: return "arrow";
    default: return "";
  }
}

// Only these six entities are decoded; any other entity is copied as it is. Each entity is decoded
// once, because i jumps past it: "&amp;lt;" gives "&lt;", not "<".
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    static const std::pair<const char*, char> kEntities[] = {{"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'},
                                                             {"&lt;", '<'},   {"&gt;", '>'},   {"&nbsp;", ' '}};
    bool done = false;
    for (const auto& [entity, c] : kEntities) {
      if (s.compare(i, std::strlen(entity), entity) == 0) {
        out += c;
        i += std::strlen(entity) - 1;
        done = true;
        break;
      }
    }
    if (!done) out += s[i];
  }
  return out;
}

// An escaped <font ...> tag rebuilt with its colour, face and size only, each value escaped, so
// that report text cannot bring event handlers or other attributes into the page.
std::string FontTag(std::string_view escaped_attributes) {
  // The attributes arrive escaped by EscapeHTMLText, so they are unescaped before parsing. Keys
  // are lowercased. A quoted value runs to the same quote, or to the end when none follows, and an
  // unquoted value runs to the next blank. `color="red" onclick="x"` gives `<font color="red">`.
  const std::string attrs = Unescape(escaped_attributes);
  std::string out = "<font";
  size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && attrs[i] == ' ') ++i;
    size_t eq = attrs.find('=', i);
    // An attribute without '=' ends the parsing; whatever follows is ignored.
    if (eq == std::string::npos) break;
    const std::string key = LowerAscii(Trim(attrs.substr(i, eq - i)));
    size_t start = eq + 1;
    while (start < attrs.size() && attrs[start] == ' ') ++start;
    std::string value;
    if (start < attrs.size() && (attrs[start] == '"' || attrs[start] == '\'')) {
      const size_t close = attrs.find(attrs[start], start + 1);
      value = attrs.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
      i = close == std::string::npos ? attrs.size() : close + 1;
    } else {
      const size_t close = attrs.find(' ', start);
      value = attrs.substr(start, close == std::string::npos ? std::string::npos : close - start);
      i = close == std::string::npos ? attrs.size() : close;
    }
    if (key == "color" || key == "face" || key == "size") out += " " + key + "=\"" + EscapeHTMLAttribute(value) + "\"";
  }
  return out + ">";
}

// Escaped text with the simple formatting tags a memo may carry turned back into markup.
std::string RestoreTags(const std::string& escaped) {
  // Only these exact forms, without attributes, are restored, matched case-insensitively. "br/"
  // and "br /" are written back as given.
  static const char* const kTags[] = {"b",   "/b", "strong", "/strong", "i",    "/i",  "em",   "/em",  "u",   "/u",
                                      "s",   "/s", "br",     "br/",     "br /", "sub", "/sub", "sup",  "/sup", "/font"};
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size();) {
    if (escaped.compare(i, 4, "&lt;") != 0) {
      out += escaped[i++];
      continue;
    }
    bool restored = false;
    for (const char* tag : kTags) {
      const std::string from = std::string("&lt;") + tag + "&gt;";
      // The length check keeps the comparison inside the string near its end.
      if (escaped.size() - i >= from.size() && strncasecmp(escaped.c_str() + i, from.c_str(), from.size()) == 0) {
        out += "<" + std::string(tag) + ">";
        i += from.size();
        restored = true;
        break;
      }
    }
    // A "font" followed by a blank or '&' is rebuilt. "&lt;font&gt;" has '&' next and becomes a
    // bare "<font>", while "&lt;fontx..." stays escaped.
    if (!restored && strncasecmp(escaped.c_str() + i, "&lt;font", 8) == 0) {
      const size_t close = escaped.find("&gt;", i + 8);
      const char next = i + 8 < escaped.size() ? escaped[i + 8] : '\0';
      if (close != std::string::npos && (next == ' ' || next == '&')) {
        out += FontTag(std::string_view(escaped).substr(i + 8, close - i - 8));
        i = close + 4;
        restored = true;
      }
    }
    // An unmatched "&lt;" is copied whole and skipped, so it is never read again as a tag start.
    if (!restored) {
      out += "&lt;";
      i += 4;
    }
  }
  return out;
}

// A copy of the view without its frame (and shadow), for pictures whose frame is an element of
// its own. The copy has no parent, so its absolute position is its own Left and Top.
std::unique_ptr<TfrxComponent> WithoutFrame(const TfrxView& view, bool clear_shadow) {
  auto copy = view.Clone();
  auto& v = static_cast<TfrxView&>(*copy);
  v.Frame.Typ = 0;
  if (clear_shadow) v.Frame.DropShadow = false;
  return copy;
}

// The page background at its own size: a page stretches its background only when marked to,
// and pages here carry no such mark. The copy keeps the original's place on the page.
std::unique_ptr<TfrxComponent> Unstretched(const TfrxPictureView& picture) {
  auto copy = picture.Clone();
  auto& p = static_cast<TfrxPictureView&>(*copy);
  // The clone's position is set from the original's absolute position, so it draws in the same
  // place on the page.
  p.Left = picture.AbsLeft();
  p.Top = picture.AbsTop();
  p.Stretched = false;
  return copy;
}

// The pixel size of a stored picture; none when its bytes cannot be read.
std::optional<std::pair<int, int>> StoredPictureSize(const std::string& bytes) {
  const std::optional<Image> image = DecodePicture(bytes);
  if (!image) return std::nullopt;
  return std::pair{image->width, image->height};
}

}  // namespace

void TfrxHTMLDivExport::AddLink(TfrxHTMLItem& item, const std::string& url) const {
  if (url.empty()) return;
  // The link covers the whole object; one whose target is gone keeps its place with an empty href.
  TfrxHTMLItem& link = item.Add("a");
  link.Style().Add("width", "100%");
  link.Style().Add("height", "100%");
  link.Style().Add("position", "absolute");
  // The href goes through ObjectURL, so a script URL or an unknown anchor also leaves the href
  // empty.
  link.AddAttribute("href", ObjectURL(url));
}

bool TfrxHTMLDivExport::PictureTagHandler(const TfrxView& view) {
  // A PictureTag of 0 turns this handler off, so objects with Tag 0 are never forced to pictures.
  if (PictureTag == 0 || view.Tag != PictureTag) return false;
  return OtherHandler(view);
}

// With AllPictures every object is drawn as a picture, before any specific handler is asked.
bool TfrxHTMLDivExport::AllPicturesHandler(const TfrxView& view) { return AllPictures && OtherHandler(view); }

std::string TfrxHTMLDivExport::TextClass(const TfrxCustomMemoView& memo) {
  auto style = std::make_unique<TfrxCSSStyle>();
  const TfrxFont& font = memo.Font;
  style->Add("color", HTMLColor(font.Color));
  // The font shorthand reads like "bold italic 10.5pt Arial". The size is trimmed to at most two
  // decimals, and the name is stripped of characters that could break the rule.
  style->Add("font", std::string(font.Bold() ? "bold " : "") + (font.Italic() ? "italic " : "") +
                         TrimmedNumber(font.Size, 2) + "pt " + CSSSafeName(font.Name));
  style->Add("text-decoration", std::string(font.Style & fsUnderline ? "underline " : "") +
                                    (font.Style & fsStrikeOut ? "line-through" : ""));
  switch (memo.HAlign) {
    case TfrxHAlign::haRight: style->Add("text-align", "right"); break;
    case TfrxHAlign::haCenter: style->Add("text-align", "center"); break;
    case TfrxHAlign::haBlock: style->Add("text-align", "justify"); break;
    default: break;
  }
  style->Add("cursor", CursorName(memo.Cursor));
  style->Add("vertical-align", memo.VAlign == TfrxVAlign::vaTop      ? "top"
                               : memo.VAlign == TfrxVAlign::vaBottom ? "bottom"
                                                                     : "middle");
  if (memo.ParagraphGap > 0) style->Add("text-indent", HTMLLength(memo.ParagraphGap));
  if (memo.CharSpacing != 0) style->Add("letter-spacing", HTMLLength(memo.CharSpacing, true));
  // Point sizes become pixels at 96/72 before the line spacing is added. A 10 pt font with spacing
  // 2 gives 13.33 + 2 = 15.33, which is written as "15px".
  style->Add("line-height", std::to_string(RoundPx(font.Size * 96 / 72 + memo.LineSpacing)) + "px");
  const std::string gap_y = std::to_string(RoundPx(memo.GapY)) + "px";
  const std::string gap_x = std::to_string(RoundPx(memo.GapX)) + "px";
  // Gaps of 0.5 or less round to 0 and add no padding. Padding goes only on the aligned sides:
  // left, right, both for justified, and none for centred text. This matches the width the handler
  // removes.
  if (memo.GapY > 0.5) {
    if (memo.VAlign == TfrxVAlign::vaTop) style->Add("padding-top", gap_y);
    if (memo.VAlign == TfrxVAlign::vaBottom) style->Add("padding-bottom", gap_y);
  }
  if (memo.GapX > 0.5) {
    if (memo.HAlign == TfrxHAlign::haLeft || memo.HAlign == TfrxHAlign::haBlock) style->Add("padding-left", gap_x);
    if (memo.HAlign == TfrxHAlign::haRight || memo.HAlign == TfrxHAlign::haBlock) style->Add("padding-right", gap_x);
  }
  // Text with a hyperlink gets z-index 1, so it stacks above siblings left at the default level.
  if (!memo.Hyperlink.Value.empty()) style->Add("z-index", "1");
  return FCSS->Add(std::move(style));
}

// The text is escaped, its simple tags are restored when allowed, and then it is wrapped in a link
// chosen by the hyperlink kind. A URL link is made only when ObjectURL accepts the value, but its
// href is the escaped value itself. A page-number link treats the value as the page.
std::string TfrxHTMLDivExport::TextMarkup(const TfrxCustomMemoView& memo, const std::string& text) {
  std::string markup = EscapeHTMLText(text);
  if (memo.AllowHTMLTags) markup = RestoreTags(markup);
  const std::string& value = memo.Hyperlink.Value;
  if (value.empty()) return markup;
  const std::string v = EscapeHTMLAttribute(value);
  std::string open;
  switch (memo.Hyperlink.Kind) {
    case TfrxHyperlinkKind::hkURL:
      if (!ObjectURL(value).empty()) open = "<a href=\"" + v + "\" target=\"_blank\">";
      break;
    case TfrxHyperlinkKind::hkAnchor:
      if (MultiPage) {
        const int page = Pages() ? Pages()->GetAnchorPage(value) : 0;
        open = "<a href=\"" + std::to_string(page) + DefaultExt + "#" + v + "\">";
      } else {
        open = "<a href=\"#" + v + "\">";
      }
      break;
    case TfrxHyperlinkKind::hkPageNumber:
      open = MultiPage ? "<a href=\"" + v + DefaultExt + "\">" : "<a href=\"#page" + v + "\">";
      break;
    default: break;
  }
  return open.empty() ? markup : open + markup + "</a>";
}

bool TfrxHTMLDivExport::TextHandler(const TfrxView& view) {
  const auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view);
  // Rotated memos and memos with a gap of zero or less in either direction are passed on to the
  // handlers asked after this one.
  if (!memo || memo->Rotation != 0 || std::min(memo->GapX, memo->GapY) <= 0) return false;
  FillElement(view);
  std::string text = memo->Text;
  if (HasCJK(text)) {
    // Browsers break ideographs anywhere; the lines the report measured keep the page's layout.
    const auto measurer = Report ? std::shared_ptr<const TextMeasurer>() : DefaultTextMeasurer();
    std::string joined;
    for (const std::string& line : WrapMemo(*memo, Report ? Report->Measurer() : *measurer)) {
      if (!joined.empty()) joined += '\n';
      joined += line;
    }
    text = joined;
  }
  text = Trim(text);
  // Empty text, or a "0" that HideZeros hides, writes no text element, but the fill and the frame
  // are still written.
  if (!text.empty() && !(memo->HideZeros && text == "0")) {
    auto item = std::make_unique<TfrxHTMLItem>("div");
    item->Gaude(TfrxBoundsGauge(view));
    item->DoPositive();
    if (memo->ShowHint && !memo->Hint.empty()) item->AddAttribute("title", memo->Hint);
    AddLink(*item, memo->URL);
    // These factors are indexed by the alignment enums and match the padding TextClass adds. With
    // GapX 2 and justified text, a 100 px box gets width 96 plus 2 px of padding on each side.
    static const int kWidthGaps[] = {1, 1, 0, 2};  // left, right, centre, justified
    static const int kHeightGaps[] = {1, 1, 0};    // top, bottom, centre
    item->SetWidth(item->Width() - RoundPx(memo->GapX) * kWidthGaps[static_cast<int>(memo->HAlign)]);
    item->SetHeight(item->Height() - RoundPx(memo->GapY) * kHeightGaps[static_cast<int>(memo->VAlign)]);
    item->AddCSSClass(TextClass(*memo));
    const std::string markup = TextMarkup(*memo, text);
    // Top-aligned text goes straight into the div. Any other alignment goes into a one-cell table,
    // whose cell takes the class's vertical-align through the base "inherit" rules.
    if (memo->VAlign == TfrxVAlign::vaTop) item->SetValue(markup);
    else item->Add("table").Add("tr").Add("td").SetValue(markup);
    Push(std::move(item));
  }
  // The frame is pushed after the text, so it lies on top.
  FrameElement(view);
  return true;
}

std::string TfrxHTMLDivExport::ShapeSVG(const TfrxShapeView& shape) const {
  const double fw = shape.Frame.Width;
  const bool diagonal = shape.Shape == TfrxShapeKind::skDiagonal1 || shape.Shape == TfrxShapeKind::skDiagonal2;
  // Shapes other than the rectangle (which has a fill element under it) carry their own fill.
  const bool filled = shape.Fill.FillType == TfrxFillType::ftBrush && shape.Fill.Style == TfrxBrushStyle::bsSolid &&
                      shape.Color != kColorNone && shape.Shape != TfrxShapeKind::skRectangle && !diagonal;
  const std::string paint = "stroke=\"" + HTMLColor(shape.Frame.Color) + "\" stroke-width=\"" +
                            FixedNumber(diagonal ? fw * 1.5 : fw, 1) + "\" fill=\"" +
                            (filled ? HTMLColor(shape.Color) : std::string("transparent")) + "\"";
  // The shape is drawn from half the frame width inward, so its stroke is not cut at the top and
  // left. ShapeHandler widens the div by the frame width to make room on the other sides.
  const int x0 = RoundPx(fw / 2), y0 = x0, w = RoundPx(shape.Width), h = RoundPx(shape.Height);
  auto n = [](int v) { return std::to_string(v); };
  switch (shape.Shape) {
    case TfrxShapeKind::skRectangle:
      return "<rect x=\"" + n(x0) + "\" y=\"" + n(y0) + "\" width=\"" + n(w) + "\" height=\"" + n(h) + "\" " + paint + "/>";
    case TfrxShapeKind::skRoundRectangle: {
      // The radius is Curve times 4 points, or 8pt when Curve is 0 or less. Curve 2 therefore also
      // gives "8pt".
      const std::string r = shape.Curve <= 0 ? "8pt" : std::to_string(shape.Curve * 4) + "pt";
      return "<rect x=\"" + n(x0) + "\" y=\"" + n(y0) + "\" width=\"" + n(w) + "\" height=\"" + n(h) + "\" rx=\"" + r +
             "\" ry=\"" + r + "\" " + paint + "/>";
    }
    case TfrxShapeKind::skEllipse:
      // Integer halves: a width of 101 gives cx = x0 + 50 and rx = 50.
      return "<ellipse cx=\"" + n(x0 + w / 2) + "\" cy=\"" + n(y0 + h / 2) + "\" rx=\"" + n(w / 2) + "\" ry=\"" +
             n(h / 2) + "\" " + paint + "/>";
    case TfrxShapeKind::skTriangle:
      return "<polygon points=\"" + n(x0 + w / 2) + "," + n(y0) + " " + n(x0 + w) + "," + n(y0 + h) + " " + n(x0) + "," +
             n(y0 + h) + "\" " + paint + "/>";
    case TfrxShapeKind::skDiamond:
      return "<polygon points=\"" + n(x0 + w / 2) + "," + n(y0) + " " + n(x0 + w) + "," + n(y0 + h / 2) + " " +
             n(x0 + w / 2) + "," + n(y0 + h) + " " + n(x0) + "," + n(y0 + h / 2) + "\" " + paint + "/>";
    case TfrxShapeKind::skDiagonal1:
      // Diagonal1 runs from bottom-left to top-right; the other diagonal, the default case, runs
      // from top-left to bottom-right.
      return "<line x1=\"" + n(x0) + "\" y1=\"" + n(y0 + h) + "\" x2=\"" + n(x0 + w) + "\" y2=\"" + n(y0) + "\" " + paint + "/>";
    default:
      return "<line x1=\"" + n(x0) + "\" y1=\"" + n(y0) + "\" x2=\"" + n(x0 + w) + "\" y2=\"" + n(y0 + h) + "\" " + paint + "/>";
  }
}

bool TfrxHTMLDivExport::ShapeHandler(const TfrxView& view) {
  const auto* shape = dynamic_cast<const TfrxShapeView*>(&view);
  if (!shape) return false;
  // Only the rectangle gets a fill element under it; other shapes fill themselves in ShapeSVG.
  // Without HTML5 the div is pushed with no drawing in it.
  if (shape->Shape == TfrxShapeKind::skRectangle) FillElement(view);
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->SetLeft(view.AbsLeft());
  item->SetTop(view.AbsTop());
  item->SetWidth(view.Width);
  item->SetHeight(view.Height);
  item->WidenBy(view.Frame.Width);
  if (HTML5) item->SetRawValue("<svg width=\"100%\" height=\"100%\">" + ShapeSVG(*shape) + "</svg>");
  Push(std::move(item));
  return true;
}

bool TfrxHTMLDivExport::LineHandler(const TfrxView& view) {
  const auto* line = dynamic_cast<const TfrxLineView*>(&view);
  if (!line) return false;
  if (line->Diagonal) {
    if (HTML5) DiagonalLine(*line);
    return true;
  }
  // A straight line is the one border its direction gives.
  TfrxFrame frame = line->Frame;
  // A line of width 0 is vertical and becomes a left border; any other line becomes a top border.
  // Both lines are set, so either choice uses the line's colour, style and width.
  frame.Typ = line->Width == 0 ? ftLeft : ftTop;
  frame.LeftLine = frame.TopLine = {line->Frame.Color, line->Frame.Style, line->Frame.Width};
  FrameElement(view, frame);
  return true;
}

bool TfrxHTMLDivExport::GradientHandler(const TfrxView& view) {
  const auto* gradient = dynamic_cast<const TfrxGradientView*>(&view);
  if (!gradient) return false;
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->Gaude(TfrxBoundsGauge(view));
  // The gradient is a class on a div over the object's bounds, and the frame is pushed after it,
  // so it lies on top.
  item->AddCSSClass(GradientClass(gradient->BeginColor, gradient->EndColor, gradient->Style));
  Push(std::move(item));
  FrameElement(view);
  return true;
}

bool TfrxHTMLDivExport::VectorHandler(const TfrxView& view) {
  // Picture objects count only when their picture is a metafile; other stored pictures are
  // written as the pictures they are.
  const auto* picture = dynamic_cast<const TfrxPictureView*>(&view);
  // Objects not marked for vector export, and pictures in any format other than EMF, go on to the
  // later handlers. Without HTML5 only the fill and the frame are written.
  if (!view.AllowVectorExport || (picture && picture->PictureFormat() != "emf")) return false;
  if (HTML5) VectorElement(view);
  else FillElement(view);
  FrameElement(view);
  return true;
}

// The view's drawing (without its frame, which is an element of its own) as inline SVG in a div
// over the drawing's rectangle. Text that is not clipped may reach beyond it and stays visible.
void TfrxHTMLDivExport::VectorElement(const TfrxView& view) {
  // The drawing's bounds may differ from the view's box, so the div is offset by the bounds'
  // position relative to the copy. A view at absolute left 100 whose copy sits at 20, with bounds
  // starting at 18, gives left 100 + 18 - 20 = 98.
  const auto copy = WithoutFrame(view, true);
  const auto& drawn = static_cast<const TfrxView&>(*copy);
  const VectorPicture vector = DrawVectorPicture(drawn, Fonts());
  const auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view);
  SvgPictureOptions options;
  options.formatted = Formatted;
  options.force_miter_join = true;
  // Bars and modules with crisp edges: those that meet show no grey seam between them.
  options.linear_barcode = dynamic_cast<const TfrxBarCodeView*>(&view) != nullptr;
  options.overflow_visible = memo && !memo->Clipped;
  const SvgPicture svg = EmfToSvg(vector.metafile, Fonts(), *FCSS, vector.bounds.Width(), vector.bounds.Height(), options);
  // An error is reported, but whatever markup was made is still placed.
  if (!svg.error.empty()) HandleError(view.Name + ": " + svg.error);
  auto item = std::make_unique<TfrxHTMLItem>("div");
  // The copy has no parent: its bounds are relative to the original's band.
  item->SetLeft(view.AbsLeft() + vector.bounds.left - drawn.AbsLeft());
  item->SetTop(view.AbsTop() + vector.bounds.top - drawn.AbsTop());
  item->SetWidth(vector.bounds.Width());
  item->SetHeight(vector.bounds.Height());
  if (options.overflow_visible) item->Style().Add("overflow", "visible");
  item->SetRawValue(svg.markup);
  Push(std::move(item));
}

bool TfrxHTMLDivExport::PictureHandler(const TfrxView& view) {
  const auto* picture = dynamic_cast<const TfrxPictureView*>(&view);
  if (!picture) return false;
  // The link div is pushed before the picture is written but stays queued, so it comes out after
  // the img and lies on top of it.
  FlushQueue();
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->Gaude(TfrxBoundsGauge(view));
  if (picture->ShowHint && !picture->Hint.empty()) item->AddAttribute("title", picture->Hint);
  AddLink(*item, picture->URL);
  Push(std::move(item));
  if (!picture->Picture.empty()) {
    std::unique_ptr<TfrxComponent> unstretched;
    if (IsPageBackground(*picture) && picture->Stretched) unstretched = Unstretched(*picture);
    const auto& shown = unstretched ? static_cast<const TfrxPictureView&>(*unstretched) : *picture;
    // Transparent pictures, and all pictures when UnifiedPictures is set, are redrawn through
    // RenderPicture. Otherwise the stored bytes are used as they are; if they cannot be decoded,
    // only the frame is written.
    if (shown.Transparent || UnifiedPictures) {
      RenderPicture(shown, false);
    } else if (const auto size = StoredPictureSize(shown.Picture)) {
      // The graphic is judged by its own size; the object's size only scales it on the page.
      TfrxGraphic own;
      own.Kind = GraphicKindOf(shown.PictureFormat());
      own.Bytes = shown.Picture;
      own.Width = size->first;
      own.Height = size->second;
      PictureElement(own, view.AbsLeft(), view.AbsTop(), true, view.Width, view.Height);
    }
  } else if (view.Color != kColorNone) {
    FillElement(view);
  }
  FrameElement(view);
  return true;
}

bool TfrxHTMLDivExport::OtherHandler(const TfrxView& view) {
  FlushQueue();
  // A non-picture object is drawn on white, with white made transparent, so only what it paints
  // shows. A picture object keeps its own transparency setting.
  RenderPicture(view, !dynamic_cast<const TfrxPictureView*>(&view));
  FrameElement(view);
  return true;
}

void TfrxHTMLDivExport::RenderPicture(const TfrxView& view, bool transparent_white) {
  const auto* picture = dynamic_cast<const TfrxPictureView*>(&view);
  const bool transparent = transparent_white || (picture && picture->Transparent);
  // Shapes get one extra pixel on each side, and the picture is placed one pixel up and left. A
  // 50.4 by 20 shape becomes a 52 by 22 picture.
  const int grow = dynamic_cast<const TfrxShapeView*>(&view) ? 2 : 0;
  int width = RoundPx(view.Width) + grow, height = RoundPx(view.Height) + grow;
  if (width <= 0 || height <= 0) return;
  width = ClampPictureSide(width);
  height = ClampPictureSide(height);
  // Transparency needs PNG; otherwise the export's picture format is used.
  const TfrxPictureFormat format = transparent ? TfrxPictureFormat::pfPNG : PictureFormat;
  TfrxGraphic graphic;
  try {
    TfrxPicture surface(format, width, height, Fonts());
    surface.FillColor(kColorWhite);
    // The frame is its own element. The shadow is removed only with HTML5, because only then does
    // FrameElement write it as box-shadow.
    const auto copy = WithoutFrame(view, HTML5);
    const auto& drawn = static_cast<const TfrxView&>(*copy);
    Canvas& canvas = surface.GetCanvas();
    canvas.Save();
    canvas.IntersectClip({{0, 0, static_cast<double>(width), static_cast<double>(height)}});
    // The offset moves the copy's top-left corner to (grow/2, grow/2) on the surface.
    Draw(drawn, canvas, 1, 1, grow / 2.0 - drawn.AbsLeft(), grow / 2.0 - drawn.AbsTop());
    canvas.Restore();
    // The white fill becomes transparent for non-pictures; transparent pictures use their own
    // transparent colour instead.
    if (transparent) surface.SetTransparentColor(transparent_white ? kColorWhite : picture->TransparentColor);
    graphic = surface.Release();
  } catch (const std::exception& e) {
    HandleError(e.what());
    return;
  }
  PictureElement(graphic, view.AbsLeft() - grow / 2.0, view.AbsTop() - grow / 2.0, false, 0, 0);
}

// The box is made positive and widened by the frame width. The ends are offset by half the width
// and mirrored for negative sizes. With width -40, height 30 and width 2, the line runs from (41,
// 1) to (1, 31).
void TfrxHTMLDivExport::DiagonalLine(const TfrxLineView& line) {
  const double fw = line.Frame.Width;
  auto item = std::make_unique<TfrxHTMLItem>("div");
  item->SetLeft(line.AbsLeft());
  item->SetTop(line.AbsTop());
  item->SetWidth(line.Width);
  item->SetHeight(line.Height);
  item->DoPositive();
  item->WidenBy(fw);
  // Coordinates inside the widened box: the line's start and end, mirrored for negative sizes.
  const double half = fw / 2;
  const double x1 = (line.Width < 0 ? -line.Width : 0) + half, y1 = (line.Height < 0 ? -line.Height : 0) + half;
  const double x2 = (line.Width < 0 ? 0 : line.Width) + half, y2 = (line.Height < 0 ? 0 : line.Height) + half;
  const TfrxFrameStyle style = line.Frame.Style;
  const std::string color = HTMLColor(line.Frame.Color);
  const int w = RoundPx(fw);
  std::string dash;
  switch (style) {
    case TfrxFrameStyle::fsDash: dash = "18 6"; break;
    case TfrxFrameStyle::fsDot: dash = "3 3"; break;
    case TfrxFrameStyle::fsDashDot: dash = "9 6 3 6"; break;
    case TfrxFrameStyle::fsDashDotDot: dash = "9 3 3 3 3 3"; break;
    // The alt-dot and square dashes scale with the rounded width: width 2 gives "2 4" and "2 2".
    // The other dash patterns are fixed.
    case TfrxFrameStyle::fsAltDot: dash = std::to_string(w) + " " + std::to_string(2 * w); break;
    case TfrxFrameStyle::fsSquare: dash = std::to_string(w) + " " + std::to_string(w); break;
    default: break;
  }
  // Arrow heads take the line's class without its dashes, so a dashed line ends in whole heads.
  auto class_of = [&](bool dashed) {
    auto css = std::make_unique<TfrxCSSStyle>();
    css->Add("stroke", color);
    css->Add("stroke-width", FixedNumber(fw, 2));
    if (dashed) css->Add("stroke-dasharray", dash);
    if (style == TfrxFrameStyle::fsDouble) css->Add("stroke-linecap", "square");
    if (line.ArrowStart || line.ArrowEnd) css->Add("fill", line.ArrowSolid ? color : std::string("transparent"));
    return FCSS->Add(std::move(css));
  };
  const std::string cls = class_of(true);
  // Without dashes one class serves both the line and its heads.
  const std::string head_cls = dash.empty() ? cls : class_of(false);
  auto num = [](double v) { return TrimmedNumber(v, 3); };
  auto segment = [&](const std::string& cls) {
    return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
           "\" class=\"" + cls + "\"/>";
  };
  std::string svg = "<svg width=\"100%\" height=\"100%\">";
  // Only the styled line: a solid line of the same colour under it would hide the gaps.
  svg += segment(cls);
  auto arrow = [&](double tail_x, double tail_y, double tip_x, double tip_y) {
    double dx = tip_x - tail_x, dy = tip_y - tail_y;
    // With dx zeroed, a line with no height gets no head, because its length becomes 0.
    if (std::abs(dx) <= 8) dx = 0;  // a nearly upright line gets upright arrow heads
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::string();
    const double ux = dx / length, uy = dy / length;
    // The base of the head lies ArrowLength back from the tip, and the wings spread ArrowWidth on
    // each side. From (1,1) to (1,101) with length 20 and width 5, the points are (-4,81), (1,101)
    // and (6,81).
    const double bx = tip_x - ux * line.ArrowLength, by = tip_y - uy * line.ArrowLength;
    auto p = [](double v) { return FixedNumber(v, 1); };
    return std::string("<") + (line.ArrowSolid ? "polygon" : "polyline") + " points=\"" +
           p(bx - uy * line.ArrowWidth) + "," + p(by + ux * line.ArrowWidth) + " " + p(tip_x) + "," + p(tip_y) + " " +
           p(bx + uy * line.ArrowWidth) + "," + p(by - ux * line.ArrowWidth) + "\" class=\"" + head_cls + "\"/>";
  };
  // The end arrow points at (x2, y2) and the start arrow at (x1, y1).
  if (line.ArrowEnd) svg += arrow(x1, y1, x2, y2);
  if (line.ArrowStart) svg += arrow(x2, y2, x1, y1);
  item->SetRawValue(svg + "</svg>");
  Push(std::move(item));
}

}  // namespace rs::engine
