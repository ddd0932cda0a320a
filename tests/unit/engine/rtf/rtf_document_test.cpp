#include "engine/rtf/rtf_document.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/report_error.h"

namespace rs::engine {
namespace {

std::string Written(const TGmlRtf& doc) {
  std::string out;
  doc.Serialize(out);
  return out;
}

// The shape of a tree, one token per node: G(...) group, T"..." text, C name[=arg], N hex, S
// symbol, B"..." binary data.
std::string Shape(const TGmlRtfNode& node) {
  std::string out;
  for (int i = 0; i < node.NodesCount(); ++i) {
    const TGmlRtfNode& n = *node.Node(i);
    if (!out.empty()) out += ' ';
    switch (n.Kind()) {
      case TGmlRtfKind::kGroup: out += "G(" + Shape(n) + ")"; break;
      case TGmlRtfKind::kText: out += "T\"" + n.GetBody() + "\""; break;
      case TGmlRtfKind::kBinary: out += "B\"" + n.GetBody() + "\""; break;
      case TGmlRtfKind::kControl: {
        auto& c = static_cast<const TGmlRtfControl&>(n);
        out += "C" + c.GetHeader() + (c.HasArg() ? "=" + std::to_string(c.GetValue()) : "");
        break;
      }
      case TGmlRtfKind::kNumber: out += "N" + std::to_string(static_cast<const TGmlRtfNumber&>(n).Value()); break;
      case TGmlRtfKind::kSymbol: out += std::string("S") + static_cast<const TGmlRtfSymbol&>(n).Symbol(); break;
      case TGmlRtfKind::kRoot: out += "R"; break;
    }
  }
  return out;
}

TEST(RtfDocumentTest, ParsesEachKindOfNodeAndWritesItBack) {
  struct Case {
    std::string rtf, shape, written;
  } cases[] = {
      {"{\\b0 x}", "G(Cb=0 T\"x\")", "{\\b0 x}"},
      {"{\\b x}", "G(Cb T\"x\")", "{\\b x}"},
      {"{\\fs-20\\fs+12\\b-x}", "G(Cfs=-20 Cfs=12 Cb T\"x\")", "{\\fs-20\\fs12\\b x}"},
      // Hexadecimal characters in either case are written in lower case; "\'" without two hex
      // digits is a symbol.
      {"{caf\\'E9\\'e9\\'g1}", "G(T\"caf\" N233 N233 S' T\"g1\")", "{caf\\'e9\\'e9\\'g1}"},
      {"{a\\\\b\\{c\\}d\\~}", "G(T\"a\" S\\ T\"b\" S{ T\"c\" S} T\"d\" S~)", "{a\\\\b\\{c\\}d\\~}"},
      // CR and LF are not text in RTF: a run keeps them in its span but is written without them,
      // and line ends alone make no run.
      {"{one\r\ntwo}", "G(T\"one\r\ntwo\")", "{onetwo}"},
      {"{\\b\r\n{x}\r\n}", "G(Cb G(T\"x\"))", "{\\b\n{x}}"},
      // A group after the first place of its list starts a new line; \par and \pard do too.
      {"{\\rtf1{\\b x}\\par y}", "G(Crtf=1 G(Cb T\"x\") Cpar T\"y\")", "{\\rtf1\n{\\b x}\n\\par y}"},
      // \u with its fallback character.
      {"{\\uc1\\u8364?}", "G(Cuc=1 Cu=8364 T\"?\")", "{\\uc1\\u8364 ?}"},
      // An empty group is kept, and what follows it too.
      {"{a{}b}", "G(T\"a\" G() T\"b\")", "{a\n{}b}"},
      // 32 letters make a name; the rest of the letters is text. Ten digits make an argument,
      // read wide and held within 32 bits; the digits after them are text.
      {"{\\abcdefghijklmnopqrstuvwxyzabcdefgh}", "G(Cabcdefghijklmnopqrstuvwxyzabcdef T\"gh\")",
       "{\\abcdefghijklmnopqrstuvwxyzabcdef gh}"},
      {"{\\f99999999999}", "G(Cf=2147483647 T\"9\")", "{\\f2147483647 9}"},
      {"{\\f-99999999999}", "G(Cf=-2147483648 T\"9\")", "{\\f-2147483648 9}"},
      {"{\\f2147483648}", "G(Cf=2147483647)", "{\\f2147483647}"},
      // \binN: N bytes of data, braces and backslashes included, written back exactly.
      {"{\\bin5 {\\}\r\nx}", "G(Cbin=5 B\"{\\}\r\n\" T\"x\")", "{\\bin5 {\\}\r\nx}"},
      {"{\\bin0 x}", "G(Cbin=0 T\"x\")", "{\\bin0 x}"},
  };
  for (const Case& c : cases) {
    const TGmlRtf doc(c.rtf);
    EXPECT_EQ(Shape(doc.Root()), c.shape) << c.rtf;
    EXPECT_EQ(Written(doc), c.written) << c.rtf;
    EXPECT_FALSE(doc.ParseError()) << c.rtf << ": " << doc.ParseError()->message;
  }
}

// Malformed input ends the parse at the first byte where no node can be read; groups still open
// there end with what they hold, so the tree keeps what was read and writes back balanced.
TEST(RtfDocumentTest, MalformedInputStopsTheParseAndKeepsWhatWasRead) {
  struct Case {
    std::string rtf, shape;
    size_t offset;
    std::string reason;
  } cases[] = {
      {"{a}}b", "G(T\"a\")", 3, "closes no group"},
      {std::string("{a\0b}", 5), "G(T\"a\")", 2, "NUL"},
      {"{a\\", "G(T\"a\")", 2, "backslash at the end"},
      {"{\\rtf1{\\b bold", "G(Crtf=1 G(Cb T\"bold\"))", 14, "innermost opened at byte 6"},
      {"{\\bin9 abc}", "G(Cbin=4 B\"abc}\")", 11, "runs past the end"},
  };
  for (const Case& c : cases) {
    const TGmlRtf doc(c.rtf);
    EXPECT_EQ(Shape(doc.Root()), c.shape) << c.rtf;
    ASSERT_TRUE(doc.ParseError()) << c.rtf;
    EXPECT_EQ(doc.ParseError()->offset, c.offset) << c.rtf;
    EXPECT_NE(doc.ParseError()->message.find(c.reason), std::string::npos) << doc.ParseError()->message;
  }
}

TEST(RtfDocumentTest, GroupsNestAtMost256Deep) {
  auto nested = [](int depth) { return std::string(depth, '{') + "x" + std::string(depth, '}'); };
  const TGmlRtf deepest(nested(kMaxRtfDepth));
  EXPECT_FALSE(deepest.ParseError());
  EXPECT_EQ(Written(deepest).size(), nested(kMaxRtfDepth).size());

  // One level more stops at the group that would be too deep; the 256 around it are kept.
  const TGmlRtf too_deep(nested(kMaxRtfDepth + 1));
  ASSERT_TRUE(too_deep.ParseError());
  EXPECT_EQ(too_deep.ParseError()->offset, static_cast<size_t>(kMaxRtfDepth));
  EXPECT_EQ(Written(too_deep), std::string(kMaxRtfDepth, '{') + std::string(kMaxRtfDepth, '}'));

  // A million open braces cost no recursion.
  const TGmlRtf huge(std::string(1'000'000, '{'));
  ASSERT_TRUE(huge.ParseError());
  EXPECT_EQ(huge.ParseError()->offset, static_cast<size_t>(kMaxRtfDepth));
}

TEST(RtfDocumentTest, ReadsTheFontAndColourTables) {
  const TGmlRtf doc(
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f3\\fswiss{\\*\\panose 0}Courier New;}{\\f5 NoCharset;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}\\pard\\f0 Hi\\par}");
  ASSERT_EQ(doc.FontsCount(), 3);
  EXPECT_EQ(doc.Font(0)->GetIndex(), 0);
  EXPECT_EQ(doc.Font(0)->GetCharset(), 204);
  EXPECT_EQ(doc.Font(0)->GetName(), "Arial");
  EXPECT_EQ(doc.Font(1)->GetIndex(), 3);
  EXPECT_EQ(doc.Font(1)->GetName(), "Courier New");  // the sub-group's text is not the name
  EXPECT_EQ(doc.Font(2)->GetCharset(), 0);
  EXPECT_EQ(doc.Font(3), nullptr);
  EXPECT_EQ(doc.Font(-1), nullptr);
  // The automatic colour (the empty first entry) is no item: item i is colour number i + 1.
  ASSERT_EQ(doc.ColorsCount(), 2);
  EXPECT_EQ(doc.Color(0)->R(), 255);
  EXPECT_EQ(doc.Color(1)->Serialize(), "\\red1\\green2\\blue3");
  EXPECT_EQ(doc.Color(2), nullptr);

