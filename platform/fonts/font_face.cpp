/*
 * Loads one face of a mapped font file into both FreeType, for names and metrics, and HarfBuzz,
 * for glyph look-ups and advances. Both read the same mapped bytes without copying. The
 * constructor maps the file, opens the FreeType face and fills the metrics under the library lock,
 * then builds an immutable HarfBuzz font in design units.
 */
#include "platform/fonts/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include "platform/fonts/font_error.h"
#include "platform/fonts/freetype_library.h"
#include "platform/mapped_file.h"

namespace rs {
namespace {

// OS/2 sFamilyClass high byte 1 to 7 are the serif classes (OpenType OS/2 table).
bool IsSerifClass(int family_class) {
  int high = (family_class >> 8) & 0xff;
  return high >= 1 && high <= 7;
}

bool HasSymbolCharMap(FT_Face face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
  }
  return false;
}

// Height of the outline of "H" above the baseline, for fonts whose OS/2 table has no cap height.
int MeasureCapHeight(FT_Face face) {
  FT_UInt glyph = FT_Get_Char_Index(face, 'H');
  // FT_LOAD_NO_SCALE keeps the bearing in design units, like every other metric, and a face
  // without "H" gives 0.
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
  return static_cast<int>(face->glyph->metrics.horiBearingY);
}

}  // namespace

FontFace::FontFace(std::shared_ptr<FreeTypeLibrary> library, const std::string& path, int index)
    : library_(std::move(library)), path_(path), index_(index) {
  file_ = MappedFile::Open(path);
  if (!file_) throw FontError("Cannot read font file " + path);
  const std::string_view data = file_->Bytes();
  {
    auto lock = library_->Lock();
    FT_Face face = nullptr;
    // FreeType reads the mapped bytes in place, so file_ must outlive ft_face_. Members are
    // destroyed after the destructor body frees the face, which keeps that order.
    if (FT_New_Memory_Face(library_->Handle(), reinterpret_cast<const FT_Byte*>(data.data()),
                           static_cast<FT_Long>(data.size()), index, &face) != 0) {
      throw FontError("FreeType cannot load face " + std::to_string(index) + " of " + path);
    }
    ft_face_ = face;
    ReadMetrics();
  }
  hb_blob_t* blob = hb_blob_create(data.data(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(index));
  // hb_face_create and hb_font_create take their own references, so the blob and face are released
  // at once and hb_font_ alone keeps them alive.
  hb_blob_destroy(blob);
  hb_font_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  hb_ot_font_set_funcs(hb_font_);
  // Setting the scale to units_per_em makes GlyphAdvance return design units.
  hb_font_set_scale(hb_font_, metrics_.units_per_em, metrics_.units_per_em);
  hb_font_make_immutable(hb_font_);
}

FontFace::~FontFace() {
  hb_font_destroy(hb_font_);
  auto lock = library_->Lock();
  FT_Done_Face(ft_face_);
}

std::string_view FontFace::FileData() const { return file_->Bytes(); }

bool FontFace::IsCollection() const { return FileData().starts_with("ttcf"); }

std::uint32_t FontFace::GlyphOf(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb_font_, c, &glyph) ? glyph : 0;
}

int FontFace::GlyphAdvance(std::uint32_t glyph) const {
  return hb_font_get_glyph_h_advance(hb_font_, glyph);
}

void FontFace::ReadMetrics() {
  FT_Face face = ft_face_;
  family_ = face->family_name ? face->family_name : "";
  style_ = face->style_name ? face->style_name : "";
  const char* ps = FT_Get_Postscript_Name(face);
  postscript_name_ = ps ? ps : "";

  FontMetrics& m = metrics_;
  // A zero units_per_EM falls back to 1000, so the default stroke thicknesses below never come out
  // 0.
  m.units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
  m.ascent = face->ascender;
  m.descent = face->descender;
  // face->height includes the gap, so the gap is what remains: height 1200, ascender 900 and
  // descender -250 give 50.
  m.line_gap = face->height - (face->ascender - face->descender);
  m.bbox_left = static_cast<int>(face->bbox.xMin);
  m.bbox_bottom = static_cast<int>(face->bbox.yMin);
  m.bbox_right = static_cast<int>(face->bbox.xMax);
  m.bbox_top = static_cast<int>(face->bbox.yMax);
  m.max_advance = face->max_advance_width;
  m.underline_position = face->underline_position;
  m.underline_thickness = face->underline_thickness;
  m.win_ascent = m.ascent;
  m.win_descent = -m.descent;

  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF) {
    // The Windows values replace the hhea ones set above only when they are not both zero.
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      m.win_ascent = os2->usWinAscent;
      m.win_descent = os2->usWinDescent;
    }
    m.weight = os2->usWeightClass;
    m.average_width = os2->xAvgCharWidth;
    // Cap and x heights exist only from OS/2 version 2 on, and older tables leave them 0 for the
    // measurement below.
    if (os2->version >= 2) {
      m.cap_height = os2->sCapHeight;
      m.x_height = os2->sxHeight;
    }
    m.strikeout_position = os2->yStrikeoutPosition;
    m.strikeout_thickness = os2->yStrikeoutSize;
    if (IsSerifClass(os2->sFamilyClass)) m.flags |= kFontSerif;
  } else if (face->style_flags & FT_STYLE_FLAG_BOLD) {
    m.weight = 700;
  }
  if (m.cap_height == 0) m.cap_height = MeasureCapHeight(face);
  // Missing strokes get defaults: at 1000 units, an underline 50 thick and a strike-out 50 thick
  // at 250 above the baseline.
  if (m.underline_thickness <= 0) m.underline_thickness = m.units_per_em / 20;
  if (m.strikeout_thickness <= 0) {
    m.strikeout_thickness = m.underline_thickness;
    m.strikeout_position = m.units_per_em / 4;
  }
  // With win ascent 900 and win descent 300 on 1000 units, internal leading is 200.
  m.internal_leading = m.win_ascent + m.win_descent - m.units_per_em;

  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
    // italicAngle is 16.16 fixed point, so -819200 becomes -12.5 degrees.
    m.italic_angle = static_cast<double>(post->italicAngle) / 65536.0;
  }
  if (FT_IS_FIXED_WIDTH(face)) m.flags |= kFontFixedPitch;
  m.flags |= HasSymbolCharMap(face) ? kFontSymbolic : kFontNonsymbolic;
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) m.flags |= kFontItalic;
}

}  // namespace rs
