#include "exports/rtf/rtf_rich_text.h"

#include <memory>
#include <set>
#include <vector>

#include "engine/layout/utf8.h"
#include "engine/report_error.h"
#include "engine/rtf/rtf_document.h"
#include "exports/rtf/rtf_tables.h"
#include "exports/rtf/rtf_text.h"

namespace rs::engine {
namespace {

// What replaces "\par" + line end + "\pard" after the first \pard: the paragraph mark and the
// default paragraph properties, since every \pard is taken out of the spliced text.
constexpr std::string_view kParagraphReset =
    "\\par\\ql\\faroman\\fi0\\li0\\lin0\\ri0\\rin0\\sb0\\sa0\\sbauto0\\saauto0\\sl228\\slmult1";

// The model reads 8-bit text: characters beyond ASCII in a UTF-8 source become \u words.
std::string AsciiSource(std::string_view source) {
  std::string out;
  for (size_t pos = 0; pos < source.size();) {
    const size_t start = pos;
    const char32_t c = NextCodePoint(source, pos);
    if (c < 0x80) out.append(source.substr(start, pos - start));
    else AppendRtfChar(out, c, "?");
  }
  return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first "\pard" control word (not a longer word such as "\pardirnatural"); npos for none.
size_t FindPard(const std::string& text, size_t from = 0) {
  for (size_t at = text.find("\\pard", from); at != std::string::npos; at = text.find("\\pard", at + 1))
    if (at + 5 >= text.size() || !IsLetter(text[at + 5])) return at;
  return std::string::npos;
}

// Double line breaks become single ones, and after the first \pard every "\par", line end,
// "\pard" becomes the paragraph mark with the default paragraph properties.
std::string PrepareText(std::string text) {
  const size_t first = FindPard(text);
  if (first == std::string::npos) return text;
  ReplaceAll(text, "\r\n\r\n", "\r\n");
  const size_t cut = FindPard(text) + 5;
  std::string tail = text.substr(cut);
  for (std::string_view line_end : {"\r\n", "\n"}) {
    const std::string from = "\\par" + std::string(line_end) + "\\pard";
    for (size_t at = tail.find(from); at != std::string::npos; at = tail.find(from, at)) {
      const size_t end = at + from.size();
      if (end < tail.size() && IsLetter(tail[end])) {
        at = end;
        continue;
      }
      tail.replace(at, from.size(), kParagraphReset);
      at += kParagraphReset.size();
    }
  }
  return text.substr(0, cut) + tail;
}

// Every control word named `name` in `group` whose value is `from` takes `to`; a word changed
// once is not changed again by a later pair.
void Renumber(const std::vector<TGmlRtfNode*>& controls, int from, int to, std::set<TGmlRtfNode*>& changed) {
  for (TGmlRtfNode* node : controls) {
    TGmlRtfControl* control = AsControl(node);
    if (!control || !control->HasArg() || control->GetValue() != from || changed.count(node)) continue;
    control->SetValue(to);
    changed.insert(node);
  }
}

std::string Splice(std::string_view source, RtfFontTable& fonts, RtfColorTable& colors) {
  TGmlRtf doc(PrepareText(AsciiSource(source)));
  TGmlRtfNode* first_pard = doc.Root().Find("pard");
  if (!first_pard) throw ReportError("RTF text in a memo does not contain \\pard tags");
  TGmlRtfNode* holder = first_pard->Parent();
  const int place = first_pard->SelfSubIndex();
  // Read before any node leaves the tree: the tables refer to nodes of it.
  const int font_count = doc.FontsCount();
  const int color_count = doc.ColorsCount();
  std::vector<std::pair<int, int>> font_numbers;  // the text's own number, the export's
  for (int i = 0; i < font_count; ++i)
    font_numbers.emplace_back(doc.Font(i)->GetIndex(), fonts.Lookup(doc.Font(i)->GetName(), doc.Font(i)->GetCharset()));
  std::vector<int> color_numbers;
  for (int i = 0; i < color_count; ++i) {
    const TGmlRtfColor& c = *doc.Color(i);
    color_numbers.push_back(colors.LookupEntry(RtfColorEntry(c.R(), c.G(), c.B())));
  }

  for (TGmlRtfNode* pard : doc.Root().FindAll("pard")) pard->Remove();
  TGmlRtfGroup body(&doc);
  for (auto& node : holder->TakeFrom(place)) body.Add(std::move(node));
  // The cell ends the last paragraph itself: a paragraph mark at the end would add an empty one.
  while (body.NodesCount() > 0 && body.Node(body.NodesCount() - 1)->HeaderView() == "par")
    body.Node(body.NodesCount() - 1)->Remove();

  std::set<TGmlRtfNode*> changed;
  const std::vector<TGmlRtfNode*> font_words = body.FindAll("f");
  for (const auto& [own, number] : font_numbers) Renumber(font_words, own, number, changed);
  for (const char* word : {"cf", "cb", "cbpat", "chcbpat", "highlight"}) {
    const std::vector<TGmlRtfNode*> color_words = body.FindAll(word);
    for (size_t i = 0; i < color_numbers.size(); ++i)
      Renumber(color_words, static_cast<int>(i) + 1, color_numbers[i], changed);
  }
  std::string out;
  body.Serialize(out);
  return out;
}

}  // namespace

std::string RtfSpliceRichText(std::string_view source, RtfFontTable& fonts, RtfColorTable& colors) {
  try {
    return Splice(source, fonts, colors);
  } catch (const ReportError& e) {
    return "{" + RtfEscape(e.what()) + "}";
  }
}

}  // namespace rs::engine
