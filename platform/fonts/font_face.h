// One face of an installed font file, loaded from the file's bytes with FreeType and HarfBuzz.
//
// Thread safety: after construction every const member is safe to call from any thread. The
// FreeType face is touched only by the constructor and by cairo-ft, under CairoTextLock
// (platform/canvas/cairo_font_cache.h).
// Ownership: faces are shared (std::shared_ptr) between the font service's cache, shaped text and
// canvases; a face keeps its file (mapped read-only, see mapped_file.h) and its FreeType library
// alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fonts/font_metrics.h"

struct FT_FaceRec_;
struct hb_font_t;

namespace rs {

class FreeTypeLibrary;
class MappedFile;

class FontFace {
 public:
  // Loads face `index` of the file at `path`. Throws FontError when the file cannot be read or
  // FreeType rejects it.
  FontFace(std::shared_ptr<FreeTypeLibrary> library, const std::string& path, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& Path() const { return path_; }
  int FaceIndex() const { return index_; }
  // The whole font file: a single font, or the whole TrueType collection ("ttcf") of which this
  // face is number FaceIndex().
  std::string_view FileData() const;
  bool IsCollection() const;

  const std::string& FamilyName() const { return family_; }
  const std::string& StyleName() const { return style_; }
  const std::string& PostScriptName() const { return postscript_name_; }
  const FontMetrics& Metrics() const { return metrics_; }
  bool IsBold() const { return metrics_.weight >= 600; }
  bool IsItalic() const { return (metrics_.flags & kFontItalic) != 0; }

  // Glyph id of a character in the face's character map, 0 when the face lacks it.
  std::uint32_t GlyphOf(char32_t c) const;
  bool HasChar(char32_t c) const { return GlyphOf(c) != 0; }
  // Advance of a glyph in design units.
  int GlyphAdvance(std::uint32_t glyph) const;

  // Native handles for the shaper (thread-safe to shape with) and for cairo-ft.
  hb_font_t* HarfBuzzFont() const { return hb_font_; }
  FT_FaceRec_* FreeTypeFace() const { return ft_face_; }

 private:
  void ReadMetrics();

  std::shared_ptr<FreeTypeLibrary> library_;
  std::string path_;
  int index_;
  std::shared_ptr<const MappedFile> file_;
  FT_FaceRec_* ft_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  std::string family_, style_, postscript_name_;
  FontMetrics metrics_;
};

// What resolving a request gives: the face, and the styles that have to be simulated because
// the installed family has no such face (a Chinese font asked for in bold, say).
struct ResolvedFont {
  std::shared_ptr<const FontFace> face;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

}  // namespace rs
