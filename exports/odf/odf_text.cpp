/*
 * Writes a string as OpenDocument paragraph text, copying plain runs whole and turning spaces,
 * tabs and newlines into elements.
 */
#include "exports/odf/odf_text.h"

#include "platform/text/xml_writer.h"

namespace rs::engine {

void WriteOdfText(XmlWriter& xml, std::string_view text) {
  size_t plain = 0;  // start of the text not written yet
  // For "a  b\tc" this writes Text "a", <text:s text:c="2"/>, Text "b", <text:tab/>, Text "c".
  // Bytes from 0x80 up pass as plain text, so UTF-8 sequences stay whole.
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20) {
      if (c != ' ') {
        ++i;
        continue;
      }
    }
    if (i > plain) xml.Text(text.substr(plain, i - plain));
    if (c == ' ') {
      size_t end = i;
      while (end < text.size() && text[end] == ' ') ++end;
      xml.Start("text:s");
      if (end - i > 1) xml.Attr("text:c", end - i);
      xml.End();
      i = end;
    } else {
      if (c == '\t') xml.Start("text:tab").End();
      else if (c == '\n') xml.Start("text:line-break").End();
      ++i;  // other control characters are dropped
    }
    plain = i;
  }
  if (plain < text.size()) xml.Text(text.substr(plain));
}

}  // namespace rs::engine
