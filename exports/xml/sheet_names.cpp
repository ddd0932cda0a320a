#include "exports/xml/sheet_names.h"

#include <cstring>

#include "engine/layout/utf8.h"
#include "platform/text/ascii_case.h"
#include "platform/text/number_text.h"

namespace rs::engine {
namespace {

// A name made of a prefix and a number ("ce12"). Built by appending: GCC 12 warns wrongly about
// "literal" + std::string.
std::string Name(const char* prefix, long long number) {
  std::string name(prefix);
  AppendInt(name, number);
  return name;
}

constexpr size_t kMaxLength = 31;  // characters

// The first `count` characters of `text`.
std::string Head(const std::string& text, size_t count) { return text.substr(0, CodePointOffset(text, count)); }

std::string Valid(const std::string& wanted) {
  std::string name;
  for (char c : wanted)
    if (!std::strchr(":\\/?*[]", c) && static_cast<unsigned char>(c) >= 0x20) name += c;
  while (!name.empty() && name.front() == '\'') name.erase(0, 1);
  name = Head(name, kMaxLength);
  while (!name.empty() && name.back() == '\'') name.pop_back();
  return name.empty() ? "Sheet" : name;
}

}  // namespace

std::string SheetNames::Take(const std::string& wanted) {
  const std::string base = Valid(wanted);
  std::string name = base;
  for (int n = 2; taken_.contains(LowerAscii(name)); ++n) {
    const std::string suffix = Name(" (", n) + ")";
    name = Head(base, kMaxLength - suffix.size()) + suffix;
  }
  taken_.insert(LowerAscii(name));
  return name;
}

}  // namespace rs::engine
