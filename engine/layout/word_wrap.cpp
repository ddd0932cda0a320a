/*
 * Breaks memo text into the lines it renders. WrapText splits on newlines, and WrapParagraph fills
 * each line greedily token by token, measuring each candidate line with the TextMeasurer. Tokens
 * wider than a line go to BreakLongRun. The memo functions subtract the horizontal gaps, strip
 * HTML tags when allowed, and wrap the measurer in SpacedMeasurer when character spacing is set.
 * MemoTextHeight turns the line count into a height.
 */
#include "engine/layout/word_wrap.h"

#include "engine/layout/html_tags.h"
#include "engine/layout/utf8.h"
#include "engine/model/memo_view.h"

namespace rs::engine {
namespace {

// A memo's character spacing widens every character it draws, so its wrapping counts it too.
class SpacedMeasurer final : public TextMeasurer {
 public:
  // Holds only a reference to base, so it must not outlive that measurer; WrapMemoToWidth keeps it
  // for a single call.
  SpacedMeasurer(const TextMeasurer& base, double spacing) : base_(base), spacing_(spacing) {}
  double TextWidth(const TfrxFont& font, std::string_view text) const override {
    // Spacing 2 on "abc" adds 3 * 2 = 6 to the base width.
    return base_.TextWidth(font, text) + spacing_ * static_cast<double>(CodePointCount(text));
  }
  double LineHeight(const TfrxFont& font) const override { return base_.LineHeight(font); }

 private:
  const TextMeasurer& base_;
  double spacing_;
};

// Cuts a run that is too wide into pieces that fit, at code point boundaries (at least one each).
void BreakLongRun(std::string_view run, double max_width, const TfrxFont& font, const TextMeasurer& m,
                  std::vector<std::string>& lines, std::string& current) {
  size_t pos = 0;
  while (pos < run.size()) {
    size_t end = pos;
    // The first code point of a piece is taken even when it alone is too wide (when current is
    // empty), so every piece gets at least one and the loop always advances, even for a max_width
    // below any character's width.
    size_t last_fit = pos;
    while (end < run.size()) {
      size_t next = end;
      NextCodePoint(run, next);
      if (m.TextWidth(font, std::string(current) + std::string(run.substr(pos, next - pos))) > max_width &&
          !(current.empty() && last_fit == pos))
        break;
      end = next;
      last_fit = end;
    }
    // The last piece is left in current unpushed, so the caller can append blanks or later words
    // to that line.
    current += run.substr(pos, last_fit - pos);
    pos = last_fit;
    if (pos < run.size()) {
      lines.push_back(std::move(current));
      current.clear();
    }
  }
}

void WrapParagraph(std::string_view para, double max_width, const TfrxFont& font, const TextMeasurer& m,
                   std::vector<std::string>& lines) {
  // A paragraph that fits whole is one line (its trailing blanks dropped): every word boundary the
  // loop below would try lies within it, so this one measurement gives the same line.
  if (m.TextWidth(font, para) <= max_width) {
    std::string_view line = para;
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    return;
  }
  std::string current;
  size_t pos = 0;
  while (pos < para.size()) {
    // Next token: a word with its following blanks, or a single wide character.
    size_t end = pos;
    size_t probe = pos;
    // Decoding the first code point decides whether the token is a single wide character.
    const char32_t first = NextCodePoint(para, probe);
    if (IsWideCodePoint(first)) {
      end = probe;
    } else {
      // A word ends at a blank or before the first wide character, so "abc" followed by two CJK
      // characters gives three tokens.
      while (end < para.size() && para[end] != ' ') {
        size_t next = end;
        if (IsWideCodePoint(NextCodePoint(para, next))) break;
        end = next;
      }
    }
    size_t blanks_end = end;
    while (blanks_end < para.size() && para[blanks_end] == ' ') ++blanks_end;
    const std::string_view word = para.substr(pos, end - pos);
    const std::string_view blanks = para.substr(end, blanks_end - end);

    std::string candidate = current + std::string(word);
    // An empty word on an empty line (leading blanks) is always accepted, so the paragraph's
    // leading blanks stay on its first line.
    if (m.TextWidth(font, candidate) <= max_width || (current.empty() && word.empty())) {
      current = std::move(candidate);
    } else if (!current.empty() && m.TextWidth(font, std::string(word)) <= max_width) {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      lines.push_back(std::move(current));
      current = std::string(word);
    } else {
      // The token fits on no line. It is cut starting on the current line when that line ends in a
      // blank or the token is wide; a Latin word right after a wide character closes the current
      // line first.
      if (!current.empty() && current.back() != ' ' && !IsWideCodePoint(first)) {
        lines.push_back(std::move(current));
        current.clear();
      }
      BreakLongRun(word, max_width, font, m, lines, current);
    }
    // Blanks stay with the line they follow and are trimmed only when that line is finished.
    current += blanks;
    pos = blanks_end;
  }
  while (!current.empty() && current.back() == ' ') current.pop_back();
  // The last line is always pushed, so an empty paragraph still yields one empty line.
  lines.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, double max_width, const TfrxFont& font,
                                  const TextMeasurer& measurer, bool word_wrap) {
  std::vector<std::string> lines;
  // Empty text has no lines, while "\n" gives two empty lines.
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    // Without wrapping, or with a width of zero or less, each paragraph is one line however wide.
    if (word_wrap && max_width > 0)
      WrapParagraph(para, max_width, font, measurer, lines);
    else
      lines.emplace_back(para);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> WrapMemo(const TfrxCustomMemoView& memo, const TextMeasurer& measurer) {
  return WrapMemoToWidth(memo, memo.Width, measurer);
}

std::vector<std::string> WrapMemoToWidth(const TfrxCustomMemoView& memo, double box_width, const TextMeasurer& measurer) {
  // The text box is narrower by GapX on each side: 100 wide with GapX 2 leaves 96.
  const double width = box_width - 2 * memo.GapX;
  // plain owns the stripped text so the string_view below stays valid.
  const std::string plain = memo.AllowHTMLTags ? StripHtmlTags(memo.Text) : std::string();
  const std::string_view text = memo.AllowHTMLTags ? std::string_view(plain) : std::string_view(memo.Text);
  if (memo.CharSpacing != 0)
    return WrapText(text, width, memo.Font, SpacedMeasurer(measurer, memo.CharSpacing), memo.WordWrap);
  return WrapText(text, width, memo.Font, measurer, memo.WordWrap);
}

double MemoTextHeight(const TfrxCustomMemoView& memo, const TextMeasurer& measurer) {
  const size_t count = WrapMemo(memo, measurer).size();
  if (count == 0) return 0;
  // With 3 lines, a line height of 15, LineSpacing 2 and GapY 1, the height is 3 * 17 + 2 = 53.
  const double line = measurer.LineHeight(memo.Font) + memo.LineSpacing;
  return static_cast<double>(count) * line + 2 * memo.GapY;
}

}  // namespace rs::engine
