/*
 * Creates the FreeType library handle, throwing FontError when that fails, and releases it on
 * destruction.
 */
#include "platform/fonts/freetype_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/fonts/font_error.h"

namespace rs {

FreeTypeLibrary::FreeTypeLibrary() {
  if (FT_Init_FreeType(&library_) != 0) throw FontError("FreeType cannot be initialised");
}

FreeTypeLibrary::~FreeTypeLibrary() { FT_Done_FreeType(library_); }

}  // namespace rs
