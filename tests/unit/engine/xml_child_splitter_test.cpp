/*
 * Tests a splitter that takes XML text in pieces and hands back each direct child of the root
 * element, exactly as written. SplitInPieces cuts the text into slices of a fixed size and feeds
 * them in order. The callback appends each child to the result as it arrives. Only after the last
 * Feed does it read the root's opening tag and whether the root was closed, so both reflect the
 * whole text.
 */
#include <gtest/gtest.h>

#include "engine/prepared/xml_child_splitter.h"

namespace rs::engine {
namespace {

struct Split {
  std::string root;
  std::vector<std::string> children;
  bool complete = false;
};

// The last slice may be shorter than piece, since substr stops at the end of the text; with piece
// equal to the text's size, everything goes in one Feed.
Split SplitInPieces(std::string_view xml, size_t piece) {
  Split out;
  XmlChildSplitter splitter([&](std::string_view child) { out.children.emplace_back(child); });
  for (size_t at = 0; at < xml.size(); at += piece) splitter.Feed(xml.substr(at, piece));
  out.root = splitter.RootTag();
  out.complete = splitter.Complete();
  return out;
}

// Every child comes out whole and exactly as written, however the text is cut into pieces: also
// where a cut falls inside "<!--", a quoted ">" or "/>", or a CDATA section holding tags.
TEST(XmlChildSplitterTest, ChildrenComeOutWholeWhereverThePiecesAreCut) {
  // Quoted attribute values hold ">", "/>" and both quote kinds, so a splitter that ended a tag at
  // the first ">" would cut this child short.
  const std::string page1 = R"(<TfrxReportPage Name="P1" Text="a > b, 'q' /> not the end"><M T='say "hi"'/></TfrxReportPage>)";
  const std::string page2 = "<TfrxReportPage><![CDATA[</TfrxReportPage><x>]]><!-- </TfrxReportPage> --><a><a/></a></TfrxReportPage>";
  const std::string outline = "<Outline/>";
  const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE PreparedReport>\n<!-- <Outline/> -->"
                          "<PreparedReport Version=\"1\" PageCount=\"2\">\n  " +
                          outline + "\n" + page1 + "<?pi <x> ?>" + page2 + "</PreparedReport>\n";
  // Sizes 1, 2, 3 and 7 put the cuts at different offsets inside every construct; the whole size
  // checks the single-piece case.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, xml.size()}) {
    SCOPED_TRACE(piece);
    const Split split = SplitInPieces(xml, piece);
    EXPECT_EQ(split.root, "<PreparedReport Version=\"1\" PageCount=\"2\">");
    EXPECT_EQ(split.children, (std::vector<std::string>{outline, page1, page2}));
    EXPECT_TRUE(split.complete);
  }
}

TEST(XmlChildSplitterTest, EmptyRootAndDocumentsCutShort) {
  const Split empty = SplitInPieces("<PreparedReport PageCount=\"0\"/>", 4);
  EXPECT_EQ(empty.root, "<PreparedReport PageCount=\"0\"/>");
  EXPECT_TRUE(empty.children.empty());
  EXPECT_TRUE(empty.complete);

  // Only children that were closed come out: the open <B> is never reported, and without the
  // root's end tag Complete stays false.
  const Split cut = SplitInPieces("<PreparedReport><A/><B>text", 3);
  EXPECT_EQ(cut.children, std::vector<std::string>{"<A/>"});
  EXPECT_FALSE(cut.complete);

  // With no element at all, RootTag stays empty.
  const Split nothing = SplitInPieces("no markup at all", 5);
  EXPECT_EQ(nothing.root, "");
  EXPECT_FALSE(nothing.complete);
}

}  // namespace
}  // namespace rs::engine
