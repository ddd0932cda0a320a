/*
 * Compiles formula text, without its leading "=", into parsed-expression tokens in postfix order.
 * Tokenize first splits the text into lexemes ending in a kEnd sentinel. Parser then descends by
 * precedence through comparison, concatenation, addition, multiplication, power, sign and percent,
 * intersection, range and primary, writing each operand's tokens before its operator's. Each level
 * passes down the operand class it wants ('v' value, 'r' reference, 'a' array), which becomes the
 * class bits of reference and function tokens. Any error throws TBiffFormulaError, and SheetFiller
 * turns that into a text cell.
 */
#include "exports/xls/biff_formula.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <vector>

#include "exports/xls/biff_functions.h"
#include "exports/xls/biff_records.h"
#include "exports/xls/biff_workbook.h"
#include "platform/bytes/byte_order.h"
#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"

namespace rs::xls {
namespace {

// Parsed-expression token ids.
enum Ptg : std::uint8_t {
  kPtgAdd = 0x03, kPtgSub = 0x04, kPtgMul = 0x05, kPtgDiv = 0x06, kPtgPower = 0x07, kPtgConcat = 0x08,
  kPtgLt = 0x09, kPtgLe = 0x0A, kPtgEq = 0x0B, kPtgGe = 0x0C, kPtgGt = 0x0D, kPtgNe = 0x0E, kPtgIsect = 0x0F,
  kPtgRange = 0x11, kPtgUplus = 0x12, kPtgUminus = 0x13, kPtgPercent = 0x14, kPtgParen = 0x15,
  kPtgMissArg = 0x16, kPtgStr = 0x17, kPtgBool = 0x1D, kPtgInt = 0x1E, kPtgNum = 0x1F,
  // Operand and function ids are always written with class bits added. A value-class cell
  // reference is therefore 0x04 | 0x40 = 0x44, never the subtraction byte 0x04.
  kPtgFunc = 0x01, kPtgFuncVar = 0x02, kPtgRef = 0x04, kPtgArea = 0x05, kPtgRef3d = 0x1A, kPtgArea3d = 0x1B,
};
constexpr std::uint8_t kClassRef = 0x20, kClassValue = 0x40, kClassArray = 0x60;
// These flags are set in the column word when the row or the column is relative, i.e. written
// without "$".
constexpr std::uint16_t kRelativeRow = 0x8000, kRelativeCol = 0x4000;

// Any letter other than 'r' or 'a' means the value class.
std::uint8_t ClassBits(char c) { return c == 'r' ? kClassRef : c == 'a' ? kClassArray : kClassValue; }

enum class LexKind { kSpace, kNumber, kString, kSheetName, kName, kRef, kOp, kPunct, kEnd };

struct Lex {
  LexKind kind;
  std::string text;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and up count as name characters, so UTF-8 names pass through whole.
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80; }

// A cell reference at `at`: [$]letters[$]digits, not followed by a name character or "(".
size_t RefLength(std::string_view s, size_t at) {
  size_t i = at;
  if (i < s.size() && s[i] == '$') ++i;
  const size_t letters = i;
  while (i < s.size() && IsLetter(s[i])) ++i;
  if (i == letters) return 0;
  if (i < s.size() && s[i] == '$') ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits) return 0;
  if (i < s.size() && (IsNameChar(s[i]) || s[i] == '(')) return 0;
  return i - at;
}

std::vector<Lex> Tokenize(std::string_view s) {
  std::vector<Lex> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const size_t start = i;
    // Runs of control characters and blanks collapse into one space lexeme. The lexeme is kept
    // because a blank between operands is the intersection operator.
    if (static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32) {
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 1 && static_cast<unsigned char>(s[i]) <= 32) ++i;
      out.push_back({LexKind::kSpace, " "});
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
      // The exponent is taken only when digits follow, so "2e" lexes as the number "2" followed by
      // the name "e".
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
          i = j;
          while (i < s.size() && IsDigit(s[i])) ++i;
        }
      }
      out.push_back({LexKind::kNumber, std::string(s.substr(start, i - start))});
    } else if (c == '"' || c == '\'') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= s.size()) throw TBiffFormulaError("String is not closed");
        if (s[i] == c) {
          // A doubled quote stands for one quote: "a""b" gives a"b.
          if (i + 1 < s.size() && s[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s[i++];
      }
      if (c == '\'') {
        if (i >= s.size() || s[i] != '!') throw TBiffFormulaError("A quoted sheet name must be followed by \"!\"");
        out.push_back({LexKind::kSheetName, text});
        ++i;
      } else {
        out.push_back({LexKind::kString, text});
      }
    } else if (const size_t ref = RefLength(s, i); ref > 0 && !(i + ref < s.size() && s[i + ref] == '!')) {
      i += ref;
      out.push_back({LexKind::kRef, std::string(s.substr(start, ref))});
    } else if (IsLetter(c) || c == '_' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
      while (i < s.size() && IsNameChar(s[i])) ++i;
      if (i < s.size() && s[i] == '!') {
        out.push_back({LexKind::kSheetName, std::string(s.substr(start, i - start))});
        ++i;
      } else {
        out.push_back({LexKind::kName, std::string(s.substr(start, i - start))});
      }
    } else if ((c == '<' || c == '>') && i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) {
      out.push_back({LexKind::kOp, std::string(s.substr(i, 2))});
      i += 2;
    } else if (std::string_view("+-*/^&=<>%:").find(c) != std::string_view::npos) {
      out.push_back({LexKind::kOp, std::string(1, c)});
      ++i;
    } else if (std::string_view("(),;").find(c) != std::string_view::npos) {
      out.push_back({LexKind::kPunct, std::string(1, c)});
      ++i;
    } else if (c == '!') {
      throw TBiffFormulaError("Operator \"!\" needs a sheet name");
    } else {
      throw TBiffFormulaError(std::string("Character \"") + c + "\" is not allowed here");
    }
  }
  out.push_back({LexKind::kEnd, ""});
  return out;
}

