/*
 * Converts an enhanced metafile to SVG markup by playing it onto an SvgCanvas and wrapping the
 * collected elements in an <svg> root. Both public forms run through Translate. The stand-alone
 * form passes a zero size, so the metafile's own frame in pixels sets the picture size, and it
 * embeds the styles it collected. The inline form takes the caller's size and leaves the styles in
 * the caller's registry. An exception while playing is recorded as the error, and the markup drawn
 * so far is still closed and returned.
 */
#include "exports/svg/emf_to_svg.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "exports/html5/css.h"
#include "exports/svg/svg_canvas.h"
#include "platform/canvas/emf_player.h"
#include "platform/text/number_text.h"

namespace rs::engine {
namespace {

// A picture side: at least one unit, finite, and never beyond what a page could hold.
double Side(double v) { return std::isfinite(v) ? std::clamp(v, 1.0, 1e6) : 1.0; }

// Width and height are written once and reused for the viewBox, so one user unit is one unit of
// the frame: 200 by 100 gives viewBox "0 0 200 100".
std::string RootElement(double width, double height, const SvgPictureOptions& options) {
  std::string w, h;
  AppendCompact(w, width, 3);
  AppendCompact(h, height, 3);
  std::string root = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                     "\" viewBox=\"0 0 " + w + " " + h + "\"";
  if (options.linear_barcode) root += " shape-rendering=\"crispEdges\"";
  if (options.overflow_visible) root += " style=\"overflow:visible\"";
  root += ">";
  if (options.formatted) root += "\r\n";
  return root;
}

SvgPicture Translate(std::string_view emf, FontService& fonts, TfrxCSS& css, double width, double height,
                     bool own_styles, const SvgPictureOptions& options) {
  SvgPicture picture;
  SvgCanvas canvas(fonts, css, {options.formatted, options.force_miter_join});
  try {
    const EmfPlayer player(emf);
    // A zero or negative size asks for the metafile's own frame.
    if (width <= 0 || height <= 0) {
      const RectF frame = player.FramePixels();
      width = frame.Width(), height = frame.Height();
    }
    width = Side(width), height = Side(height);
    player.Play(canvas, {0, 0, width, height});
  } catch (const std::exception& e) {
    picture.error = e.what();
  }
  // This is repeated after the try because the player's constructor or FramePixels may throw
  // before the first clamp, and the root element still needs a finite size of at least one.
  width = Side(width), height = Side(height);
  picture.markup = RootElement(width, height, options) + canvas.Markup();
  // CDATA keeps characters in the style text from being read as markup.
  if (own_styles) picture.markup += "<style type=\"text/css\"><![CDATA[" + css.Text(options.formatted) + "]]></style>";
  picture.markup += "</svg>";
  return picture;
}

}  // namespace

SvgPicture EmfToSvg(std::string_view emf, FontService& fonts, const SvgPictureOptions& options) {
  TfrxCSS css;
  return Translate(emf, fonts, css, 0, 0, true, options);
}

SvgPicture EmfToSvg(std::string_view emf, FontService& fonts, TfrxCSS& css, double width, double height,
                    const SvgPictureOptions& options) {
  return Translate(emf, fonts, css, Side(width), Side(height), false, options);
}

}  // namespace rs::engine