  // Font entries without braces give no fonts; no tables give none.
  EXPECT_EQ(TGmlRtf("{\\rtf1{\\fonttbl\\f0 Arial;}x}").FontsCount(), 0);
  EXPECT_EQ(TGmlRtf("{\\rtf1 x}").ColorsCount(), 0);
}

TEST(RtfDocumentTest, AColourTableWithARepeatedOrMissingComponentIsInvalid) {
  for (const char* rtf : {"{\\colortbl;\\red10\\red20\\green0\\blue0;}", "{\\colortbl;\\red1\\green2\\blue3;\\red4;}"}) {
    const TGmlRtf doc(rtf);
    try {
      doc.ColorsCount();
      ADD_FAILURE() << rtf;
    } catch (const ReportError& e) {
      EXPECT_STREQ(e.what(), "Invalid RTF color table");
    }
    EXPECT_THROW(doc.Color(0), ReportError) << "raised at every access";
  }
}

TEST(RtfDocumentTest, NodeOperations) {
  TGmlRtf doc("{\\rtf1{\\f0 a}{\\b b\\par}\\pard c}");
  TGmlRtfNode& top = *doc.Root().Node(0);
  ASSERT_EQ(top.NodesCount(), 5);
  EXPECT_EQ(top.Node(5), nullptr);
  EXPECT_EQ(top.Node(2)->SelfSubIndex(), 2);
  EXPECT_EQ(doc.Root().SelfSubIndex(), -1);

  // Find walks depth-first: the \par inside the second group comes before the \pard after it.
  EXPECT_EQ(top.Find("par")->Parent(), top.Node(2));
  EXPECT_EQ(top.Find("nothing"), nullptr);
  EXPECT_EQ(top.FindAll("b").size(), 1u);
  EXPECT_EQ(doc.Root().FindAll("").size(), 12u);  // every node, the root included
  EXPECT_EQ(doc.Root().FindAll("", 3).size(), 3u);

  EXPECT_EQ(top.Select(1, -1).size(), 4u);
  for (auto [first, last] : {std::pair{-1, 2}, std::pair{3, 2}, std::pair{0, 5}}) {
    try {
      top.Select(first, last);
      ADD_FAILURE() << first << "," << last;
    } catch (const ReportError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid range of subnodes [" + std::to_string(first) + ", " +
                                           std::to_string(last) + "]");
    }
  }
  std::string out;
  EXPECT_THROW(top.SerializeSubNodes(out, 2, 7), ReportError);

  // Changing and removing nodes shows in what is written.
  auto* f = AsControl(top.Find("f"));
  f->SetValue(7);
  top.Find("b")->SetHeader("i");
  top.Find("pard")->Remove();
  out.clear();
  top.Serialize(out);
  EXPECT_EQ(out, "{\\rtf1\n{\\f7 a}\n{\\i b\n\\par}c}");

  top.Find("i")->SetHeader("b");
  try {
    AsControl(top.Find("b"))->GetValue();
    ADD_FAILURE();
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "RTF control word doesn't have a value");
  }
}

