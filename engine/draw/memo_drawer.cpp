// Memo text: the lines WrapText gives for the memo's font and width (so they are the lines the
// band engine stretched the memo for), aligned in the memo's box less its gaps, optionally turned
// by Rotation about the memo's centre, with HTML tag styles, character spacing, justification
// and the paragraph gap as first-line indent.
#include <cmath>
#include <string>
#include <vector>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"
#include "engine/layout/font_measurer.h"
#include "engine/layout/html_tags.h"
#include "engine/layout/utf8.h"
#include "engine/layout/word_wrap.h"

namespace rs::engine {
namespace {

struct Piece {
  std::string_view text;
  HtmlStyle style;
};

struct Line {
  std::vector<Piece> pieces;
  bool starts_paragraph = false;
  bool ends_paragraph = false;
};

class MemoTextDrawer {
 public:
  MemoTextDrawer(const TfrxCustomMemoView& memo, Canvas& canvas)
      : memo_(memo), canvas_(canvas), measurer_(canvas.Fonts()),
        direction_(memo.RTLReading ? TextDirection::kRightToLeft : TextDirection::kAuto) {}

  void Draw(const RectF& r) {
    const int rotation = ((memo_.Rotation % 360) + 360) % 360;
    const bool sideways = rotation == 90 || rotation == 270;
    const double box_w = sideways ? r.Height() : r.Width();
    const double box_h = sideways ? r.Width() : r.Height();

    base_.bold = memo_.Font.Bold();
    base_.italic = memo_.Font.Italic();
    base_.underline = (memo_.Font.Style & fsUnderline) != 0;
    base_.strikeout = (memo_.Font.Style & fsStrikeOut) != 0;
    font_ = CanvasFont(memo_.Font);
    canvas_.Save();  // the measuring sets the canvas's font too
    std::vector<Line> lines;
    if (!OneLine(box_w, lines)) {
      runs_ = memo_.AllowHTMLTags ? ExpandHtmlTags(memo_.Text, base_) : std::vector<HtmlRun>{{memo_.Text, base_}};
      for (const HtmlRun& run : runs_) plain_ += run.text;
      const std::vector<std::string> wrapped = WrapMemoToWidth(memo_, box_w, measurer_);
      if (wrapped.empty()) {
        canvas_.Restore();
        return;
      }
      lines = Layout(wrapped);
    }

    if (memo_.Clipped) canvas_.IntersectClipRect(r);
    const PointF centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const Matrix box = Matrix::Translation(-box_w / 2, -box_h / 2)
                           .Then(Matrix::Rotation(rotation))
                           .Then(Matrix::Translation(centre.x, centre.y));
    canvas_.SetTransform(box.Then(canvas_.Transform()));
    DrawLines(lines, box_w, box_h);
    canvas_.Restore();
  }

 private:
  // Most memos hold one short line of plain text: that line, when the text is one paragraph
  // without tags, spacing or trailing blanks that fits the box (or is not wrapped), is the text
  // itself, which is what the word wrapping would give. Measured on the canvas with the font it
  // draws with, the shaping is then reused by the drawing instead of being looked up twice.
  bool OneLine(double box_w, std::vector<Line>& lines) {
    const std::string_view text = memo_.Text;
    if (memo_.CharSpacing != 0 || text.back() == ' ' || text.find_first_of("\n\r") != std::string_view::npos) return false;
    if (memo_.AllowHTMLTags && text.find_first_of("<&") != std::string_view::npos) return false;
    const double max_width = box_w - 2 * memo_.GapX;
    if (memo_.WordWrap && max_width > 0) {
      canvas_.SetFont(font_);
      // The wrapping measures in the automatic direction; so does this test.
      if (!(canvas_.MeasureText(text, TextDirection::kAuto) <= max_width)) return false;
    }
    Line line;
    line.pieces.push_back({text, base_});
    line.starts_paragraph = line.ends_paragraph = true;
    lines.push_back(std::move(line));
    return true;
  }

  // Finds each wrapped line in the plain text (lines are its pieces in order, blanks at breaks
  // dropped) and cuts the styled runs to it.
  std::vector<Line> Layout(const std::vector<std::string>& wrapped) {
    std::vector<Line> lines;
    size_t cursor = 0;
    for (const std::string& text : wrapped) {
      size_t at = plain_.find(text, cursor);
      if (at == std::string::npos) at = cursor;
      const size_t end = std::min(plain_.size(), at + text.size());
      Line line;
      line.starts_paragraph = at == 0 || plain_[at - 1] == '\n';
      size_t next = end;
      while (next < plain_.size() && plain_[next] == ' ') ++next;
      line.ends_paragraph = next >= plain_.size() || plain_[next] == '\n' || plain_[next] == '\r';
      size_t run_start = 0;
      for (const HtmlRun& run : runs_) {
        const size_t run_end = run_start + run.text.size();
        const size_t from = std::max(at, run_start), to = std::min(end, run_end);
        if (from < to) line.pieces.push_back({std::string_view(run.text).substr(from - run_start, to - from), run.style});
        run_start = run_end;
      }
      lines.push_back(std::move(line));
      cursor = end;
    }
    return lines;
  }

