#include "exports/matrix/ie_matrix.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/export/picture_cache.h"
#include "engine/layout/font_measurer.h"
#include "engine/rtf/rtf_plain_text.h"
#include "engine/layout/word_wrap.h"
#include "engine/model/dialog_page.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/matrix/iem_picture.h"
#include "platform/file_system.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

// Recording an edge checks only this many recent ones, so adding stays constant-time; older
// exact duplicates are removed by the sort-and-merge pass of Prepare.
constexpr size_t kRecentPositions = 100;
// At most this many cell edges are added inside one gap between objects when cells are split to
// a maximum size.
constexpr int kMaxSubdivisions = 10000;
constexpr int kAllSides = ftLeft | ftRight | ftTop | ftBottom;

// The name first: it rules out nearly every object without a type check.
bool IsPageBackground(const TfrxView& v) {
  return v.Name == "_pagebackground" && dynamic_cast<const TfrxPictureView*>(&v);
}

bool IsStraightLine(const TfrxView& v) {
  // A diagonal line is not straight: it falls through to the picture path in FillContent.
  return dynamic_cast<const TfrxLineView*>(&v) && (v.Width == 0 || v.Height == 0);
}

bool IsRectangle(const TfrxView& v) {
  auto* shape = dynamic_cast<const TfrxShapeView*>(&v);
  // A gradient view counts as a rectangle whatever its shape.
  return (shape && shape->Shape == TfrxShapeKind::skRectangle) || dynamic_cast<const TfrxGradientView*>(&v);
}

void CopyFrameLines(const TfrxFrame& frame, TfrxIEMStyle& s) {
  s.LeftLine = frame.LeftLine;
  s.TopLine = frame.TopLine;
  s.RightLine = frame.RightLine;
  s.BottomLine = frame.BottomLine;
}

void StyleFromMemo(const TfrxCustomMemoView& m, TfrxIEMStyle& s) {
  // The highlight replaces the font and fill only when it is both active and set to apply them.
  const bool highlighted = m.Highlight.Active && m.Highlight.ApplyFont;
  s.Font = highlighted ? m.Highlight.Font : m.Font;
  s.Color = highlighted ? m.Highlight.Color : m.Color;
  s.DisplayFormat = m.DisplayFormat;
  s.HAlign = m.HAlign;
  s.VAlign = m.VAlign;
  s.LineSpacing = m.LineSpacing;
  s.GapX = m.GapX;
  s.GapY = m.GapY;
  s.CharSpacing = m.CharSpacing;
  s.ParagraphGap = m.ParagraphGap;
  s.WordBreak = m.WordBreak;
  s.Rotation = m.Rotation;
  s.WordWrap = m.WordWrap;
  s.BrushStyle = m.Fill.Style;
  s.FrameTyp = m.Frame.Typ;
  CopyFrameLines(m.Frame, s);
}

// A brush hatch or a rotation makes a text object a picture when those options ask for it.
bool CountsAsText(const TfrxCustomMemoView& m, bool brush_as_bitmap, bool rotated_as_image) {
  // Hatched means any brush style other than solid or clear.
  const bool hatched = m.Fill.Style != TfrxBrushStyle::bsSolid && m.Fill.Style != TfrxBrushStyle::bsClear;
  return !(hatched && brush_as_bitmap) && !(m.Rotation != 0 && rotated_as_image);
}

std::string WithoutHashes(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '#') out += c;
  return out;
}