struct CellRef {
  int row = 0, col = 0;
  bool abs_row = false, abs_col = false;
};

CellRef ParseRef(std::string_view text) {
  CellRef r;
  size_t i = 0;
  if (text[i] == '$') {
    r.abs_col = true;
    ++i;
  }
  long col = 0;
  for (; i < text.size() && IsLetter(text[i]); ++i) {
    // Column letters count in base 26 from A = 1, so "AB" gives 1 * 26 + 2 = 28, stored as index
    // 27. Checking each step keeps the value from growing without bound.
    col = col * 26 + (UpperAsciiChar(text[i]) - 'A' + 1);
    if (col > kMaxColumns) throw TBiffFormulaError("Column index is out of bounds");
  }
  if (text[i] == '$') {
    r.abs_row = true;
    ++i;
  }
  long row = 0;
  for (; i < text.size(); ++i) {
    row = row * 10 + (text[i] - '0');
    if (row > kMaxRows) throw TBiffFormulaError("Row index is out of bounds");
  }
  // A row of 0, as in "A0", is rejected; rows are 1-based in the text and 0-based in tokens.
  if (row < 1) throw TBiffFormulaError("Row index is out of bounds");
  r.col = static_cast<int>(col - 1);
  r.row = static_cast<int>(row - 1);
  return r;
}

void PutRefBody(std::string& out, const CellRef& r) {
  // Only the row is written here; the caller writes the column word after it.
  PutU16(out, static_cast<std::uint16_t>(r.row));
}

std::uint16_t ColumnWord(const CellRef& r) {
  // "B3" gives 1 | 0x8000 | 0x4000 = 0xC001, and "$B$3" gives 0x0001.
  return static_cast<std::uint16_t>(r.col | (r.abs_row ? 0 : kRelativeRow) | (r.abs_col ? 0 : kRelativeCol));
}

class Parser {
 public:
  Parser(std::vector<Lex> lexes, TBiffWorkbook* links) : lex_(std::move(lexes)), links_(links) {}

  // The top level asks for a value, and the whole input must be consumed, or the first leftover
  // lexeme is reported.
  std::string Run() {
    SkipSpace();
    if (Peek().kind == LexKind::kEnd) throw TBiffFormulaError("The formula is empty");
    Comparison('v');
    SkipSpace();
    if (Peek().kind != LexKind::kEnd) throw TBiffFormulaError("Unexpected \"" + Peek().text + "\"");
    return std::move(out_);
  }

