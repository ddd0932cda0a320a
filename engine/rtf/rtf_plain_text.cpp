#include "engine/rtf/rtf_plain_text.h"

#include "engine/rtf/rtf_document.h"
#include "platform/code_page.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

constexpr int kDefaultRtfCodePage = 1252;

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
char32_t FromCp1252(unsigned char b) {
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info",   "pict",
                                                  "object",  "header",   "footer",     "listtable",
                                                  "listoverridetable", "generator", "themedata"};
  for (std::string_view s : kSkipped)
    if (s == word) return true;
  return false;
}

char32_t CharacterWord(std::string_view word) {
  static constexpr std::pair<std::string_view, char32_t> kWords[] = {
      {"par", '\n'},         {"line", '\n'},        {"sect", '\n'},        {"page", '\n'},
      {"row", '\n'},         {"tab", '\t'},         {"cell", '\t'},        {"emdash", 0x2014},
      {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},    {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},   {"enspace", 0x2002}};
  for (const auto& [w, c] : kWords)
    if (w == word) return c;
  return 0;
}

// What a group hands down to the groups inside it.
struct GroupState {
  bool skip = false;     // a destination whose text is not shown
  int unicode_skip = 1;  // \ucN: characters that follow a \uN as its fallback
};

class PlainText {
 public:
  std::string Run(const TGmlRtf& doc) {
    Group(doc.Root(), GroupState{});
    FlushBytes();
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  // The tree is at most kMaxRtfDepth deep, which bounds this recursion.
  void Group(const TGmlRtfNode& group, GroupState state) {
    for (int i = 0; i < group.NodesCount(); ++i) {
      const TGmlRtfNode& node = *group.Node(i);
      switch (node.Kind()) {
        case TGmlRtfKind::kGroup:
          EndFallback();
          Group(node, state);
          break;
        case TGmlRtfKind::kControl:
          EndFallback();
          Control(static_cast<const TGmlRtfControl&>(node), state);
          break;
        case TGmlRtfKind::kSymbol:
          if (!SkipsFallback()) Symbol(static_cast<const TGmlRtfSymbol&>(node).Symbol(), state);
          break;
        case TGmlRtfKind::kNumber:
          if (!SkipsFallback() && !state.skip) bytes_ += static_cast<char>(static_cast<const TGmlRtfNumber&>(node).Value());
          break;
        case TGmlRtfKind::kText: Text(node.BodyView(), state); break;
        case TGmlRtfKind::kBinary:  // data of pictures and objects, never text
        case TGmlRtfKind::kRoot: break;
      }
    }
    EndFallback();
  }

  void Control(const TGmlRtfControl& control, GroupState& state) {
    const std::string_view word = control.HeaderView();
    if (IsSkippedDestination(word)) {
      state.skip = true;
    } else if (word == "ansicpg" && control.HasArg()) {
      FlushBytes();
      code_page_ = control.GetValue();
    } else if (word == "uc" && control.HasArg()) {
      state.unicode_skip = control.GetValue() < 0 ? 0 : control.GetValue();
    } else if (word == "u" && control.HasArg()) {
      if (!state.skip) Unicode(control.GetValue());
      fallback_left_ = state.unicode_skip;
    } else if (const char32_t c = CharacterWord(word); c && !state.skip) {
      Put(c);
    }
  }

  void Symbol(char symbol, GroupState& state) {
    if (symbol == '*') {
      state.skip = true;
      return;
    }
    if (state.skip) return;
    if (symbol == '~') Put(0xA0);
    else if (symbol == '_') Put(0x2011);
    else if (symbol == '\\' || symbol == '{' || symbol == '}') Put(static_cast<unsigned char>(symbol));
    else if (symbol == '\n' || symbol == '\r') Put('\n');  // a backslash before a line end is \par
  }

  // Runs are UTF-8 when they are well formed (rich text kept in a UTF-8 report), else bytes of
  // the code page. CR and LF are not text in RTF and do not count as fallback characters.
  void Text(std::string_view run, const GroupState& state) {
    size_t pos = 0;
    while (pos < run.size() && fallback_left_ > 0) {
      const auto b = static_cast<unsigned char>(run[pos++]);
      if (b == '\r' || b == '\n') continue;
      while (b >= 0xC0 && pos < run.size() && (static_cast<unsigned char>(run[pos]) & 0xC0) == 0x80) ++pos;
      --fallback_left_;
    }
    if (state.skip) return;
    std::string kept;
    for (; pos < run.size(); ++pos)
      if (run[pos] != '\r' && run[pos] != '\n') kept += run[pos];
    if (kept.empty()) return;
    if (IsValidUtf8(kept)) {
      FlushBytes();
      out_ += kept;
    } else {
      bytes_ += kept;
    }
  }

  void Unicode(int32_t number) {
    const auto unit = static_cast<char32_t>(number < 0 ? number + 65536 : number) & 0xFFFF;
    if (unit >= 0xD800 && unit < 0xDC00) {
      FlushBytes();
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      if (high_surrogate_) Put(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    } else {
      Put(unit);
    }
  }

  // A fallback character is skipped when one is still due; true then.
  bool SkipsFallback() {
    if (fallback_left_ <= 0) return false;
    --fallback_left_;
    return true;
  }
  void EndFallback() { fallback_left_ = 0; }

  void Put(char32_t c) {
    FlushBytes();
    AppendUtf8(out_, c);
  }

  // Bytes of the code page collected from \'hh and 8-bit runs, converted together so that
  // double-byte code pages keep their pairs.
  void FlushBytes() {
    if (bytes_.empty()) return;
    if (code_page_ != kDefaultRtfCodePage && code_page_ > 0) {
      try {
        out_ += CodePageToUtf8(bytes_, code_page_);
        bytes_.clear();
        return;
      } catch (const CodePageError&) {
        // Unknown code page: read the bytes as the default one.
      }
    }
    for (char b : bytes_) AppendUtf8(out_, FromCp1252(static_cast<unsigned char>(b)));
    bytes_.clear();
  }

  std::string out_;
  std::string bytes_;
  int code_page_ = kDefaultRtfCodePage;
  int fallback_left_ = 0;
  char32_t high_surrogate_ = 0;
};

}  // namespace

std::string RtfToPlainText(std::string_view rtf) {
  if (rtf.rfind("{\\rtf", 0) != 0) return std::string(rtf);
  const TGmlRtf doc{std::string(rtf)};
  return PlainText().Run(doc);
}

}  // namespace rs::engine