// Index of the first edge not less than value; -1 when every edge is less.
int FirstNotLess(const std::vector<TfrxIEMPos>& list, double value) {
  auto it = std::lower_bound(list.begin(), list.end(), value,
                             [](const TfrxIEMPos& p, double v) { return p.Value < v; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Cells spanned from edge `start` up to the edge at or after `end`.
int SpanTo(const std::vector<TfrxIEMPos>& list, int start, double end) {
  // Edges 0, 10, 20, 30 with start 0 and end 20: i stops at 2, since 20 is not less than 20,
  // giving a span of 2. The span never passes the last edge.
  int i = start;
  while (i + 1 < static_cast<int>(list.size()) && list[i].Value < end) ++i;
  return i - start;
}

}  // namespace

TfrxIEMatrix::TfrxIEMatrix(bool use_file_cache, const std::string& temp_dir)
    : picture_cache_(std::make_unique<PictureCache>()) {
  // The picture cache is configured before any object is added, because FillPicture hands it to
  // every picture object.
  picture_cache_->SetFileCache(use_file_cache, temp_dir);
}

TfrxIEMatrix::~TfrxIEMatrix() { Clear(); }

// ---- adding ----

void TfrxIEMatrix::AddObject(const TfrxView& obj) {
  // The page background is dropped unless Background is set. It is still added when both the
  // matrix's Printable and the object's Printable are false.
  if (IsPageBackground(obj) && !Background && !(!Printable && !obj.Printable)) return;
  AddPlaced({obj, obj.AbsLeft(), obj.AbsTop(), obj.Parent()});
}

void TfrxIEMatrix::AddPlaced(const Placement& p) {
  if (!AddSpecial(p)) AddPlain(p);
}

// The cases that add other objects instead of (or besides) the view itself.
bool TfrxIEMatrix::AddSpecial(const Placement& p) {
  // Text objects, most of a page, are no shapes or rich text: their only case is the shadow.
  if (auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&p.view)) {
    // A text object without a drop shadow becomes a plain object; text objects never reach the
    // rectangle or rich-text cases.
    if (!memo->Frame.DropShadow) return false;
    AddShadowed(p);
    return true;
  }
  if (IsRectangle(p.view)) {
    AddRectangle(p);
    return true;
  }
  // Rich text becomes a plain text object only when both RichText and PlainRich are set. Otherwise
  // AddPlain either keeps its RTF lines or draws it as a picture.
  if (auto* rich = dynamic_cast<const TfrxRichView*>(&p.view); rich && RichText && PlainRich) {
    TfrxMemoView plain;
    plain.Name = rich->Name;
    plain.Width = rich->Width;
    plain.Height = rich->Height;
    // Only the name, size and plain text are carried over; font, frame and fill stay at the text
    // object's defaults.
    plain.Text = RtfToPlainText(rich->RichText);
    AddPlaced({plain, p.left, p.top, p.band});
    return true;
  }
  return false;
}

void TfrxIEMatrix::AddShadowed(const Placement& p) {
  const auto& src = static_cast<const TfrxCustomMemoView&>(p.view);
  const double w = src.Frame.ShadowWidth;
  // The clone lives only until this method returns. The original view is therefore passed as
  // `source`, so a picture object links to the report's object and not to this copy.
  std::unique_ptr<TfrxComponent> copy = src.Clone();
  auto& body = static_cast<TfrxCustomMemoView&>(*copy);
  // A 100 x 50 object with shadow width 4 gives a 96 x 46 body, a 4 x 46 strip at (left+96, top+4)
  // and a 96 x 4 strip at (left+4, top+46).
  body.Width -= w;
  body.Height -= w;
  // Clearing DropShadow keeps AddSpecial from sending the body back to AddShadowed.
  body.Frame.DropShadow = false;
  AddPlaced({body, p.left, p.top, p.band, &p.view});
  auto strip = [&](double left, double top, double width, double height) {
    TfrxMemoView shadow;
    shadow.Name = "Shadow";
    shadow.Font.Size = 1;
    shadow.Color = src.Frame.ShadowColor;
    shadow.Width = width;
    shadow.Height = height;
    AddPlaced({shadow, left, top, p.band});
  };
  strip(p.left + src.Width - w, p.top + w, w, src.Height - w);
  strip(p.left + w, p.top + src.Height - w, src.Width - w, w);
}

// A transparent rectangle is drawn as four border lines, a filled one as one bordered cell.
void TfrxIEMatrix::AddRectangle(const Placement& p) {
  const TfrxView& v = p.view;
  // A transparent rectangle becomes four zero-thickness line views, each of which FillContent
  // turns into a straight-line cell.
  if (v.Color == kColorNone) {
    auto line = [&](double left, double top, double width, double height) {
      TfrxLineView l;
      l.Name = "Line";
      l.Frame = v.Frame;
      l.Width = width;
      l.Height = height;
      AddPlaced({l, left, top, p.band});
    };
    line(p.left, p.top, v.Width, 0);
    line(p.left, p.top, 0, v.Height);
    line(p.left, p.top + v.Height, v.Width, 0);
    line(p.left + v.Width, p.top, 0, v.Height);
    return;
  }
  TfrxMemoView rect;
  rect.Name = "Rect";
  rect.Frame = v.Frame;
  // All four sides are bordered whatever frame type the shape had.
  rect.Frame.Typ = kAllSides;
  rect.Color = v.Color;
  rect.Font.Size = 1;
  rect.Width = v.Width;
  rect.Height = v.Height;
  AddPlaced({rect, p.left, p.top, p.band});
}

void TfrxIEMatrix::AddPlain(const Placement& p) {
  auto obj = std::make_unique<TfrxIEMObject>(picture_cache_.get());
  obj->Name = p.view.Name;
  SetStyle(*obj, BuildStyle(p.view));
  obj->URL = ResolveURL(p.view);
  // Negative positions are clamped to 0. delta_y_ places this object below the pages added before
  // it.
  obj->Left = std::max(p.left, 0.0);
  obj->Top = std::max(p.top, 0.0) + delta_y_;
  obj->Width = p.view.Width;
  obj->Height = p.view.Height;
  FillContent(p, *obj);
  // Header and Footer are set only when such a band was registered, by comparing it with the band
  // the placement carries.
  if (header_) obj->Header = p.band == header_;
  if (footer_) obj->Footer = p.band == footer_;
  // true: plain objects count toward Left and Top; dialog objects do not.
  UpdateExtents(*obj, true);
  Append(std::move(obj));
}

// Text, rich text, straight lines and pictures.
void TfrxIEMatrix::FillContent(const Placement& p, TfrxIEMObject& obj) {
  auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&p.view);
  // A text object that CountsAsText rejects falls through to the checks below and ends up as a
  // picture.
  if (memo && CountsAsText(*memo, BrushAsBitmap, RotatedAsImage)) {
    FillText(*memo, obj);
    return;
  }
  // Only rich text that AddSpecial did not convert gets here with RichText set, which means
  // PlainRich is off. Its RTF source is kept as lines.
  if (auto* rich = dynamic_cast<const TfrxRichView*>(&p.view); rich && RichText) {
    obj.IsText = true;
    obj.IsRichText = true;
    obj.Memo = SplitLines(rich->RichText);
    return;
  }
  if (IsStraightLine(p.view)) {
    obj.IsText = true;
    // A line drawn backwards is normalised: Left 50 with Width -20 becomes Left 30 with Width 20.
    if (obj.Width < 0) obj.Left += obj.Width, obj.Width = -obj.Width;
    if (obj.Height < 0) obj.Top += obj.Height, obj.Height = -obj.Height;
    // Without this a zero thickness would record the same edge twice, and the line would get no
    // cell; 1 gives it a one-unit column or row.
    if (obj.Width == 0) obj.Width = 1;
    if (obj.Height == 0) obj.Height = 1;
    return;
  }
  FillPicture(p, obj);
}

