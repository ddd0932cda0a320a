/*
 * Tests TBiffFormulaCompiler, which compiles formula text into the token bytes of a cell formula.
 * The tests compare those bytes as hex strings made by test::Hex. The cases cover operator order,
 * literals, cell and range references, function calls with ',' or ';' between arguments,
 * references to other sheets through a workbook's link table, the exact messages of
 * TBiffFormulaError, and the function table searched by FindBiffFunction.
 */
#include "exports/xls/biff_formula.h"

#include <gtest/gtest.h>

#include "biff_test_reader.h"
#include "exports/xls/biff_functions.h"
#include "exports/xls/biff_workbook.h"

namespace rs::xls {
namespace {

using test::Hex;

TEST(BiffFormula, CompilesToReversePolishTokens) {
  struct Case {
    const char* formula;
    const char* tokens;
  };
  // Operands always come before their operator. In 1+2*3 the addition's bytes come last, while in
  // (1+2)*3 they come before the third operand. The last case shows that blanks between tokens
  // leave no trace: it gives the same bytes as 1+2 would.
  const Case cases[] = {
      {"1+2*3", "1E 01 00 1E 02 00 1E 03 00 05 03"},
      {"(1+2)*3", "1E 01 00 1E 02 00 03 15 1E 03 00 05"},
      {"2^3^2", "1E 02 00 1E 03 00 07 1E 02 00 07"},           // left to right
      {"-2^2", "1E 02 00 13 1E 02 00 07"},                       // negation binds tighter
      {"\"a\"&\"b\"=\"ab\"", "17 01 01 61 00 17 01 01 62 00 08 17 02 01 61 00 62 00 0B"},  // & before =
      {"50%", "1E 32 00 14"},
      {"1.5", "1F 00 00 00 00 00 00 F8 3F"},
      {"70000", "1F 00 00 00 00 00 17 F1 40"},
      {"TRUE", "1D 01"},
      {"A1", "44 00 00 00 C0"},
      {"$B$12", "44 0B 00 01 00"},
      {"SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
      {"SUM(A1, ,2)", "24 00 00 00 C0 16 1E 02 00 42 03 04 00"},
      {"ROUND(A1;2)", "44 00 00 00 C0 1E 02 00 41 1B 00"},
      {"NOW()", "41 4A 00"},
      {"if(A1>1,\"y\",\"n\")", "44 00 00 00 C0 1E 01 00 0D 17 01 01 79 00 17 01 01 6E 00 42 03 01 00"},
      {"A1:A3 A2:C2", "25 00 00 02 00 00 C0 00 C0 25 01 00 01 00 00 C0 02 C0 0F"},
      {"  1 +  2 ", "1E 01 00 1E 02 00 03"},
  };
  const TBiffFormulaCompiler compiler;
  for (const Case& c : cases) EXPECT_EQ(Hex(compiler.Compile(c.formula)), c.tokens) << c.formula;
}

TEST(BiffFormula, ReferencesToOtherSheetsGoThroughTheLinkTable) {
  TBiffWorkbook wb;
  // A compiler given a workbook registers each sheet name it meets. 'Page 1' is the first one, so
  // a later AddSheetReference for it returns 0. A compiler without a workbook throws on any sheet
  // reference.
  const TBiffFormulaCompiler compiler(&wb);
  EXPECT_EQ(Hex(compiler.Compile("'Page 1'!A1+Other!B2:C3")),
            "5A 00 00 00 00 00 C0 5B 01 00 01 00 02 00 01 C0 02 C0 03");
  EXPECT_EQ(wb.AddSheetReference("Page 1"), 0);
  EXPECT_THROW(TBiffFormulaCompiler().Compile("Other!A1"), TBiffFormulaError) << "no workbook to link to";
}

TEST(BiffFormula, ErrorsSayWhatIsWrong) {
  // Each formula must throw TBiffFormulaError, and its what() text is compared exactly. The quoted
  // string holds 270 digits. The two nesting cases are 100000 opening brackets or minus signs
  // long.
  const std::pair<std::string, const char*> cases[] = {
      {"FOO(1)", "Function FOO is not supported"},
      {"ROUND(1)", "Function ROUND cannot be called with 1 arguments"},
      {"1+", "Expression cannot end with an operator"},
      {"A65537", "Row index is out of bounds"},
      {"IW1", "Column index is out of bounds"},
      {"\"" "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0123456789012345678901234567890123456789012345678901234567890123456789\"",
       "String is too long"},
      {"(1+2", "\")\" is missing"},
      {"", "The formula is empty"},
      {"1 ? 2", "Character \"?\" is not allowed here"},
      {std::string(100000, '('), "Formula is nested too deeply"},
      {std::string(100000, '-'), "Formula is nested too deeply"},
  };
  const TBiffFormulaCompiler compiler;
  for (const auto& [formula, message] : cases) {
    // If Compile returns, ADD_FAILURE records the case and the loop goes on with the remaining
    // formulas.
    try {
      compiler.Compile(formula);
      ADD_FAILURE() << formula.substr(0, 40) << " compiled";
    } catch (const TBiffFormulaError& e) {
      EXPECT_EQ(std::string(e.what()), message) << formula.substr(0, 40);
    }
  }
}

TEST(BiffFormula, FunctionTableIsSortedAndCaseBlind) {
  // The table holds 120 functions. Lookup ignores letter case, ArgClass gives the class letter for
  // an argument position, Volatile is set for Today, and an unknown name gives nullptr.
  EXPECT_EQ(BiffFunctionCount(), 120);
  const TBiffFunction* f = FindBiffFunction("vlookup");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Number, 102);
  EXPECT_EQ(f->ArgClass(1), 'r');
  EXPECT_EQ(f->ArgClass(5), 'v');
  EXPECT_EQ(FindBiffFunction("ERROR.TYPE")->Number, 261);
  EXPECT_TRUE(FindBiffFunction("Today")->Volatile);
  EXPECT_EQ(FindBiffFunction("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace rs::xls
