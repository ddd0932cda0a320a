// TBiffFormulaCompiler: turns the text of a worksheet formula (without its leading "=") into
// BIFF8 parsed-expression tokens in reverse Polish order, as a FORMULA record stores them.
//
// Operands: numbers, strings in double quotes (a doubled quote stands for one), TRUE and FALSE,
// cell references (A1, $A$1; columns A to IV, rows 1 to 65536), areas (A1:B2), references to
// another sheet (Sheet!A1, 'My sheet'!A1:B2; registered in the workbook's link table),
// parenthesised expressions and calls of the functions of biff_functions.h with arguments
// separated by "," or ";". Operators, loosest first: comparisons (= <> < <= > >=), "&", "+" "-",
// "*" "/", "^", unary "-" "+" and postfix "%", intersection (a blank between two operands),
// range ":". Operators of equal strength bind left to right, "^" included, as spreadsheet
// programs evaluate them.
//
// Errors raise TBiffFormulaError with the reason ("Function FOO is not supported", "Row index is
// out of bounds", ...); the export then writes the text instead.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rs::xls {

class TBiffWorkbook;

class TBiffFormulaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBiffFormulaCompiler {
 public:
  // `links` receives the sheets that references name; may be null, and then such a reference
  // is an error.
  explicit TBiffFormulaCompiler(TBiffWorkbook* links = nullptr) : links_(links) {}
  std::string Compile(std::string_view formula) const;

 private:
  TBiffWorkbook* links_;
};

}  // namespace rs::xls
