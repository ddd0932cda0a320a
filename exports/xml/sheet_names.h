// Worksheet names as spreadsheet programs accept them: 1 to 31 characters, none of : \ / ? * [ ],
// not beginning or ending with an apostrophe, and no two alike (letter case ignored). A
// workbook with a name that breaks these rules does not open.
#pragma once

#include <set>
#include <string>

namespace rs::engine {

class SheetNames {
 public:
  // `wanted` made valid, and unique among the names given out so far by a " (2)", " (3)", ...
  std::string Take(const std::string& wanted);

 private:
  std::set<std::string> taken_;  // folded to lower case
};

}  // namespace rs::engine
