// Splits a line of text into runs that can each be shaped with one face in one direction and
// one script: bidirectional embedding levels from FriBidi (Unicode Bidirectional Algorithm),
// the face from the requested font or, character by character, its fallback, and the Unicode
// script. Thread safety: a pure function of its inputs plus the (thread-safe) font service.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fonts/font_face.h"
#include "platform/fonts/font_request.h"
#include "platform/fonts/utf8.h"

namespace rs {

class FontService;

enum class TextDirection { kAuto, kLeftToRight, kRightToLeft };

struct TextRun {
  std::size_t first_char = 0;  // index into DecodedText::chars
  std::size_t char_count = 0;
  std::uint8_t bidi_level = 0;  // odd: right to left
  std::uint32_t script = 0;     // hb_script_t
  ResolvedFont font;
};

// Runs in logical order. Control characters and combining marks stay in the run of the character
// before them.
std::vector<TextRun> ItemizeText(FontService& fonts, const FontRequest& request, const DecodedText& text,
                                 TextDirection direction);

// Indices of runs in visual (left-to-right display) order, by rule L2 of the bidirectional
// algorithm: from the highest level down to the lowest odd level, reverse every sequence of runs
// at that level or above.
std::vector<std::size_t> VisualOrder(const std::vector<TextRun>& runs);

}  // namespace rs