void TfrxIEMatrix::FillText(const TfrxCustomMemoView& memo, TfrxIEMObject& obj) {
  obj.IsText = true;
  // The lines as drawn: the same wrapping the band engine measured the memo with.
  if ((DeleteHTMLTags && memo.AllowHTMLTags) || WrapText)
    obj.Memo = WrapMemo(memo, Measurer());
  else
    obj.Memo = memo.Memo();
  // HTMLTags is set only when tags are kept; with DeleteHTMLTags it keeps its default.
  if (!DeleteHTMLTags) obj.HTMLTags = memo.AllowHTMLTags;
  // OEM text (character set 255) is kept as it is: the text is Unicode already, and there is no
  // OEM code page to take it through.
  obj.RTL = memo.RTLReading;
  obj.LineSpacing = memo.LineSpacing;
}

// Anything else is drawn into a picture, unless pictures are switched off: then the cell stays
// empty and keeps the object's style (its fill and borders).
void TfrxIEMatrix::FillPicture(const Placement& p, TfrxIEMObject& obj) {
  // IsText is set first, so the early return below leaves an empty text cell that keeps the
  // object's style.
  obj.IsText = true;
  // Images covers picture objects; the page background needs BackgroundImage as well. Other
  // objects drawn as pictures (barcodes, shapes, rotated text) are pictures whatever the switches.
  const bool is_picture = dynamic_cast<const TfrxPictureView*>(&p.view) != nullptr;
  // The page background needs both BackgroundImage and Images, and other picture views need
  // Images. Views that are not picture views are always rendered.
  if (IsPageBackground(p.view) ? !(BackgroundImage && Images) : is_picture && !Images) return;
  obj.IsText = false;
  obj.Link = p.source ? p.source : &p.view;
  obj.PictureCacheRef = picture_cache_.get();
  IEMPicture picture = RenderIEMPicture(p.view, p.left, p.top, EMFPictures, Fonts());
  obj.Left -= picture.shift_x;
  obj.Top -= picture.shift_y;
  if (picture.metafile)
    obj.SetMetafile(std::move(picture.emf));
  else
    obj.SetImage(std::move(picture.image));
  // The rendered picture is unloaded right after it is stored, so it is not held while further
  // objects are added.
  obj.UnloadImage();
}

FontService& TfrxIEMatrix::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

const TextMeasurer& TfrxIEMatrix::Measurer() const {
  if (measurer_) return *measurer_;
  // One default measurer is created on first use and shared by every matrix that has none set.
  static const std::shared_ptr<const TextMeasurer> shared = DefaultTextMeasurer();
  return *shared;
}

