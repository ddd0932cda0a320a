// Word wrapping of memo text into the lines it renders. The band engine measures stretched memos
// with it and the text filters call it for the same lines, so both agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/layout/text_measurer.h"
#include "engine/model/appearance.h"

namespace rs::engine {

class TfrxCustomMemoView;

// Splits at "\n" (a preceding "\r" is dropped), then wraps each paragraph greedily at blanks to
// fit max_width. A word longer than a line is cut between characters; wide (CJK) characters may
// break anywhere. With word_wrap false only the paragraph breaks count.
std::vector<std::string> WrapText(std::string_view text, double max_width, const TfrxFont& font,
                                  const TextMeasurer& measurer, bool word_wrap = true);

// The lines a memo renders with its current text, width, gaps and character spacing; with
// AllowHTMLTags the lines of the text the tags stand for (html_tags.h).
std::vector<std::string> WrapMemo(const TfrxCustomMemoView& memo, const TextMeasurer& measurer);
// The same for a box `box_width` wide (a memo turned by 90 or 270 degrees lays its lines out
// along its height).
std::vector<std::string> WrapMemoToWidth(const TfrxCustomMemoView& memo, double box_width, const TextMeasurer& measurer);

// Height the memo needs for its wrapped text, gaps included.
double MemoTextHeight(const TfrxCustomMemoView& memo, const TextMeasurer& measurer);

}  // namespace rs::engine
