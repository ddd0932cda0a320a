// Resolves font requests to installed font faces through fontconfig, and finds fallback faces
// for characters a face lacks.
//
// The service loads the system's fontconfig set-up plus the aliases the product ships
// (fonts.conf beside this file, compiled in): Windows family names such as Arial, Times New Roman,
// Courier New, Tahoma and the Traditional Chinese families resolve to the installed Liberation,
// DejaVu and WenQuanYi fonts.
//
// Thread safety: every member may be called from any thread; one mutex guards fontconfig and the
// caches. Faces are loaded once per (file, index) and shared.
#pragma once

#include <memory>
#include <string>

#include "platform/fonts/font_error.h"
#include "platform/fonts/font_face.h"
#include "platform/fonts/font_request.h"

namespace rs {

class FontService {
 public:
  struct Options {
    // A fontconfig file loaded after the shipped aliases (a site's own fonts.conf); empty for
    // none. A file that does not parse makes the constructor throw FontError.
    std::string extra_config_file;
  };

  explicit FontService(const Options& options);
  FontService() : FontService(Options{}) {}
  ~FontService();
  FontService(const FontService&) = delete;
  FontService& operator=(const FontService&) = delete;

  // The process-wide service with default options, created on first use.
  static FontService& Shared();

  // The best installed face for the request. Throws FontError only when no font is installed.
  ResolvedFont Resolve(const FontRequest& request);

  // A face that has character `c`, for text in the requested font: the requested face when it has
  // it, else the first font of fontconfig's fallback order for the request that covers `c`, else
  // the requested face (which then shows its missing-glyph box).
  ResolvedFont FallbackFor(const FontRequest& request, char32_t c);

  // The face of a known file, loaded once. Throws FontError when it cannot be loaded.
  std::shared_ptr<const FontFace> Face(const std::string& path, int index);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rs
