/*
 * Maps a face to one with TrueType outlines. The answer is the face itself when it has them;
 * otherwise it is the first TrueType-format font that fontconfig's default configuration sorts
 * closest to the face's family, weight and slant; failing that, it is the face itself. Answers are
 * cached for the whole process by path and index under one mutex, which also serialises the
 * fontconfig lookup.
 */
#include "platform/fonts/truetype_face_finder.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/fonts/font_service.h"
#include "platform/fonts/truetype_file.h"

namespace rs {
namespace {

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Keyed by the face's file and index; faces live in the font service's cache as long as it does.
std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>>& Cache() {
  // Allocated with new and never deleted, so the map is never destroyed.
  static auto* cache = new std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>>;
  return *cache;
}

std::shared_ptr<const FontFace> FindStandIn(FontService& fonts, const FontFace& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.FamilyName().c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, face.IsBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, face.IsItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // A null config means fontconfig's current default one. FcFalse keeps every sorted font rather
  // than trimming by coverage.
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  std::shared_ptr<const FontFace> found;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // Only fonts that fontconfig reports as TrueType format are considered, and each one must
    // still pass the outline check below.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::string(reinterpret_cast<const char*>(format)) != "TrueType")
      continue;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // A file whose load throws std::exception is skipped, and the search goes on to the next font.
    try {
      auto candidate = fonts.Face(reinterpret_cast<const char*>(file), index);
      if (HasTrueTypeOutlines(*candidate)) found = std::move(candidate);
    } catch (const std::exception&) {
      // A file that does not load is passed over.
    }
  }
  if (set) FcFontSetDestroy(set);
  return found;
}

}  // namespace

bool HasTrueTypeOutlines(const FontFace& face) {
  try {
    return TrueTypeFile(face.FileData(), face.FaceIndex()).HasTrueTypeOutlines();
  } catch (const TrueTypeError&) {
    return false;
  }
}

std::shared_ptr<const FontFace> TrueTypeFaceFor(FontService& fonts, const std::shared_ptr<const FontFace>& face) {
  const std::pair<std::string, int> key{face->Path(), face->FaceIndex()};
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    // The lock is dropped after the lookup, so a face that already has TrueType outlines is
    // checked without holding it.
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  }
  std::shared_ptr<const FontFace> answer = face;
  if (!HasTrueTypeOutlines(*face)) {
    std::lock_guard<std::mutex> lock(CacheMutex());  // fontconfig's default configuration is shared
    if (auto stand_in = FindStandIn(fonts, *face)) answer = std::move(stand_in);
  }
  std::lock_guard<std::mutex> lock(CacheMutex());
  // emplace keeps an entry another thread stored meanwhile, so every caller gets the same answer
  // for a key.
  return Cache().emplace(key, answer).first->second;
}

}  // namespace rs
