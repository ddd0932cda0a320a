/*
 * Itemizes a decoded line into runs of equal bidi level, script and resolved font, then orders
 * those runs for display. FriBidi runs only when the paragraph is right to left or the text holds
 * a right-to-left or directional-control character. Scripts carries each real script over the
 * neutral characters after it. ItemizeText chooses a face per character, lets marks and controls
 * keep the previous face, and extends the last run while level, script and font all match.
 * VisualOrder reverses runs by rule L2.
 */
#include "platform/fonts/text_runs.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "platform/fonts/font_service.h"

namespace rs {
namespace {

// Characters that can make any part of a line run right to left: the right-to-left scripts and the
// explicit directional formatting characters. A line without them is all level 0 in a
// left-to-right or automatic paragraph, which saves running the bidirectional algorithm.
bool NeedsBidi(const std::vector<char32_t>& chars) {
  for (char32_t c : chars) {
    if (c < 0x0590) continue;
    if ((c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
        (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return true;
  }
  return false;
}

std::vector<std::uint8_t> BidiLevels(const std::vector<char32_t>& chars, TextDirection direction) {
  // These defaults stand when FriBidi is skipped or fails: every level is 1 for right to left, and
  // 0 otherwise.
  std::vector<std::uint8_t> levels(chars.size(), direction == TextDirection::kRightToLeft ? 1 : 0);
  if (chars.empty() || (direction != TextDirection::kRightToLeft && !NeedsBidi(chars))) return levels;
  auto length = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiChar> text(chars.begin(), chars.end());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> bidi(chars.size());
  fribidi_get_bidi_types(text.data(), length, types.data());
  fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
  // Automatic direction passes FRIBIDI_PAR_ON, so FriBidi takes the paragraph direction from the
  // text itself.
  FriBidiParType base = direction == TextDirection::kAuto          ? FRIBIDI_PAR_ON
                        : direction == TextDirection::kRightToLeft ? FRIBIDI_PAR_RTL
                                                                   : FRIBIDI_PAR_LTR;
  // A zero return means failure, and the default levels are kept.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, bidi.data()) == 0) {
    return levels;
  }
  // For example, "ab אב" in a left-to-right paragraph gets the levels 0,0,0,1,1.
  std::copy(bidi.begin(), bidi.end(), levels.begin());
  return levels;
}

// Characters that never choose a face themselves: they join the face of the character before.
bool FollowsPrevious(char32_t c) {
  if (c < 0x20 || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) return true;
  auto category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
}

// Script of each character; common and inherited characters (spaces, digits, punctuation) take
// the script of the text around them so they do not split runs.
std::vector<hb_script_t> Scripts(const std::vector<char32_t>& chars) {
  std::vector<hb_script_t> scripts(chars.size(), HB_SCRIPT_COMMON);
  hb_script_t last = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), chars[i]);
    // Common, inherited and unknown characters copy the last real script seen, so in "abc 12" the
    // space and the digits become Latin.
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) last = s;
    scripts[i] = last;
  }
  // Leading common characters take the first real script.
  auto first_real = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t s) { return s != HB_SCRIPT_COMMON; });
  if (first_real != scripts.end()) std::fill(scripts.begin(), first_real, *first_real);
  return scripts;
}

bool SameFont(const ResolvedFont& a, const ResolvedFont& b) {
  // Faces compare by pointer, and the font service hands out one shared face per file and index.
  return a.face == b.face && a.synthetic_bold == b.synthetic_bold && a.synthetic_italic == b.synthetic_italic;
}

}  // namespace

std::vector<TextRun> ItemizeText(FontService& fonts, const FontRequest& request, const DecodedText& text,
                                 TextDirection direction) {
  std::vector<TextRun> runs;
  const auto& chars = text.chars;
  if (chars.empty()) return runs;
  std::vector<std::uint8_t> levels = BidiLevels(chars, direction);
  std::vector<hb_script_t> scripts = Scripts(chars);
  ResolvedFont primary = fonts.Resolve(request);
  ResolvedFont current = primary;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // The first character always chooses a face, so a line that opens with a mark still gets one.
    // Later marks and controls keep the face of the character before them.
    if (i == 0 || !FollowsPrevious(chars[i])) {
      // Testing the primary face first avoids FallbackFor, which resolves again under the
      // service's mutex.
      current = primary.face->HasChar(chars[i]) ? primary : fonts.FallbackFor(request, chars[i]);
    }
    // A change in any of level, script or font starts a new run at i.
    bool extend = !runs.empty() && runs.back().bidi_level == levels[i] &&
                  runs.back().script == static_cast<std::uint32_t>(scripts[i]) && SameFont(runs.back().font, current);
    if (extend) {
      ++runs.back().char_count;
    } else {
      runs.push_back(TextRun{i, 1, levels[i], static_cast<std::uint32_t>(scripts[i]), current});
    }
  }
  return runs;
}

std::vector<std::size_t> VisualOrder(const std::vector<TextRun>& runs) {
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) order[i] = i;
  if (runs.empty()) return order;
  std::uint8_t highest = 0, lowest_odd = 255;
  for (const TextRun& run : runs) {
    highest = std::max(highest, run.bidi_level);
    if (run.bidi_level % 2) lowest_odd = std::min(lowest_odd, run.bidi_level);
  }
  // With levels [0,1,1,0], the highest level is 1 and the lowest odd level is 1, so one pass
  // reverses runs 1 and 2, giving [0,2,1,3]. When there is no odd level, lowest_odd stays 255 and
  // the order stays logical.
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    // Each pass finds every maximal stretch at or above the level and reverses it in place.
    for (std::size_t i = 0; i < order.size();) {
      if (runs[order[i]].bidi_level < level) { ++i; continue; }
      std::size_t end = i;
      while (end < order.size() && runs[order[end]].bidi_level >= level) ++end;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
  return order;
}

}  // namespace rs
