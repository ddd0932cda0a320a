/*
 * Draws a glyph's outline into a canvas path by handing HarfBuzz a set of drawing callbacks that
 * forward each segment to the path through a Target. Target scales font units by em over units per
 * em and flips y, because outlines grow upwards and the canvas grows downwards. Quadratic segments
 * are raised to cubic ones, since the path is given only CurveTo.
 */
#include "platform/fonts/glyph_outline.h"

#include <hb.h>


#include "platform/fonts/font_face.h"

namespace rs {
namespace {

// What the drawing callbacks need: the path and the map from font units to canvas units.
struct Target {
  Path& path;
  double scale;
  PointF origin;
  // For example, with em 12, units per em 2048 and origin y 100, a font y of 1024 maps to 100 - 6
  // = 94.
  PointF Map(float x, float y) const { return {origin.x + x * scale, origin.y - y * scale}; }
};

void MoveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* t = static_cast<Target*>(data);
  t->path.MoveTo(t->Map(x, y));
}

void LineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* t = static_cast<Target*>(data);
  t->path.LineTo(t->Map(x, y));
}

// A quadratic curve as the cubic curve that draws it.
void QuadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float cx, float cy, float x, float y, void*) {
  auto* t = static_cast<Target*>(data);
  const float x0 = st->current_x, y0 = st->current_y;
  // By degree elevation, each cubic control point lies two thirds of the way from an end point to
  // the quadratic control point. With x0 0, cx 3 and x 6, they fall at 2 and 4.
  t->path.CurveTo(t->Map(x0 + 2.f / 3 * (cx - x0), y0 + 2.f / 3 * (cy - y0)),
                  t->Map(x + 2.f / 3 * (cx - x), y + 2.f / 3 * (cy - y)), t->Map(x, y));
}

void CubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*) {
  auto* t = static_cast<Target*>(data);
  t->path.CurveTo(t->Map(c1x, c1y), t->Map(c2x, c2y), t->Map(x, y));
}

void Close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { static_cast<Target*>(data)->path.Close(); }

hb_draw_funcs_t* DrawFuncs() {
  // Built once on first use and made immutable, so every thread shares one set of callbacks.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, MoveTo, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, LineTo, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, QuadraticTo, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, CubicTo, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, Close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

void AppendGlyphOutline(Path& path, const FontFace& face, std::uint32_t glyph, double em, PointF origin) {
  const int upem = face.Metrics().units_per_em;
  // Guards the division below: a face reporting no units per em adds nothing to the path.
  if (upem <= 0) return;
  Target target{path, em / upem, origin};
  hb_font_get_glyph_shape(face.HarfBuzzFont(), glyph, DrawFuncs(), &target);
}

}  // namespace rs
