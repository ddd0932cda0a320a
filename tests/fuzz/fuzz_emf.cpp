// libFuzzer target: the EMF player must reject or play any bytes without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/canvas/emf_player.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    rs::EmfPlayer player(bytes);
    rs::RasterCanvas canvas(rs::FontService::Shared(), 64, 64);
    player.Play(canvas, {0, 0, 64, 64});
  } catch (const rs::MetafileError&) {
  }
  return 0;
}
