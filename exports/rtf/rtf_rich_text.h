// Rich text spliced into a cell of the RTF export: the view's RTF source, parsed with the
// document model (engine/rtf/rtf_document.h), cut down to the body that a cell can hold, with its
// font and colour numbers renumbered to the export's tables.
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

class RtfColorTable;
class RtfFontTable;

// The cell body for the rich text `source` (UTF-8; characters beyond ASCII are read as "\uN?"),
// starting at its first \pard: a group that ends without a closing paragraph mark. Fonts and
// colours it uses are added to the tables. When the text cannot be spliced (no \pard, an invalid
// colour table) the body is "{" + the escaped reason + "}", so the export goes on.
std::string RtfSpliceRichText(std::string_view source, RtfFontTable& fonts, RtfColorTable& colors);

}  // namespace rs::engine
