#include "engine/rtf/rtf_parser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace rs::engine {
namespace {

// A control word's name has at most this many letters and its argument at most this many
// digits; what follows is read as text.
constexpr size_t kMaxNameLetters = 32;
constexpr size_t kMaxArgDigits = 10;

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Ten digits may exceed 32 bits: the value is read in 64 bits and held within int32_t.
int32_t Clamped(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

class Parser {
 public:
  Parser(TGmlRtf& doc, std::string_view text, TGmlRtfNode& root) : doc_(doc), text_(text), current_(&root) {}

  std::optional<TGmlRtfParseError> Run() {
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      std::optional<TGmlRtfParseError> stop;
      if (c == '\\') stop = Escape();
      else if (c == '{') stop = OpenGroup();
      else if (c == '}') stop = CloseGroup();
      else if (c == 0) stop = Stop("a NUL byte cannot be read as RTF");
      else TextRun();
      if (stop) return stop;
    }
    if (!open_.empty())
      return TGmlRtfParseError{text_.size(), "the text ends inside " + std::to_string(open_.size()) +
                                                 " open group(s); the innermost opened at byte " +
                                                 std::to_string(open_.back())};
    return std::nullopt;
  }

 private:
  TGmlRtfParseError Stop(const std::string& why) const {
    return {pos_, why + " (byte " + std::to_string(pos_) + ")"};
  }

  std::optional<TGmlRtfParseError> Escape() {
    if (pos_ + 1 >= text_.size()) return Stop("a backslash at the end of the text");
    const auto next = static_cast<unsigned char>(text_[pos_ + 1]);
    if (IsLetter(next)) return ControlWord();
    if (next == '\'' && pos_ + 3 < text_.size() && HexValue(At(pos_ + 2)) >= 0 && HexValue(At(pos_ + 3)) >= 0) {
      const auto value = static_cast<std::uint8_t>(HexValue(At(pos_ + 2)) * 16 + HexValue(At(pos_ + 3)));
      current_->Add(std::make_unique<TGmlRtfNumber>(&doc_, value));
      pos_ += 4;
    } else {
      current_->Add(std::make_unique<TGmlRtfSymbol>(&doc_, static_cast<char>(next)));
      pos_ += 2;
    }
    return std::nullopt;
  }

  std::optional<TGmlRtfParseError> ControlWord() {
    size_t p = pos_ + 1;
    const size_t name_start = p;
    while (p < text_.size() && p - name_start < kMaxNameLetters && IsLetter(At(p))) ++p;
    auto control = std::make_unique<TGmlRtfControl>(&doc_);
    control->SetHeaderSpan(name_start, p - name_start);
    bool negative = false;
    if (p < text_.size() && (At(p) == '-' || At(p) == '+')) negative = At(p++) == '-';
    const size_t digits_start = p;
    int64_t value = 0;
    while (p < text_.size() && p - digits_start < kMaxArgDigits && IsDigit(At(p))) value = value * 10 + (At(p++) - '0');
    if (p > digits_start) control->SetValue(Clamped(negative ? -value : value));
    if (p < text_.size() && At(p) == ' ') ++p;  // the delimiter belongs to the word
    const bool binary = control->HeaderView() == "bin" && control->HasArg() && control->GetValue() > 0;
    auto& word = static_cast<TGmlRtfControl&>(*current_->Add(std::move(control)));
    pos_ = p;
    if (binary) return Binary(word);
    return std::nullopt;
  }

  // "\binN": the next N bytes are data, whatever they hold (braces and backslashes included).
  // Data cut short by the end of the text keeps what there is, and the word then says how much,
  // so that what is written back reads the same.
  std::optional<TGmlRtfParseError> Binary(TGmlRtfControl& word) {
    const auto length = static_cast<size_t>(word.GetValue());
    const size_t available = std::min(length, text_.size() - pos_);
    auto data = std::make_unique<TGmlRtfBinary>(&doc_);
    data->SetBodySpan(pos_, available);
    current_->Add(std::move(data));
    pos_ += available;
    if (available == length) return std::nullopt;
    word.SetValue(static_cast<int32_t>(available));
    return Stop("the binary data of \\bin" + std::to_string(length) + " runs past the end of the text");
  }

  std::optional<TGmlRtfParseError> OpenGroup() {
    if (open_.size() >= static_cast<size_t>(kMaxRtfDepth))
      return Stop("groups nest deeper than " + std::to_string(kMaxRtfDepth));
    current_ = current_->Add(std::make_unique<TGmlRtfGroup>(&doc_));
    open_.push_back(pos_);
    ++pos_;
    return std::nullopt;
  }

  std::optional<TGmlRtfParseError> CloseGroup() {
    if (open_.empty()) return Stop("a \"}\" closes no group");
    open_.pop_back();
    current_ = current_->Parent();
    ++pos_;
    return std::nullopt;
  }

  void TextRun() {
    size_t p = pos_;
    bool only_line_ends = true;
    for (; p < text_.size() && At(p) != 0 && At(p) != '\\' && At(p) != '{' && At(p) != '}'; ++p)
      only_line_ends = only_line_ends && (At(p) == '\r' || At(p) == '\n');
    // Line ends between the words of RTF are no text: a run of nothing else gives no node.
    if (only_line_ends) {
      pos_ = p;
      return;
    }
    auto run = std::make_unique<TGmlRtfText>(&doc_);
    run->SetBodySpan(pos_, p - pos_);
    current_->Add(std::move(run));
    pos_ = p;
  }

  unsigned char At(size_t p) const { return static_cast<unsigned char>(text_[p]); }

  TGmlRtf& doc_;
  std::string_view text_;
  TGmlRtfNode* current_;
  size_t pos_ = 0;
  std::vector<size_t> open_;  // offsets of the groups open at pos_, outermost first
};

}  // namespace

std::optional<TGmlRtfParseError> ParseRtfNodes(TGmlRtf& doc, std::string_view text, TGmlRtfNode& root) {
  return Parser(doc, text, root).Run();
}

}  // namespace rs::engine