 private:
  // Reads past the end return the kEnd sentinel, so lookahead never leaves the vector.
  const Lex& Peek(size_t ahead = 0) const { return lex_[std::min(pos_ + ahead, lex_.size() - 1)]; }
  void SkipSpace() {
    while (Peek().kind == LexKind::kSpace) ++pos_;
  }
  bool IsOp(std::string_view op) {
    SkipSpace();
    return Peek().kind == LexKind::kOp && Peek().text == op;
  }
  // After a binary operator an operand must follow.
  void NeedOperand() {
    SkipSpace();
    if (Peek().kind == LexKind::kEnd) throw TBiffFormulaError("Expression cannot end with an operator");
  }

  // Nesting (parentheses, arguments, signs) is limited, so that no text can exhaust the stack.
  struct Depth {
    // Each guarded level counts on entry and uncounts in its destructor, also when an error
    // unwinds the stack.
    explicit Depth(int& d) : depth(d) {
      if (++depth > kMaxDepth) throw TBiffFormulaError("Formula is nested too deeply");
    }
    ~Depth() { --depth; }
    int& depth;
  };
  static constexpr int kMaxDepth = 100;

  // Operators chain left to right: "1<2=TRUE" gives 1 2 < TRUE =. Only the first operand gets the
  // class passed in; the later ones are values.
  void Comparison(char cls) {
    const Depth guard(depth_);
    Join(cls);
    for (;;) {
      SkipSpace();
      if (Peek().kind != LexKind::kOp) return;
      const std::string op = Peek().text;
      std::uint8_t ptg;
      if (op == "=") ptg = kPtgEq;
      else if (op == "<>") ptg = kPtgNe;
      else if (op == "<") ptg = kPtgLt;
      else if (op == "<=") ptg = kPtgLe;
      else if (op == ">") ptg = kPtgGt;
      else if (op == ">=") ptg = kPtgGe;
      else return;
      ++pos_;
      NeedOperand();
      Join('v');
      out_ += static_cast<char>(ptg);
    }
  }

  void Join(char cls) {
    Additive(cls);
    while (IsOp("&")) {
      ++pos_;
      NeedOperand();
      Additive('v');
      out_ += static_cast<char>(kPtgConcat);
    }
  }

  void Additive(char cls) {
    Multiplicative(cls);
    for (;;) {
      if (IsOp("+") || IsOp("-")) {
        const std::uint8_t ptg = Peek().text == "+" ? kPtgAdd : kPtgSub;
        ++pos_;
        NeedOperand();
        Multiplicative('v');
        out_ += static_cast<char>(ptg);
      } else {
        return;
      }
    }
  }

  void Multiplicative(char cls) {
    Power(cls);
    for (;;) {
      if (IsOp("*") || IsOp("/")) {
        const std::uint8_t ptg = Peek().text == "*" ? kPtgMul : kPtgDiv;
        ++pos_;
        NeedOperand();
        Power('v');
        out_ += static_cast<char>(ptg);
      } else {
        return;
      }
    }
  }

  void Power(char cls) {
    Unary(cls);
    while (IsOp("^")) {
      ++pos_;
      NeedOperand();
      Unary('v');
      out_ += static_cast<char>(kPtgPower);
    }
  }

  void Unary(char cls) {
    const Depth guard(depth_);
    // Signs nest through recursion, so "--1" gives 1 uminus uminus. Because Power calls this
    // level, a sign binds tighter than "^".
    if (IsOp("-") || IsOp("+")) {
      const std::uint8_t ptg = Peek().text == "-" ? kPtgUminus : kPtgUplus;
      ++pos_;
      NeedOperand();
      Unary('v');
      out_ += static_cast<char>(ptg);
      return;
    }
    Intersection(cls);
    // Percent is postfix and may repeat: "50%%" gives 50 % %.
    while (IsOp("%")) {
      ++pos_;
      out_ += static_cast<char>(kPtgPercent);
    }
  }

  // Decides whether a blank is the intersection operator: "A1 B1" intersects, while in "A1 + B1"
  // the blanks are plain spacing.
  static bool StartsOperand(const Lex& l) {
    switch (l.kind) {
      case LexKind::kNumber:
      case LexKind::kString:
      case LexKind::kSheetName:
      case LexKind::kName:
      case LexKind::kRef:
        return true;
      case LexKind::kPunct:
        return l.text == "(";
      default:
        return false;
    }
  }