std::string TfrxIEMatrix::ResolveURL(const TfrxView& view) const {
  std::string url = view.URL;
  if (url.empty() && view.Hyperlink.Kind == TfrxHyperlinkKind::hkURL) url = view.Hyperlink.Value;
  // "#anchor" becomes "@" plus the anchor's page number, with every '#' removed from the name
  // first: "#Total" on page 3 gives "@3". Without Report the URL stays as it is.
  if (Report && !url.empty() && url[0] == '#')
    url = std::string("@").append(std::to_string(Report->GetAnchorPage(WithoutHashes(url))));
  return url;
}

TfrxIEMStyle TfrxIEMatrix::BuildStyle(const TfrxView& view) {
  TfrxIEMStyle s;
  if (auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view)) {
    StyleFromMemo(*memo, s);
    if (DotMatrix) s.Font.Size = 9;
    // A charset of 1 is replaced by the one GetFontCharset finds for the installed face; any other
    // value is kept.
    s.Charset = s.Font.Charset == 1 ? GetFontCharset(s.Font) : s.Font.Charset;
    return s;
  }
  s.Color = view.Color;
  CopyFrameLines(view.Frame, s);
  const bool line = dynamic_cast<const TfrxLineView*>(&view) != nullptr;
  if (IsStraightLine(view)) {
    // A vertical line (width 0) draws as the left border of its one-unit cell, and a horizontal
    // one as the top border.
    s.FrameTyp = view.Width == 0 ? ftLeft : (view.Height == 0 ? ftTop : 0);
    s.Font.Name = "Arial";
    s.Font.Size = 1;
    return s;
  }
  if (DotMatrix) s.Font.Size = 9;
  // Line views that are not straight get no border, because they are drawn as pictures.
  s.FrameTyp = line ? 0 : view.Frame.Typ;
  return s;
}

void TfrxIEMatrix::AddDialogObject(const TfrxComponent& control) {
  // Dialog objects get style index 0 with no style pointer, and no delta_y_. They are left out of
  // Left and Top.
  if (!dynamic_cast<const TfrxDialogControl*>(&control)) return;  // only controls become cells
  auto obj = std::make_unique<TfrxIEMObject>();
  obj->StyleIndex = 0;
  obj->Left = control.AbsLeft();
  obj->Top = control.AbsTop();
  obj->Width = control.Width;
  obj->Height = control.Height;
  obj->IsText = false;
  obj->IsDialogObject = true;
  obj->Link = &control;
  obj->Name = control.Name;
  UpdateExtents(*obj, false);
  Append(std::move(obj));
}

void TfrxIEMatrix::UpdateExtents(const TfrxIEMObject& obj, bool left_top) {
  max_height_ = std::max(max_height_, obj.Top + obj.Height);
  max_width_ = std::max(max_width_, obj.Left + obj.Width);
  min_left_ = std::min(min_left_, obj.Left);
  min_top_ = std::min(min_top_, obj.Top);
  if (left_top) {
    // A 0 in left_ or top_ counts as unset, so the first object, or any object while the value is
    // still 0, sets it.
    if (obj.Left < left_ || left_ == 0) left_ = obj.Left;
    if (obj.Top < top_ || top_ == 0) top_ = obj.Top;
  }
}

void TfrxIEMatrix::Append(std::unique_ptr<TfrxIEMObject> obj) {
  RecordPos(xpos_, obj->Left);
  RecordPos(xpos_, obj->Left + obj->Width);
  RecordPos(ypos_, obj->Top);
  RecordPos(ypos_, obj->Top + obj->Height);
  objects_.push_back({std::move(obj)});
}

void TfrxIEMatrix::RecordPos(std::vector<TfrxIEMPos>& list, double value) {
  // Newest first: a repeated edge is most often the one just recorded (cells of one row).
  const size_t from = list.size() > kRecentPositions ? list.size() - kRecentPositions : 0;
  for (size_t i = list.size(); i > from; --i)
    if (list[i - 1].Value == value) return;
  list.push_back({value});
}

int TfrxIEMatrix::AddStyle(const TfrxIEMStyle& style) {
  // The search is linear with SameStyle and the first match wins. Styles are only removed by
  // Clear, so indexes stay valid.
  for (size_t i = 0; i < styles_.size(); ++i)
    if (SameStyle(*styles_[i], style)) return static_cast<int>(i);
  styles_.push_back(std::make_unique<TfrxIEMStyle>(style));
  return static_cast<int>(styles_.size()) - 1;
}

void TfrxIEMatrix::SetStyle(TfrxIEMObject& obj, const TfrxIEMStyle& style) {
  obj.StyleIndex = AddStyle(style);
  // The pointer stays valid as styles_ grows, because styles_ owns each style through a
  // unique_ptr.
  obj.Style = styles_[obj.StyleIndex].get();
}

