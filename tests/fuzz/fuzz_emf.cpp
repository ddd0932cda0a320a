// libFuzzer target: the EMF player must reject or play any bytes without crashing. It plays onto
// a metafile canvas, which runs every canvas call through the font layer and the record writer
// without Cairo, whose process-wide caches look like leaks to the fuzzer's leak check; the unit
// tests replay the corpus onto the raster canvas.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/canvas/emf_player.h"
#include "platform/canvas/emf_canvas.h"
#include "platform/fonts/font_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    rs::EmfPlayer player(bytes);
    rs::EmfCanvas canvas(rs::FontService::Shared(), 64, 64);
    player.Play(canvas, {0, 0, 64, 64});
    canvas.Finish();
  } catch (const rs::MetafileError&) {
  }
  return 0;
}
