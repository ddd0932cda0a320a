// Text drawn on raster canvases from eight threads at once, each thread on canvases of its own,
// all in the same few fonts and sizes: the font faces and the rasteriser's font objects behind
// them are shared by every thread. Every picture must be the one drawn alone.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"

namespace rs {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 400;

struct Line {
  Font font;
  const char* text;
};

std::vector<Line> Lines() {
  std::vector<Line> lines;
  for (const char* family : {"Arial", "Times New Roman", "Courier New"}) {
    for (double height : {11.0, 13.333, 16.0}) {
      Font font;
      font.family = family;
      font.height = height;
      lines.push_back({font, "Invoice 1024, total 1,234.50"});
      font.bold = true;
      font.italic = true;
      lines.push_back({font, "台北美食貿易有限公司 Beverages"});
    }
  }
  return lines;
}

std::vector<std::uint32_t> Draw(const Line& line) {
  RasterCanvas canvas(FontService::Shared(), 240, 24);
  canvas.SetFont(line.font);
  canvas.DrawText({2, 2}, line.text);
  return canvas.ToImage().pixels;
}

TEST(ConcurrentTextTest, EightThreadsDrawTheSamePixelsAsOneThread) {
  const std::vector<Line> lines = Lines();
  std::vector<std::vector<std::uint32_t>> alone;
  for (const Line& line : lines) alone.push_back(Draw(line));

  std::atomic<bool> start{false};
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!start.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        const size_t i = static_cast<size_t>(round + t) % lines.size();
        if (Draw(lines[i]) != alone[i]) ++differing;
      }
    });
  }
  start.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

}  // namespace
}  // namespace rs