TEST(RtfDocumentTest, TextAccessAndTooShortTexts) {
  const TGmlRtf doc("{ab}");
  EXPECT_EQ(doc.Char(1), 'a');
  EXPECT_EQ(doc.Copy(2, 10), "b}");
  EXPECT_EQ(doc.Copy(9, 1), "");
  try {
    doc.Char(4);
    ADD_FAILURE();
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "The specified index 4 is out of bounds [0, 3]");
  }
  try {
    TGmlRtf("{");
    ADD_FAILURE();
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "Range for parsing [0, 1) is out of bounds [0, 1)");
  }
}

// What is written reads back into a tree that writes the same text (the line ends the writer
// puts before groups and paragraph marks are no text).
TEST(RtfDocumentTest, WrittenTextParsesToTheSameTree) {
  const char* samples[] = {
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\r\n\\pard\\plain\\f0\\fs20 Hello\\par\r\n"
      "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\'e9\\u8364?\\~\\-{\\pict\\bin3 }}}x\\par}",
      "{\\b\\i2 a\\\\\\{b\\}}",
  };
  for (const char* rtf : samples) {
    const TGmlRtf first(rtf);
    const TGmlRtf second(Written(first));
    EXPECT_EQ(Written(second), Written(first)) << rtf;
    EXPECT_FALSE(second.ParseError());
  }
}

}  // namespace
}  // namespace rs::engine
