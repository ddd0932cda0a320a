#include "server/reports/script_quoting.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

TEST(ScriptQuoting, RequestValuesBecomeLiteralsOfTheScriptLanguage) {
  struct Case {
    const char* quoted;  // as the request parser makes it: 'value'
    const char* language;
    const char* expected;
  };
  const Case cases[] = {
      {"'it's'", "PascalScript", "'it''''s'"},  // the report sees it''s, ready for SQL text
      {"'it's'", "pascalscript", "'it''''s'"},  // the engine reads this spelling as Pascal too
      {"'it's'", "JScript", "\"it\"\"s\""},
      {"'say \"hi\"'", "JScript", "\"say \"\"hi\"\"\""},  // a double quote cannot close the literal
      {"'say \"hi\"'", "PascalScript", "'say \"hi\"'"},
      {"'2020'", "C++Script", "\"2020\""},
      {"''", "PascalScript", "''"},
      {"'", "PascalScript", "''''''"},           // a lone quote is no enclosing pair
      {"plain", "BasicScript", "\"plain\""},     // nothing to strip
      {"''x''", "PascalScript", "'''''x'''''"},  // only one pair of enclosing quotes goes
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestVariableExpression(c.quoted, c.language), c.expected) << c.quoted << " " << c.language;
}

TEST(ScriptQuoting, LoginAndGroupArePascalLiteralsWithQuotesDoubledOnce) {
  EXPECT_EQ(PascalLiteral(""), "''");
  EXPECT_EQ(PascalLiteral("o'brien"), "'o''brien'");
  EXPECT_EQ(PascalLiteral("Sales Team"), "'Sales Team'");
}

}  // namespace
}  // namespace rs