bool ShowsBackground(const TfrxView& background, bool export_background) {
  if (!export_background) return false;
  const auto* picture = dynamic_cast<const TfrxPictureView*>(&background);
  // Only an empty, transparent picture is refused; a background that is not a picture view is
  // shown whenever the background is exported.
  return !picture || !picture->Picture.empty() || picture->Color != kColorNone;
}

void TfrxIEMatrix::AddPage(TfrxPrinterOrientation orientation, double width, double height,
                           double left_margin, double top_margin, double right_margin,
                           double bottom_margin, bool mirror_margins, int index) {
  // A page's objects start below the lowest bottom so far, so AddPage must be called before that
  // page's objects are added.
  delta_y_ = max_height_;
  TfrxIEMPage page;
  page.Value = max_height_;
  page.Orientation = orientation;
  page.Width = width;
  page.Height = height;
  page.TopMargin = top_margin;
  page.BottomMargin = bottom_margin;
  // Margins are mirrored on every second page: index 1, 3, 5 and so on.
  page.MirrorMargin = mirror_margins && (index + 1) % 2 == 0;
  page.LeftMargin = page.MirrorMargin ? right_margin : left_margin;
  page.RightMargin = page.MirrorMargin ? left_margin : right_margin;
  pages_.push_back(page);
}

int TfrxIEMatrix::GetFontCharset(const TfrxFont& font) {
  // The cache is keyed by font name only; size and style play no part.
  if (auto it = font_list_.find(font.Name); it != font_list_.end()) return it->second;
  std::shared_ptr<const FontFace> face;
  // The requested family is tried first, then "Arial". A resolve that throws simply moves on to
  // the next family.
  for (const char* family : {font.Name.c_str(), "Arial"}) {
    try {
      TfrxFont request = font;
      request.Name = family;
      face = Fonts().Resolve(RequestOf(request)).face;
    } catch (const std::exception&) {
    }
    if (face) break;
  }
  if (!face) return 0;  // no metrics: not cached, the next call tries again
  int charset = kAnsiCharset;
  // A face with 'A' is ANSI. A face without it is symbol when it has U+F041 or is flagged
  // symbolic, GB2312 when it has U+4E00, else ANSI.
  if (!face->HasChar(U'A')) {
    if (face->HasChar(U'\uf041') || (face->Metrics().flags & kFontSymbolic)) charset = kSymbolCharset;
    else if (face->HasChar(U'\u4e00')) charset = kGb2312Charset;
  }
  font_list_[font.Name] = charset;
  return charset;
}

// ---- preparing ----

void TfrxIEMatrix::Prepare() {
  // The area fill must be inserted before the edges are prepared, because it records the 0 edges.
  // As the first object it is painted first, so everything else overwrites it.
  if (AreaFill) InsertAreaFill();
  PrepareEdges(xpos_, MaxCellWidth);
  PrepareEdges(ypos_, MaxCellHeight);
  // The size is checked before matrix_ is allocated.
  const size_t cells = xpos_.size() * ypos_.size();
  if (MaxCells > 0 && cells > MaxCells)
    throw TfrxGridTooLarge("the report needs a grid of " + std::to_string(xpos_.size()) + " x " +
                           std::to_string(ypos_.size()) + " cells, more than the " + std::to_string(MaxCells) +
                           " cells allowed");
  AssignCells();
  width_ = static_cast<int>(xpos_.size());
  height_ = static_cast<int>(ypos_.size());
  matrix_.assign(static_cast<size_t>(width_) * height_, -1);
  FillGrid();
  // Empty rows go before CheckSpans, so spans are measured on the compacted grid; borders are
  // optimised last, once fragments have their own styles.
  if (!EmptyLines) DeleteEmptyRows();
  CheckSpans();
  if (FramesOptimization) OptimizeFrames();
}

void TfrxIEMatrix::InsertAreaFill() {
  TfrxIEMStyle style;
  style.Color = kColorWhite;
  auto obj = std::make_unique<TfrxIEMObject>();
  SetStyle(*obj, style);
  obj->Left = CropAreaFill ? min_left_ : 0;
  obj->Top = CropAreaFill ? min_top_ : 0;
  obj->Width = max_width_;
  obj->Height = max_height_;
  objects_.insert(objects_.begin(), TfrxIEMObjectList{std::move(obj)});
  RecordPos(xpos_, 0);
  RecordPos(ypos_, 0);
}

