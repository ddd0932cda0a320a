// The worksheet functions the formula compiler knows: BIFF8 function number, argument counts,
// the class of the result and of each argument ('v' value, 'r' reference, 'a' array) and
// whether the function is volatile.
#pragma once

#include <cstdint>
#include <string_view>

namespace rs::xls {

struct TBiffFunction {
  std::string_view Name;  // upper case
  std::uint16_t Number;
  std::uint8_t MinArgs, MaxArgs;
  char Result;
  std::string_view ArgClasses;  // one letter per argument; later arguments take the last letter
  bool Volatile;

  char ArgClass(int index) const {
    if (ArgClasses.empty()) return 'v';
    return ArgClasses[static_cast<size_t>(index) < ArgClasses.size() ? static_cast<size_t>(index) : ArgClasses.size() - 1];
  }
};

// The function named `name` without regard to letter case; nullptr for an unknown name.
// Thread-safe.
const TBiffFunction* FindBiffFunction(std::string_view name);
// Number of functions in the table.
int BiffFunctionCount();

}  // namespace rs::xls
