// The plain text of an RTF document, for drawing rich text views without a rich-text layout:
// control words and groups that carry no text (font and colour tables, style sheets, document
// info, pictures, "\*" destinations) are dropped, \par and \line end lines, \tab becomes a tab,
// \'hh bytes are read in Windows-1252 and \uN characters are kept (skipping their \ucN fallback).
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

// UTF-8 text; text that is not RTF (no leading "{\rtf") comes back unchanged.
std::string RtfToPlainText(std::string_view rtf);

}  // namespace rs::engine
