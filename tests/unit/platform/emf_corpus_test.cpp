// Replays the seed corpus of the EMF fuzz target, so `make test` catches a regression on any
// input the fuzzer once found interesting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/canvas/emf_player.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/file_system.h"
#include "platform/fonts/font_service.h"

namespace rs {
namespace {

TEST(EmfCorpusTest, EveryCorpusFilePlaysOrFailsCleanly) {
  const char* source = std::getenv("RS_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "RS_SOURCE_DIR is not set";
  std::string folder = std::string(source) + "/tests/fuzz/corpus/emf";
  int files = 0;
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (!entry.is_regular) continue;
    SCOPED_TRACE(entry.name);
    auto bytes = ReadWholeFile(folder + "/" + entry.name);
    ASSERT_TRUE(bytes);
    try {
      EmfPlayer player(*bytes);
      RasterCanvas canvas(FontService::Shared(), 64, 64);
      player.Play(canvas, {0, 0, 64, 64});
    } catch (const MetafileError&) {
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace rs
