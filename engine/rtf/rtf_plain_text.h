// The plain text of an RTF document, for drawing rich text views without a rich-text layout. It
// is read from the document tree (rtf_document.h): groups that carry no text (font and colour
// tables, style sheets, document info, pictures, "\*" destinations) are dropped, \par, \line and
// \row end lines, \tab and \cell become tabs, \'hh bytes are read in the document's ANSI code
// page (\ansicpg, 1252 by default), runs of plain text as UTF-8 when they are UTF-8 and in that
// code page otherwise, and \uN characters are kept (skipping their \ucN fallback).
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

// UTF-8 text; text that is not RTF (no leading "{\rtf") comes back unchanged. Malformed RTF gives
// the text read up to where the parse stopped.
std::string RtfToPlainText(std::string_view rtf);

}  // namespace rs::engine