  // The operand written from `start` is an operand of ":" or of the intersection, which take
  // references: a cell or area token there gets the reference class.
  void MakeReference(size_t start) {
    // Only the first token of the operand is rewritten; its low five bits are the base id, and the
    // class bits are replaced.
    if (start >= out_.size()) return;
    const std::uint8_t base = static_cast<std::uint8_t>(out_[start]) & 0x1F;
    if (base == kPtgRef || base == kPtgArea || base == kPtgRef3d || base == kPtgArea3d)
      out_[start] = static_cast<char>(base | kClassRef);
  }

  void Intersection(char cls) {
    const size_t start = out_.size();
    Range(cls);
    // A blank between two operands is the intersection operator.
    while (Peek().kind == LexKind::kSpace && StartsOperand(Peek(1))) {
      MakeReference(start);
      ++pos_;
      Range('r');
      out_ += static_cast<char>(kPtgIsect);
    }
  }

  void Range(char cls) {
    const size_t start = out_.size();
    Primary(cls);
    // Areas of two plain references are taken whole by Reference, so this loop handles further ":"
    // operands, as in "A1:B2:C3".
    while (Peek().kind == LexKind::kOp && Peek().text == ":") {
      MakeReference(start);
      ++pos_;
      NeedOperand();
      Primary('r');
      out_ += static_cast<char>(kPtgRange);
    }
  }

  void Primary(char cls) {
    SkipSpace();
    const Lex& l = Peek();
    switch (l.kind) {
      case LexKind::kNumber: Number(l.text); ++pos_; return;
      case LexKind::kString: String(l.text); ++pos_; return;
      case LexKind::kRef: Reference(cls, -1); return;
      case LexKind::kSheetName: {
        const int ixti = SheetIndex(l.text);
        ++pos_;
        if (Peek().kind != LexKind::kRef) throw TBiffFormulaError("A sheet name must be followed by a cell reference");
        Reference(cls, ixti);
        return;
      }
      case LexKind::kName: Name(cls); return;
      case LexKind::kPunct:
        if (l.text == "(") {
          ++pos_;
          NeedOperand();
          // Parentheses start again at the lowest precedence and add a parenthesis token after
          // their contents.
          Comparison(cls);
          SkipSpace();
          if (!(Peek().kind == LexKind::kPunct && Peek().text == ")")) throw TBiffFormulaError("\")\" is missing");
          ++pos_;
          out_ += static_cast<char>(kPtgParen);
          return;
        }
        break;
      case LexKind::kEnd: throw TBiffFormulaError("Expression cannot end with an operator");
      default: break;
    }
    throw TBiffFormulaError("Operator \"" + l.text + "\" is unknown");
  }

  int SheetIndex(const std::string& sheet) {
    // Without a workbook, references to other sheets cannot be resolved and compiling fails.
    if (!links_) throw TBiffFormulaError("References to other sheets are not available here");
    return links_->AddSheetReference(sheet);
  }

