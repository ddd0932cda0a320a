/*
 * Holds a fixed table of the worksheet functions the formula compiler accepts, each with its BIFF8
 * number, argument limits, result and argument classes and volatile flag. FindBiffFunction looks a
 * name up in a second view of that table: an array of pointers sorted by name, built the first
 * time any lookup runs. The table itself stays in function-number order and is never changed. The
 * lookup upper-cases the query and then does a binary search. BiffFunctionCount reports how many
 * entries the table has.
 */
#include "exports/xls/biff_functions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/text/ascii_case.h"

namespace rs::xls {
namespace {

// Functions that read ranges (sums, counts, look-ups) take reference arguments, so a reader
// does not reduce a range argument to one cell.
constexpr TBiffFunction kFunctions[] = {
    {"COUNT", 0, 1, 30, 'v', "r", false},       {"IF", 1, 2, 3, 'v', "vr", false},
    {"ISNA", 2, 1, 1, 'v', "v", false},         {"ISERROR", 3, 1, 1, 'v', "v", false},
    {"SUM", 4, 1, 30, 'v', "r", false},         {"AVERAGE", 5, 1, 30, 'v', "r", false},
    {"MIN", 6, 1, 30, 'v', "r", false},         {"MAX", 7, 1, 30, 'v', "r", false},
    {"ROW", 8, 0, 1, 'v', "r", false},          {"COLUMN", 9, 0, 1, 'v', "r", false},
    {"NA", 10, 0, 0, 'v', "", false},           {"DOLLAR", 13, 1, 2, 'v', "v", false},
    {"FIXED", 14, 2, 2, 'v', "v", false},       {"SQRT", 20, 1, 1, 'v', "v", false},
    {"EXP", 21, 1, 1, 'v', "v", false},         {"LN", 22, 1, 1, 'v', "v", false},
    {"LOG10", 23, 1, 1, 'v', "v", false},       {"ABS", 24, 1, 1, 'v', "v", false},
    {"INT", 25, 1, 1, 'v', "v", false},         {"SIGN", 26, 1, 1, 'v', "v", false},
    {"ROUND", 27, 2, 2, 'v', "v", false},       {"LOOKUP", 28, 2, 3, 'v', "vr", false},
    {"INDEX", 29, 2, 4, 'r', "rv", false},      {"REPT", 30, 2, 2, 'v', "v", false},
    {"MID", 31, 3, 3, 'v', "v", false},         {"LEN", 32, 1, 1, 'v', "v", false},
    {"VALUE", 33, 1, 1, 'v', "v", false},       {"TRUE", 34, 0, 0, 'v', "", false},
    {"FALSE", 35, 0, 0, 'v', "", false},        {"AND", 36, 1, 30, 'v', "r", false},
    {"OR", 37, 1, 30, 'v', "r", false},         {"NOT", 38, 1, 1, 'v', "v", false},
    {"MOD", 39, 2, 2, 'v', "v", false},         {"TEXT", 48, 2, 2, 'v', "v", false},
    {"RAND", 63, 0, 0, 'v', "", false},         {"MATCH", 64, 2, 3, 'v', "vr", false},
    {"DATE", 65, 3, 3, 'v', "v", false},        {"TIME", 66, 3, 3, 'v', "v", false},
    {"DAY", 67, 1, 1, 'v', "v", false},         {"MONTH", 68, 1, 1, 'v', "v", false},
    {"YEAR", 69, 1, 1, 'v', "v", false},        {"WEEKDAY", 70, 1, 2, 'v', "v", false},
    {"HOUR", 71, 1, 1, 'v', "v", false},        {"MINUTE", 72, 1, 1, 'v', "v", false},
    {"SECOND", 73, 1, 1, 'v', "v", false},      {"NOW", 74, 0, 0, 'v', "", false},
    {"AREAS", 75, 1, 1, 'v', "r", false},       {"ROWS", 76, 1, 1, 'v', "a", false},
    {"COLUMNS", 77, 1, 1, 'v', "a", false},     {"OFFSET", 78, 3, 5, 'r', "rv", false},
    {"ABSREF", 79, 2, 2, 'r', "vr", false},     {"RELREF", 80, 2, 2, 'r', "rr", false},
    {"SEARCH", 82, 2, 3, 'v', "v", false},      {"TRANSPOSE", 83, 1, 1, 'a', "a", false},
    {"ERROR", 84, 0, 2, 'v', "v", false},       {"TYPE", 86, 1, 1, 'v', "v", false},
    {"DEREF", 90, 1, 1, 'v', "v", false},       {"CHOOSE", 100, 2, 30, 'r', "vr", false},
    {"HLOOKUP", 101, 3, 4, 'v', "vrv", false},  {"VLOOKUP", 102, 3, 4, 'v', "vrv", false},
    {"ISREF", 105, 1, 1, 'v', "r", false},      {"LOG", 109, 1, 2, 'v', "v", false},
    {"CHAR", 111, 1, 1, 'v', "v", false},       {"LOWER", 112, 1, 1, 'v', "v", false},
    {"UPPER", 113, 1, 1, 'v', "v", false},      {"LEFT", 115, 1, 2, 'v', "v", false},
    {"RIGHT", 116, 1, 2, 'v', "v", false},      {"EXACT", 117, 2, 2, 'v', "v", false},
    {"TRIM", 118, 1, 2, 'v', "v", false},       {"REPLACE", 119, 4, 4, 'v', "v", false},
    {"SUBSTITUTE", 120, 3, 4, 'v', "v", false}, {"CODE", 121, 1, 1, 'v', "v", false},
    {"FIND", 124, 2, 3, 'v', "v", false},       {"CELL", 125, 1, 2, 'v', "vr", true},
    {"ISERR", 126, 1, 1, 'v', "v", false},      {"ISTEXT", 127, 1, 1, 'v', "v", false},
    {"ISNUMBER", 128, 1, 1, 'v', "v", false},   {"ISBLANK", 129, 1, 1, 'v', "v", false},
    {"T", 130, 1, 1, 'v', "r", false},          {"N", 131, 1, 1, 'v', "r", false},
    {"DATEVALUE", 140, 1, 1, 'v', "v", false},  {"TIMEVALUE", 141, 1, 1, 'v', "v", false},
    {"TEXTREF", 147, 1, 2, 'r', "v", false},    {"INDIRECT", 148, 1, 2, 'r', "v", false},
    {"CLEAN", 162, 1, 1, 'v', "v", false},      {"COUNTA", 169, 0, 30, 'v', "r", false},
    {"ISNONTEXT", 190, 1, 1, 'v', "v", false},  {"TRUNC", 197, 1, 2, 'v', "v", false},
    {"ISLOGICAL", 198, 1, 1, 'v', "v", false},  {"FINDB", 205, 2, 3, 'v', "v", false},
    {"SEARCHB", 206, 2, 3, 'v', "v", false},    {"REPLACEB", 207, 4, 4, 'v', "v", false},
    {"LEFTB", 208, 1, 2, 'v', "v", false},      {"RIGHTB", 209, 1, 2, 'v', "v", false},
    {"MIDB", 210, 3, 3, 'v', "v", false},       {"LENB", 211, 1, 1, 'v', "v", false},
    {"ROUNDUP", 212, 2, 2, 'v', "v", false},    {"ROUNDDOWN", 213, 2, 2, 'v', "v", false},
    {"ADDRESS", 219, 2, 5, 'v', "v", false},    {"TODAY", 221, 0, 0, 'v', "", true},
    {"EVALUATE", 257, 1, 1, 'v', "v", false},   {"ERROR.TYPE", 261, 1, 1, 'v', "v", false},
    {"CONFIDENCE", 277, 3, 3, 'v', "v", false}, {"EVEN", 279, 1, 1, 'v', "v", false},
    {"FLOOR", 285, 2, 2, 'v', "v", false},      {"CEILING", 288, 2, 2, 'v', "v", false},
    {"ODD", 298, 1, 1, 'v', "v", false},        {"CONCATENATE", 336, 0, 30, 'v', "v", false},
    {"POWER", 337, 2, 2, 'v', "v", false},      {"SUBTOTAL", 344, 2, 30, 'v', "vr", false},
    {"SUMIF", 345, 2, 3, 'v', "rvr", false},    {"COUNTIF", 346, 2, 2, 'v', "rv", false},
    {"COUNTBLANK", 347, 1, 1, 'v', "r", false}, {"ISPMT", 350, 4, 4, 'v', "v", false},
    {"DATEDIF", 351, 3, 3, 'v', "v", false},    {"DATESTRING", 352, 1, 1, 'v', "v", false},
    {"NUMBERSTRING", 353, 2, 2, 'v', "v", false}, {"HYPERLINK", 359, 1, 2, 'v', "v", false},
    {"MAXA", 362, 1, 30, 'v', "r", false},      {"MINA", 363, 1, 30, 'v', "r", false},
};
// Derived from the array itself, so it always matches the number of initialisers.
constexpr int kCount = sizeof kFunctions / sizeof kFunctions[0];
// Adding or removing a table entry breaks the build until this expected count is changed to match.
static_assert(kCount == 120, "the function table has 120 entries");

// Sorted by name once, on first use (a function-local static: initialised on one thread).
const std::array<const TBiffFunction*, kCount>& ByName() {
  // The lambda runs once and fills a sorted array of pointers to the entries, so the table itself
  // never has to be kept in name order.
  static const std::array<const TBiffFunction*, kCount> sorted = [] {
    std::array<const TBiffFunction*, kCount> s{};
    // Pointers into the constexpr table stay valid for the whole program.
    for (int i = 0; i < kCount; ++i) s[static_cast<size_t>(i)] = &kFunctions[i];
    // string_view compares byte by byte, so entries sort by raw character codes; for example '.'
    // sorts before any letter, so "ERROR" comes before "ERROR.TYPE". The lookup below relies on
    // this exact ordering.
    std::sort(s.begin(), s.end(), [](const TBiffFunction* a, const TBiffFunction* b) { return a->Name < b->Name; });
    return s;
  }();
  return sorted;
}

}  // namespace

// Lookup is a binary search over the sorted pointers, O(log n) for the 120 names.
const TBiffFunction* FindBiffFunction(std::string_view name) {
  // Table names are stored in upper case, so the query is upper-cased before any comparison; "sum"
  // becomes "SUM" and matches that entry.
  const std::string upper = UpperAscii(name);
  const auto& sorted = ByName();
  // The comparator takes the table element first and the query second, which is the argument order
  // std::lower_bound uses; it finds the first name that is not less than the query.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), upper,
                             [](const TBiffFunction* f, const std::string& n) { return f->Name < n; });
  // lower_bound returns an insertion point even for absent names, so an exact match is still
  // required. For example "SUMX" lands on the first name after "SUMIF" and is rejected, which
  // yields nullptr; an empty name also finds no match.
  return it != sorted.end() && (*it)->Name == upper ? *it : nullptr;
}

// Reports the same table size that the static_assert checks.
int BiffFunctionCount() { return kCount; }

}  // namespace rs::xls