// Sorts, merges close edges onto the larger one and subdivides gaps wider than max_cell.
void TfrxIEMatrix::PrepareEdges(std::vector<TfrxIEMPos>& list, double max_cell) {
  auto by_value = [](const TfrxIEMPos& a, const TfrxIEMPos& b) { return a.Value < b.Value; };
  std::sort(list.begin(), list.end(), by_value);
  for (size_t i = 0; i + 1 < list.size();) {
    // Erasing the smaller edge keeps the larger one, and chains collapse: with Inaccuracy 0.5, the
    // edges 10, 10.3, 10.6 leave only 10.6.
    if (list[i + 1].Value - list[i].Value < Inaccuracy)
      list.erase(list.begin() + i);
    else
      ++i;
  }
  if (max_cell <= 0) return;
  // The gaps are read from a copy, because RecordPos appends to `list` while they are measured.
  const std::vector<TfrxIEMPos> before = list;
  for (size_t i = 0; i + 1 < before.size(); ++i) {
    const double gap = before[i + 1].Value - before[i].Value;
    if (!(gap > max_cell)) continue;
    // Absurd gaps (huge coordinates in a template) would ask for millions of cells.
    const double wanted = std::trunc(gap / max_cell);
    const int extra = static_cast<int>(std::min(wanted, double{kMaxSubdivisions}));
    for (int k = 1; k <= extra; ++k) RecordPos(list, before[i].Value + k * max_cell);
  }
  // New edges were appended at the end, so the list needs sorting again.
  if (list.size() != before.size()) std::sort(list.begin(), list.end(), by_value);
}

void TfrxIEMatrix::AssignCells() {
  for (auto& e : objects_) {
    const TfrxIEMObject& o = *e.Obj;
    // Edges merge onto the larger value, so the first edge not less than Left is the merged edge
    // of the object's own left side. A -1 leaves x unchanged.
    if (int x = FirstNotLess(xpos_, o.Left); x >= 0) e.x = x;
    if (int y = FirstNotLess(ypos_, o.Top); y >= 0) e.y = y;
    e.dx = SpanTo(xpos_, e.x, o.Left + o.Width);
    e.dy = SpanTo(ypos_, e.y, o.Top + o.Height);
  }
}

void TfrxIEMatrix::FillGrid() {
  for (int id = 0; id < GetObjectsCount(); ++id) {
    TfrxIEMObjectList& e = objects_[id];
    TfrxIEMObject& o = *e.Obj;
    // `below` is the object already painted on this object's top-left cell, which is always one
    // added earlier.
    const int below = GetCell(e.x, e.y);
    // A transparent object shows the fill of what lies beneath it.
    if (o.Style && o.Style->Color == kColorNone && below >= 0 && below != id) {
      const TfrxIEMStyle* under = objects_[below].Obj->Style;
      if (under && under->Color != o.Style->Color && under->Color != o.Style->Font.Color) {
        TfrxIEMStyle copy = *o.Style;
        copy.Color = under->Color;
        SetStyle(o, copy);
      }
    }
    // Spans are clipped to the grid, and later ids overwrite earlier ones.
    for (int y = e.y; y < std::min(e.y + e.dy, height_); ++y)
      for (int x = e.x; x < std::min(e.x + e.dx, width_); ++x) Cell(x, y) = id;
  }
}

void TfrxIEMatrix::DeleteEmptyRows() {
  // The last row starts at the bottom edge and is never removed. After a deletion y stays put,
  // because the next row has moved into it.
  for (int y = 0; y < height_ - 1;) {
    bool empty = true;
    for (int x = 0; x < width_ && empty; ++x) empty = Cell(x, y) < 0;
    if (empty)
      DeleteMatrixLine(y);
    else
      ++y;
  }
}

void TfrxIEMatrix::CheckSpans() {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int id = Cell(x, y);
      // Cells that are empty, or that belong to an object already placed whole or to a fragment,
      // are skipped.
      if (id < 0 || objects_[id].Exist) continue;
      auto run = [&](int row) {
        int n = 0;
        while (x + n < width_ && Cell(x + n, row) == id) ++n;
        return n;
      };
      const int dx = run(y);
      int dy = 1;
      while (y + dy < height_ && run(y + dy) >= dx) ++dy;
      TfrxIEMObjectList& e = objects_[id];
      if (dx == e.dx && dy == e.dy) {
        e.x = x;
        e.y = y;
        e.Exist = true;
      } else {
        // SplitObject repaints those cells with the fragment's id, so the parent is not found
        // there again.
        SplitObject(id, x, y, dx, dy);
      }
    }
  }
}