  Font FontOf(const HtmlStyle& style) const {
    if (style == base_) return font_;
    Font font = font_;
    font.bold = style.bold;
    font.italic = style.italic;
    font.underline = style.underline;
    font.strikeout = style.strikeout;
    if (style.has_color) font.color = CanvasColor(style.color);
    if (style.script != HtmlScript::kNormal) font.height *= 2.0 / 3.0;
    return font;
  }

  double PieceWidth(const Piece& piece) {
    canvas_.SetFont(FontOf(piece.style));
    return canvas_.MeasureText(piece.text, direction_) +
           memo_.CharSpacing * static_cast<double>(CodePointCount(piece.text));
  }

  static int Blanks(const Line& line) {
    int count = 0;
    for (const Piece& p : line.pieces)
      for (char c : p.text) count += c == ' ';
    return count;
  }

  void DrawLines(const std::vector<Line>& lines, double box_w, double box_h) {
    const double line_height = measurer_.LineHeight(memo_.Font) + memo_.LineSpacing;
    const double text_h = line_height * static_cast<double>(lines.size());
    double y = memo_.GapY;
    if (memo_.VAlign == TfrxVAlign::vaBottom) y = box_h - memo_.GapY - text_h;
    else if (memo_.VAlign == TfrxVAlign::vaCenter) y = (box_h - text_h) / 2;
    canvas_.SetFont(font_);
    ascent_ = canvas_.LineMetrics().ascent;
    for (const Line& line : lines) {
      DrawLine(line, box_w, y + ascent_);
      y += line_height;
    }
  }

  void DrawLine(const Line& line, double box_w, double baseline) {
    // Left-aligned lines and the last lines of justified paragraphs need no width.
    auto width = [&] {
      double sum = 0;
      for (const Piece& p : line.pieces) sum += PieceWidth(p);
      return sum;
    };
    const double indent = line.starts_paragraph ? memo_.ParagraphGap : 0;
    const double room = box_w - 2 * memo_.GapX - indent;
    double x = memo_.GapX + indent;
    double extra = 0;
    switch (memo_.HAlign) {
      case TfrxHAlign::haRight: x = box_w - memo_.GapX - width(); break;
      case TfrxHAlign::haCenter: x = (box_w - width()) / 2; break;
      case TfrxHAlign::haBlock:
        if (!line.ends_paragraph && Blanks(line) > 0) {
          const double w = width();
          if (w < room) extra = (room - w) / Blanks(line);
        }
        break;
      case TfrxHAlign::haLeft: break;
    }
    for (const Piece& p : line.pieces) x = DrawPiece(p, x, baseline, extra);
  }

  // Draws a piece with its left end at x; returns where the next one starts.
  double DrawPiece(const Piece& piece, double x, double baseline, double extra_per_blank) {
    const Font font = FontOf(piece.style);
    canvas_.SetFont(font);
    double shift = 0;
    if (piece.style.script == HtmlScript::kSuperscript) shift = -font.height * 0.5;
    else if (piece.style.script == HtmlScript::kSubscript) shift = font.height * 0.25;
    const double top = baseline + shift - (piece.style == base_ ? ascent_ : canvas_.LineMetrics().ascent);
    if (memo_.CharSpacing == 0 && extra_per_blank == 0) return x + canvas_.DrawText({x, top}, piece.text, nullptr, direction_);
    size_t pos = 0;
    while (pos < piece.text.size()) {
      // Words stay whole (shaped together) unless character spacing separates every character.
      size_t end = pos;
      if (memo_.CharSpacing != 0 || piece.text[pos] == ' ') {
        NextCodePoint(piece.text, end);
      } else {
        while (end < piece.text.size() && piece.text[end] != ' ') ++end;
      }
      const std::string_view part = piece.text.substr(pos, end - pos);
      x += canvas_.DrawText({x, top}, part, nullptr, direction_);
      if (memo_.CharSpacing != 0) x += memo_.CharSpacing * static_cast<double>(CodePointCount(part));
      if (part == " ") x += extra_per_blank;
      pos = end;
    }
    return x;
  }

  const TfrxCustomMemoView& memo_;
  Canvas& canvas_;
  FontTextMeasurer measurer_;
  TextDirection direction_;
  HtmlStyle base_;
  Font font_;            // the memo's own font on the canvas
  double ascent_ = 0;    // of font_
  std::vector<HtmlRun> runs_;
  std::string plain_;
};

}  // namespace

void DrawMemoText(const TfrxCustomMemoView& memo, Canvas& canvas, const RectF& r) {
  if (memo.Text.empty()) return;
  MemoTextDrawer(memo, canvas).Draw(r);
}

void DrawMemoView(const TfrxCustomMemoView& memo, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, memo.Frame, r);
  DrawFill(canvas, memo, r);
  DrawMemoText(memo, canvas, r);
  DrawFrame(canvas, memo.Frame, r);
}

}  // namespace rs::engine
