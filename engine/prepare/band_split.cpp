#include "engine/prepare/band_split.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/layout/word_wrap.h"
#include "engine/model/memo_view.h"

namespace rs::engine {
namespace {

constexpr double kEpsilon = 1e-6;

std::string JoinLines(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) {
    if (i > from) text += '\n';
    text += lines[i];
  }
  return text;
}

// Only plain, unturned memos can be cut between lines: the lines of HTML text are the text the
// tags stand for, and a turned memo lays its lines out across its height.
TfrxCustomMemoView* SplittableMemo(TfrxComponent& view) {
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(&view);
  if (!memo || memo->AllowHTMLTags || memo->Rotation % 360 != 0) return nullptr;
  return memo;
}

struct Cut {
  std::unique_ptr<TfrxComponent> above, below;
};

// A memo across the cut at `cut` (band coordinates): the lines that fit above, the rest below.
// `wrapped` holds the lines of memos that are themselves the rest of an earlier cut; the rest of
// this cut goes there too.
Cut CutMemo(std::unique_ptr<TfrxComponent> view, TfrxCustomMemoView& memo, double cut, const TextMeasurer& measurer,
            std::unordered_map<const TfrxComponent*, std::vector<std::string>>& wrapped) {
  std::vector<std::string> lines;
  if (auto known = wrapped.find(view.get()); known != wrapped.end()) {
    lines = std::move(known->second);
    wrapped.erase(known);
  } else {
    lines = WrapMemo(memo, measurer);
  }
  const double line = measurer.LineHeight(memo.Font) + memo.LineSpacing;
  const double room = cut - memo.Top - 2 * memo.GapY;
  const size_t fit = line > 0 && room > 0 ? static_cast<size_t>(std::floor(room / line + kEpsilon)) : 0;
  if (fit == 0) {
    wrapped[view.get()] = std::move(lines);
    return {nullptr, std::move(view)};
  }
  const double bottom = memo.Top + memo.Height;
  std::unique_ptr<TfrxComponent> rest;
  if (fit < lines.size()) {
    rest = memo.Clone();
    auto& rest_memo = static_cast<TfrxCustomMemoView&>(*rest);
    rest_memo.Text = JoinLines(lines, fit, lines.size());
    rest_memo.Top = cut;
    rest_memo.Height = std::max(bottom - cut, static_cast<double>(lines.size() - fit) * line + 2 * memo.GapY);
    memo.Text = JoinLines(lines, 0, fit);
    wrapped[rest.get()].assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(fit)),
                               std::make_move_iterator(lines.end()));
  }
  memo.Height = cut - memo.Top;
  return {std::move(view), std::move(rest)};
}

}  // namespace

std::optional<PrintedBand> SplitBand(PrintedBand& band, double room, const TextMeasurer& measurer) {
  if (room <= kEpsilon) return std::nullopt;
  // Decide first, so that a band of which nothing would print above the cut stays untouched.
  bool any_above = false;
  for (const auto& view : band.views) {
    if (view->Top >= room - kEpsilon) continue;
    auto* memo = SplittableMemo(*view);
    const bool whole = view->Top + view->Height <= room + kEpsilon;
    const double first_line = memo ? memo->Top + 2 * memo->GapY + measurer.LineHeight(memo->Font) + memo->LineSpacing : 0;
    if (whole || (memo && first_line <= room + kEpsilon)) any_above = true;
  }
  if (!any_above) return std::nullopt;

  PrintedBand first;
  first.band.reset(static_cast<TfrxBand*>(band.band->Clone().release()));
  first.band->Height = room;
  first.outline_text = std::move(band.outline_text);
  band.outline_text.reset();
  std::vector<std::unique_ptr<TfrxComponent>> rest;
  double rest_bottom = band.Height() - room;
  for (auto& view : band.views) {
    std::unique_ptr<TfrxComponent> below;
    if (view->Top + view->Height <= room + kEpsilon) {
      first.views.push_back(std::move(view));
    } else if (view->Top >= room - kEpsilon) {
      below = std::move(view);
    } else if (TfrxCustomMemoView* memo = SplittableMemo(*view)) {
      Cut cut = CutMemo(std::move(view), *memo, room, measurer, band.wrapped_lines);
      if (cut.above) first.views.push_back(std::move(cut.above));
      below = std::move(cut.below);
    } else {
      below = std::move(view);
    }
    if (!below) continue;
    below->Top = std::max(below->Top - room, 0.0);
    rest_bottom = std::max(rest_bottom, below->Top + below->Height);
    rest.push_back(std::move(below));
  }
  band.views = std::move(rest);
  band.band->Height = rest_bottom;
  return first;
}

}  // namespace rs::engine