// Makes a fragment of object `id` for the visible rectangle of cells (x, y, dx, dy). The part
// that starts in the parent's upper-left two thirds takes the content; the rest are empty cells
// that keep only the parent's borders lying on their own edges.
void TfrxIEMatrix::SplitObject(int id, int x, int y, int dx, int dy) {
  TfrxIEMObject& parent = *objects_[id].Obj;
  auto frag = std::make_unique<TfrxIEMObject>();
  frag->StyleIndex = parent.StyleIndex;
  frag->Style = parent.Style;
  frag->Left = GetXPosById(x);
  frag->Top = GetYPosById(y);
  // The fragment's right and bottom edges are clamped to the last edge index.
  frag->Width = GetXPosById(std::min(x + dx, width_ - 1)) - frag->Left;
  frag->Height = GetYPosById(std::min(y + dy, height_ - 1)) - frag->Top;
  frag->Parent = &parent;
  frag->IsText = parent.IsText;
  frag->IsRichText = parent.IsRichText;
  frag->HTMLTags = parent.HTMLTags;
  const double parent_bottom = parent.Top + parent.Height;
  const double parent_right = parent.Left + parent.Width;
  // A parent 90 high: a fragment starting at 50 leaves 40 > 30 and qualifies; one starting at 70
  // leaves 20 and does not.
  if (parent_bottom - frag->Top > parent.Height / 3 && parent_right - frag->Left > parent.Width / 3) {
    frag->Link = parent.Link;
    frag->IsText = parent.IsText;
    frag->Memo = std::move(parent.Memo);
    parent.MovePictureTo(*frag);
    parent.Memo.clear();
    // The emptied parent becomes a text object with no lines and no link.
    parent.IsText = true;
    parent.Link = nullptr;
  }
  if (parent.Style) {
    int sides = 0;
    const int typ = parent.Style->FrameTyp;
    // A side is kept only where the fragment's edge coincides with the parent's edge.
    if (frag->Top == parent.Top) sides |= typ & ftTop;
    if (frag->Left == parent.Left) sides |= typ & ftLeft;
    if (frag->Top + frag->Height == parent_bottom) sides |= typ & ftBottom;
    if (frag->Left + frag->Width == parent_right) sides |= typ & ftRight;
    // The fragment gets its own style only when it loses a side; otherwise it shares the parent's
    // style.
    if (sides != typ) {
      TfrxIEMStyle copy = *parent.Style;
      copy.FrameTyp = sides;
      SetStyle(*frag, copy);
    }
  }
  const int frag_id = GetObjectsCount();
  // The fragment is appended with Exist set, so the scan skips its cells later.
  objects_.push_back({std::move(frag), x, y, dx, dy, true});
  for (int j = y; j < y + dy; ++j)
    for (int i = x; i < x + dx; ++i)
      if (Cell(i, j) == id) Cell(i, j) = frag_id;
}

// Two neighbouring cells drawing the same border between them keep only the upper / left one.
void TfrxIEMatrix::OptimizeFrames() {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const int id = Cell(x, y);
      TfrxIEMObject* o = id >= 0 ? objects_[id].Obj.get() : nullptr;
      if (!o || !o->Style) continue;
      int sides = o->Style->FrameTyp;
      // A neighbouring cell counts only when it belongs to another object; cells inside one object
      // share no border.
      const TfrxIEMStyle* above = y > 0 && Cell(x, y - 1) != id ? GetStyle(x, y - 1) : nullptr;
      if ((sides & ftTop) && above && (above->FrameTyp & ftBottom) &&
          above->BottomLine.Width == o->Style->TopLine.Width && above->BottomLine.Color == o->Style->TopLine.Color)
        sides &= ~ftTop;
      const TfrxIEMStyle* left = x > 0 && Cell(x - 1, y) != id ? GetStyle(x - 1, y) : nullptr;
      if ((sides & ftLeft) && left && (left->FrameTyp & ftRight) &&
          left->RightLine.Width == o->Style->LeftLine.Width && left->RightLine.Color == o->Style->LeftLine.Color)
        sides &= ~ftLeft;
      if (sides != o->Style->FrameTyp) {
        TfrxIEMStyle copy = *o->Style;
        copy.FrameTyp = sides;
        SetStyle(*o, copy);
      }
    }
  }
}

void TfrxIEMatrix::DeleteMatrixLine(int y) {
  if (y < 0 || y >= height_) return;
  // The last row has no following edge, so it has zero height.
  const double h = y + 1 < height_ ? ypos_[y + 1].Value - ypos_[y].Value : 0;
  const double top = ypos_[y].Value;
  for (int i = y + 1; i < height_; ++i) ypos_[i].Value -= h;
  // A page break keeps its place among the rows: filters compare it with row tops.
  for (TfrxIEMPage& page : pages_) page.Value -= std::clamp(page.Value - top, 0.0, h);
  ypos_.erase(ypos_.begin() + y);
  std::set<int> moved;
  // Ids are collected before the row is erased; only objects whose first row lay below y move up a
  // row.
  for (int i = (y + 1) * width_; i < height_ * width_; ++i)
    if (matrix_[i] >= 0) moved.insert(matrix_[i]);
  matrix_.erase(matrix_.begin() + y * width_, matrix_.begin() + (y + 1) * width_);
  for (int id : moved)
    if (objects_[id].y > y) --objects_[id].y;
  --height_;
}

