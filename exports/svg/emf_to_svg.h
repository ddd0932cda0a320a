// The SVG translator: an enhanced metafile (a view's vector picture, or a metafile picture of a
// report) played by the shared metafile player (platform/canvas/emf_player.h) onto an SvgCanvas.
// The metafile's bytes are untrusted: the player checks every size, count, offset, handle and
// bitmap, exactly as for every other canvas it plays onto.
//
// Stand-alone, the result is a whole SVG document with its own style sheet; embedded in an HTML
// page, the styles go to the page's CSS registry and the element is the page's inline SVG.
// The picture frame fills width × height user units, with the viewBox of the same size.
// Thread safety: one call per thread; the id source is shared and safe.
#pragma once

#include <string>
#include <string_view>

namespace rs {
class FontService;
}

namespace rs::engine {

class TfrxCSS;

struct SvgPictureOptions {
  bool formatted = false;         // CR LF after every element
  bool force_miter_join = false;  // every stroke joins with miter
  bool linear_barcode = false;    // crisp edges: bars meet without grey seams
  bool overflow_visible = false;  // drawing beyond the frame shows (text that is not clipped)
};

struct SvgPicture {
  std::string markup;  // "<svg ...>...</svg>"; what was drawn before an error is kept
  std::string error;   // why the metafile could not be played to its end; empty when it was
};

// A stand-alone SVG document of the metafile, its frame at its own size in pixels.
SvgPicture EmfToSvg(std::string_view emf, FontService& fonts, const SvgPictureOptions& options = {});

// An inline <svg> element of width × height for an HTML page whose style sheet is `css`.
SvgPicture EmfToSvg(std::string_view emf, FontService& fonts, TfrxCSS& css, double width, double height,
                    const SvgPictureOptions& options = {});

}  // namespace rs::engine
