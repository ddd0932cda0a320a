#include "platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <utility>

namespace rs {
namespace {

std::atomic<int> g_ansi{kDefaultAnsiCodePage};
std::atomic<int> g_oem{kDefaultOemCodePage};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string IconvName(int code_page) { return code_page == 65001 ? "UTF-8" : "CP" + std::to_string(code_page); }

// This thread's converters, opened at first use and closed when the thread ends.
class Converters {
 public:
  ~Converters() {
    for (auto& [key, cd] : open_)
      if (cd != kNoConverter) iconv_close(cd);
  }
  // nullptr-like kNoConverter when iconv does not know the code page.
  iconv_t Get(int code_page, bool to_code_page) {
    auto [it, added] = open_.try_emplace({code_page, to_code_page}, kNoConverter);
    if (added && code_page > 0) {
      const std::string name = IconvName(code_page);
      it->second = to_code_page ? iconv_open(name.c_str(), "UTF-8") : iconv_open("UTF-8", name.c_str());
    }
    if (it->second != kNoConverter) iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // initial state
    return it->second;
  }

  // Whether the code page writes the 128 ASCII characters as the same bytes (every Windows code
  // page but the EBCDIC ones), so that ASCII text needs no conversion.
  bool KeepsAscii(int code_page, iconv_t to_code_page) {
    auto [it, added] = keeps_ascii_.try_emplace(code_page, false);
    if (added) {
      std::string ascii(128, '\0');
      for (int c = 0; c < 128; ++c) ascii[c] = static_cast<char>(c);
      std::string out(256, '\0');
      char* in = ascii.data();
      char* dst = out.data();
      size_t in_left = ascii.size(), out_left = out.size();
      const size_t rc = iconv(to_code_page, &in, &in_left, &dst, &out_left);
      iconv(to_code_page, nullptr, nullptr, nullptr, nullptr);
      it->second = rc != static_cast<size_t>(-1) && in_left == 0 && out.size() - out_left == ascii.size() &&
                   out.compare(0, ascii.size(), ascii) == 0;
    }
    return it->second;
  }

 private:
  std::map<std::pair<int, bool>, iconv_t> open_;
  std::map<int, bool> keeps_ascii_;
};

Converters& ThreadConverters() {
  thread_local Converters converters;
  return converters;
}

iconv_t Converter(int code_page, bool to_code_page) {
  const iconv_t cd = ThreadConverters().Get(code_page, to_code_page);
  if (cd == kNoConverter) throw CodePageError(code_page);
  return cd;
}

// Bytes to pass over where the converter stops: the whole sequence the lead byte announces when
// its continuation bytes are there, so that a character the code page lacks, or a sequence of the
// right shape that is still no character (a surrogate, an overlong form), costs one replacement;
// 1 for a byte that starts none or a sequence cut short, so that the text after it survives.
// This is no decoder (the converter decodes): only the length of what it refused.
size_t Utf8CharLength(const char* p, size_t left) {
  const auto lead = static_cast<unsigned char>(p[0]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  for (size_t i = 1; i < length; ++i)
    if (i >= left || (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  return length;
}

// Runs the conversion; at input it cannot convert, `skip` says how many bytes to pass over and
// `replacement` is written instead.
template <class Skip>
std::string Convert(iconv_t cd, std::string_view input, std::string_view replacement, Skip skip) {
  std::string out;
  out.resize(input.size() + 16);
  size_t used = 0;
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  while (true) {
    char* dst = out.data() + used;
    size_t out_left = out.size() - used;
    const size_t rc = in_left == 0 ? iconv(cd, nullptr, nullptr, &dst, &out_left) : iconv(cd, &in, &in_left, &dst, &out_left);
    used = out.size() - out_left;
    if (rc != static_cast<size_t>(-1)) {
      if (in_left == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // EILSEQ: a character the target cannot hold or a malformed one; EINVAL: one cut short at the
    // end. Both are passed over and replaced.
    const size_t n = std::max<size_t>(1, std::min(skip(in, in_left), in_left));
    out.resize(std::max(out.size(), used + replacement.size() + 16));
    std::copy(replacement.begin(), replacement.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
    used += replacement.size();
    in += n;
    in_left -= n;
    if (in_left == 0) break;
  }
  out.resize(used);
  return out;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

CodePageError::CodePageError(int code_page)
    : std::runtime_error("code page " + std::to_string(code_page) + " is not available") {}

int AnsiCodePage() { return g_ansi.load(std::memory_order_relaxed); }
int OemCodePage() { return g_oem.load(std::memory_order_relaxed); }

void SetAnsiCodePage(int code_page) {
  if (!IsCodePageAvailable(code_page)) throw CodePageError(code_page);
  g_ansi.store(code_page, std::memory_order_relaxed);
}

void SetOemCodePage(int code_page) {
  if (!IsCodePageAvailable(code_page)) throw CodePageError(code_page);
  g_oem.store(code_page, std::memory_order_relaxed);
}

bool IsCodePageAvailable(int code_page) {
  try {
    Converter(code_page, true);
    Converter(code_page, false);
    return true;
  } catch (const CodePageError&) {
    return false;
  }
}

std::string Utf8ToCodePage(std::string_view utf8, int code_page, char replacement) {
  const iconv_t cd = Converter(code_page, true);
  // Most text of most reports is ASCII: it passes unchanged through every code page that keeps it.
  if (IsAscii(utf8) && ThreadConverters().KeepsAscii(code_page, cd)) return std::string(utf8);
  return Convert(cd, utf8, std::string_view(&replacement, 1), Utf8CharLength);
}

std::string CodePageToUtf8(std::string_view bytes, int code_page) {
  const iconv_t cd = Converter(code_page, false);
  return Convert(cd, bytes, "\xEF\xBF\xBD", [](const char*, size_t) { return size_t{1}; });
}

}  // namespace rs
