/*
 * Buffers input in pending_ and walks it with the state machine in Scan, which follows tags,
 * quotes, comments, CDATA and instructions. EndOfTag counts depth and hands each finished child of
 * the root to sink_ as a view into pending_. Feed then drops what no later step needs and shifts
 * the saved offsets, so the buffer holds little more than the child being read.
 */
#include "engine/prepared/xml_child_splitter.h"

#include <algorithm>

namespace rs::engine {

void XmlChildSplitter::Feed(std::string_view piece) {
  if (done_) return;
  pending_.append(piece);
  Scan();
  // Keep only what is still to be handed out or classified.
  size_t keep = scan_;
  // Inside a child, everything from its start is kept for the sink; between children, only an
  // unfinished tag or comment is kept, since a child's start and the root tag are both taken from
  // tag_at_.
  if (depth_ >= 2) keep = child_at_;
  else if (mode_ != Mode::kText) keep = tag_at_;
  if (done_) keep = pending_.size();
  // For example, `<R><P>x` leaves depth 2, child_at_ 3 and scan_ 7: the first 3 bytes go, scan_
  // becomes 4, and tag_at_ and child_at_ become 0.
  pending_.erase(0, keep);
  scan_ -= std::min(scan_, keep);
  tag_at_ -= std::min(tag_at_, keep);
  child_at_ -= std::min(child_at_, keep);
}

// Moves scan_ past `end`; false (scan_ left where `end` may still begin) when it has not come yet.
bool XmlChildSplitter::SkipTo(std::string_view end) {
  const size_t at = pending_.find(end, scan_);
  if (at == std::string::npos) {
    // The last end.size()-1 bytes are searched again next time in case the end is split across
    // pieces: for "-->" in 10 bytes, scan_ becomes 8 unless it is already further.
    scan_ = std::max(scan_, pending_.size() >= end.size() ? pending_.size() - end.size() + 1 : size_t{0});
    return false;
  }
  scan_ = at + end.size();
  mode_ = Mode::kText;
  return true;
}

void XmlChildSplitter::Scan() {
  while (scan_ < pending_.size() && !done_) {
    const char c = pending_[scan_];
    switch (mode_) {
      case Mode::kText: {
        const size_t lt = pending_.find('<', scan_);
        if (lt == std::string::npos) {
          scan_ = pending_.size();
          return;
        }
        tag_at_ = lt;
        mode_ = Mode::kTagStart;
        scan_ = lt + 1;
        break;
      }
      case Mode::kTagStart: {
        const std::string_view rest = std::string_view(pending_).substr(tag_at_);
        bool waiting = false;
        for (auto [start, mode] : {std::pair{std::string_view("<!--"), Mode::kComment},
                                   std::pair{std::string_view("<![CDATA["), Mode::kCData}}) {
          if (rest.substr(0, start.size()) == start) {
            mode_ = mode;
            scan_ = tag_at_ + start.size();
          } else if (rest.size() < start.size() && start.substr(0, rest.size()) == rest) {
            waiting = true;
          }
        }
        if (mode_ != Mode::kTagStart) break;
        if (waiting) return;
        if (c == '?') {
          mode_ = Mode::kInstruction;
        } else if (c == '!') {
          mode_ = Mode::kDeclaration;
        } else {
          mode_ = Mode::kTag;
          closing_ = c == '/';
          quote_ = 0;
        }
        ++scan_;
        break;
      }
      case Mode::kComment:
        if (!SkipTo("-->")) return;
        break;
      case Mode::kCData:
        if (!SkipTo("]]>")) return;
        break;
      case Mode::kInstruction:
        if (!SkipTo("?>")) return;
        break;
      case Mode::kDeclaration:
        if (!SkipTo(">")) return;
        break;
      case Mode::kTag: {
        // Runs of attribute text are skipped whole: only quotes and the tag's end matter.
        const size_t at = quote_ ? pending_.find(quote_, scan_) : pending_.find_first_of("\"'>", scan_);
        if (at == std::string::npos) {
          scan_ = pending_.size();
          return;
        }
        scan_ = at;
        const char d = pending_[at];
        // A '>' inside quotes is passed over, so `a="x>y"` does not end the tag.
        if (quote_) quote_ = 0;
        else if (d == '>') EndOfTag();
        else quote_ = d;
        ++scan_;
        break;
      }
    }
  }
}

// scan_ is at the '>' of the tag starting at tag_at_.
void XmlChildSplitter::EndOfTag() {
  mode_ = Mode::kText;
  // The byte before '>' marks a self-closing tag such as <P/>, which opens and closes at once.
  const bool empty = !closing_ && pending_[scan_ - 1] == '/';
  if (closing_) {
    --depth_;
    // Back at depth 1, a child has just closed: it runs from child_at_ through this '>'.
    if (depth_ == 1) sink_(std::string_view(pending_).substr(child_at_, scan_ + 1 - child_at_));
    if (depth_ <= 0) done_ = true;
    return;
  }
  if (depth_ == 0) {
    root_tag_ = pending_.substr(tag_at_, scan_ + 1 - tag_at_);
    if (empty) done_ = true;
    depth_ = 1;
    return;
  }
  if (depth_ == 1) {
    child_at_ = tag_at_;
    if (empty) {
      sink_(std::string_view(pending_).substr(child_at_, scan_ + 1 - child_at_));
      return;
    }
  }
  if (!empty) ++depth_;
}

}  // namespace rs::engine
