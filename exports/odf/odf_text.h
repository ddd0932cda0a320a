// Text inside OpenDocument paragraphs. XML readers collapse white space, so OpenDocument spells
// it out: a run of n spaces is <text:s text:c="n"/> (<text:s/> for one), a tab <text:tab/>, a
// line break inside a paragraph <text:line-break/>. Other control characters have no place in
// a paragraph and are left out.
#pragma once

#include <string_view>

namespace rs {
class XmlWriter;
}

namespace rs::engine {

void WriteOdfText(XmlWriter& xml, std::string_view text);

}  // namespace rs::engine
