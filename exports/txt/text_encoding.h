// The encoding of the text formats (CSV, plain text): UTF-8 unless a code page is asked for, the
// OEM code page (the format's oemcodepage setting), else the ANSI code page when the host's locale
// configures one. A code page the host cannot convert is refused here, before any file exists.
#pragma once

#include "exports/formats/format_settings.h"

namespace rs::engine {

inline constexpr int kUtf8CodePage = 65001;

struct TextEncoding {
  bool oem_codepage = false;
  int ansi_code_page = 0;  // 0: the host's
  int oem_code_page = 0;
  bool utf8 = true;
};

// Throws CodePageError for a configured code page iconv does not know.
TextEncoding ReadTextEncoding(const FormatSettingsSource& settings);

// The code page a text filter writes in, from its fields: the OEM page when asked for, else
// UTF-8 when asked for, else the ANSI page; a page of 0 is the host's.
int OutputCodePage(bool oem, int oem_page, bool utf8, int ansi_page);

}  // namespace rs::engine