void TfrxIEMatrix::Clear() {
  objects_.clear();
  styles_.clear();
  xpos_.clear();
  ypos_.clear();
  pages_.clear();
  font_list_.clear();
  picture_cache_->Clear();
  matrix_.clear();
  width_ = height_ = 0;
  delta_y_ = max_width_ = max_height_ = 0;
  // Resetting prev_object_ stops GetObjectById from unloading an object that has been destroyed.
  prev_object_ = nullptr;
}

// ---- reading ----

int TfrxIEMatrix::GetCell(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return matrix_[static_cast<size_t>(y) * width_ + x];
}

TfrxIEMObject* TfrxIEMatrix::GetObject(int x, int y) {
  const int id = GetCell(x, y);
  return id < 0 ? nullptr : GetObjectById(id);
}

TfrxIEMObject* TfrxIEMatrix::GetObjectById(int obj_index) {
  if (obj_index < 0 || obj_index >= GetObjectsCount()) return nullptr;
  TfrxIEMObject* next = objects_[obj_index].Obj.get();
  // Asking again for the same object keeps its picture loaded.
  if (prev_object_ && prev_object_ != next) prev_object_->UnloadImage();
  prev_object_ = next;
  return prev_object_;
}

TfrxIEMStyle* TfrxIEMatrix::GetStyle(int x, int y) const {
  const int id = GetCell(x, y);
  // This can be nullptr even for a filled cell, for example a dialog object, which has no style
  // pointer.
  return id < 0 ? nullptr : objects_[id].Obj->Style;
}

TfrxIEMStyle* TfrxIEMatrix::GetStyleById(int style_index) const {
  if (style_index < 0 || style_index >= GetStylesCount()) return nullptr;
  return styles_[style_index].get();
}

double TfrxIEMatrix::GetXPosById(int pos_index) const {
  // Out of range gives 0.
  return pos_index >= 0 && pos_index < static_cast<int>(xpos_.size()) ? xpos_[pos_index].Value : 0;
}

double TfrxIEMatrix::GetYPosById(int pos_index) const {
  return pos_index >= 0 && pos_index < static_cast<int>(ypos_.size()) ? ypos_[pos_index].Value : 0;
}

void TfrxIEMatrix::GetObjectPos(int obj_index, int& x, int& y, int& dx, int& dy) const {
  // For an out-of-range index the outputs are left unchanged.
  if (obj_index < 0 || obj_index >= GetObjectsCount()) return;
  const TfrxIEMObjectList& e = objects_[obj_index];
  x = e.x, y = e.y, dx = e.dx, dy = e.dy;
}

bool TfrxIEMatrix::IsExist(int obj_index) const {
  return obj_index >= 0 && obj_index < GetObjectsCount() && objects_[obj_index].Exist;
}

TfrxIEMBounds TfrxIEMatrix::GetObjectBounds(const TfrxIEMObject& obj) {
  return {obj.Left, obj.Top, obj.Left + obj.Width, obj.Top + obj.Height};
}

namespace {
template <class T, class F>
T PageField(const std::vector<TfrxIEMPage>& pages, int page, T fallback, F field) {
  // A page index out of range gives `fallback`.
  return page >= 0 && page < static_cast<int>(pages.size()) ? field(pages[page]) : fallback;
}
}  // namespace

double TfrxIEMatrix::GetPageBreak(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.Value; });
}
double TfrxIEMatrix::GetPageWidth(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.Width; });
}
double TfrxIEMatrix::GetPageHeight(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.Height; });
}
double TfrxIEMatrix::GetPageLMargin(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.LeftMargin; });
}
double TfrxIEMatrix::GetPageTMargin(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.TopMargin; });
}
double TfrxIEMatrix::GetPageRMargin(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.RightMargin; });
}
double TfrxIEMatrix::GetPageBMargin(int page) const {
  return PageField(pages_, page, 0.0, [](const TfrxIEMPage& p) { return p.BottomMargin; });
}
bool TfrxIEMatrix::GetPageMirrorMargin(int page) const {
  return PageField(pages_, page, false, [](const TfrxIEMPage& p) { return p.MirrorMargin; });
}
TfrxPrinterOrientation TfrxIEMatrix::GetPageOrientation(int page) const {
  return PageField(pages_, page, TfrxPrinterOrientation::poPortrait,
                   [](const TfrxIEMPage& p) { return p.Orientation; });
}

}  // namespace rs::engine