  void Number(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) throw TBiffFormulaError("Number \"" + text + "\" is not valid");
    // Whole numbers from 0 to 65535 written without ".", "e" or "E" become a 2-byte integer token:
    // "42" does, but "42.0" and "70000" become 8-byte doubles. Signs are separate tokens, so the
    // value is never negative here.
    if (value >= 0 && value <= 65535 && value == static_cast<double>(static_cast<int>(value)) &&
        text.find_first_of(".eE") == std::string::npos) {
      out_ += static_cast<char>(kPtgInt);
      PutU16(out_, static_cast<std::uint16_t>(value));
    } else {
      out_ += static_cast<char>(kPtgNum);
      PutU64(out_, std::bit_cast<std::uint64_t>(value));
    }
  }

  void String(const std::string& text) {
    const std::u16string wide = Utf8ToUtf16(text);
    // The length limit counts UTF-16 units. The flag byte 1 written below marks 16-bit characters,
    // which follow.
    if (wide.size() > 255) throw TBiffFormulaError("String is too long");
    out_ += static_cast<char>(kPtgStr);
    PutU8(out_, static_cast<std::uint8_t>(wide.size()));
    PutU8(out_, 1);
    for (char16_t c : wide) PutU16(out_, c);
  }

  // A cell or an area (A1:B2, on this sheet or, with ixti >= 0, another).
  void Reference(char cls, int ixti) {
    const CellRef first = ParseRef(Peek().text);
    ++pos_;
    // An area needs a reference right after ":"; otherwise only the first cell is taken, and Range
    // handles the ":".
    const bool area = Peek().kind == LexKind::kOp && Peek().text == ":" && Peek(1).kind == LexKind::kRef;
    if (area) {
      const CellRef last = ParseRef(Peek(1).text);
      pos_ += 2;
      out_ += static_cast<char>((ixti >= 0 ? kPtgArea3d : kPtgArea) | ClassBits(cls));
      if (ixti >= 0) PutU16(out_, static_cast<std::uint16_t>(ixti));
      PutU16(out_, static_cast<std::uint16_t>(first.row));
      PutU16(out_, static_cast<std::uint16_t>(last.row));
      PutU16(out_, ColumnWord(first));
      PutU16(out_, ColumnWord(last));
      return;
    }
    out_ += static_cast<char>((ixti >= 0 ? kPtgRef3d : kPtgRef) | ClassBits(cls));
    if (ixti >= 0) PutU16(out_, static_cast<std::uint16_t>(ixti));
    PutRefBody(out_, first);
    PutU16(out_, ColumnWord(first));
  }

  void Name(char cls) {
    const std::string name = Peek().text;
    ++pos_;
    SkipSpace();
    // A name without "(" may only be TRUE or FALSE, in any letter case.
    if (!(Peek().kind == LexKind::kPunct && Peek().text == "(")) {
      const std::string upper = UpperAscii(name);
      if (upper == "TRUE" || upper == "FALSE") {
        out_ += static_cast<char>(kPtgBool);
        PutU8(out_, upper == "TRUE" ? 1 : 0);
        return;
      }
      throw TBiffFormulaError("Name \"" + name + "\" is not known");
    }
    ++pos_;
    const TBiffFunction* f = FindBiffFunction(name);
    if (!f) throw TBiffFormulaError("Function " + name + " is not supported");
    int args = 0;
    SkipSpace();
    if (Peek().kind == LexKind::kPunct && Peek().text == ")") {
      ++pos_;
    } else {
      for (;;) {
        SkipSpace();
        const Lex& l = Peek();
        // An empty slot, as in "IF(A1,,2)", becomes a missing-argument token and still counts as
        // an argument.
        if (l.kind == LexKind::kPunct && (l.text == "," || l.text == ";" || l.text == ")")) {
          out_ += static_cast<char>(kPtgMissArg);
        } else {
          // Each argument is parsed in the class the function wants at that position.
          Comparison(f->ArgClass(args));
        }
        ++args;
        SkipSpace();
        const Lex& next = Peek();
        if (next.kind == LexKind::kPunct && (next.text == "," || next.text == ";")) {
          ++pos_;
          continue;
        }
        if (next.kind == LexKind::kPunct && next.text == ")") {
          ++pos_;
          break;
        }
        if (next.kind == LexKind::kEnd) throw TBiffFormulaError("\")\" is missing");
        throw TBiffFormulaError("Unexpected \"" + next.text + "\"");
      }
    }
    if (args < f->MinArgs || args > f->MaxArgs)
      throw TBiffFormulaError("Function " + name + " cannot be called with " + std::to_string(args) + " arguments");
    // A function giving a value stays a value where a reference is expected.
    const char token_class = f->Result == 'v' && cls == 'r' ? 'v' : cls;
    // Fixed-arity functions are written without an argument count; variable ones carry the count
    // in one byte.
    if (f->MinArgs == f->MaxArgs) {
      out_ += static_cast<char>(kPtgFunc | ClassBits(token_class));
      PutU16(out_, f->Number);
    } else {
      out_ += static_cast<char>(kPtgFuncVar | ClassBits(token_class));
      PutU8(out_, static_cast<std::uint8_t>(args));
      PutU16(out_, f->Number);
    }
  }

  std::vector<Lex> lex_;
  size_t pos_ = 0;
  int depth_ = 0;
  TBiffWorkbook* links_;
  std::string out_;
};

}  // namespace

std::string TBiffFormulaCompiler::Compile(std::string_view formula) const {
  std::string tokens = Parser(Tokenize(formula), links_).Run();
  // The length limit applies to the compiled tokens, not to the text.
  if (tokens.size() > 1800) throw TBiffFormulaError("Formula is too long");
  return tokens;
}

}  // namespace rs::xls
