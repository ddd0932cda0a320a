/*
 * Reads a text format's encoding choices from its settings, refusing any configured code page the
 * host cannot convert, and resolves the single code page a filter ends up writing in.
 */
#include "exports/txt/text_encoding.h"

#include "platform/code_page.h"

namespace rs::engine {

TextEncoding ReadTextEncoding(const FormatSettingsSource& settings) {
  TextEncoding e;
  e.oem_codepage = settings.Flag("oemcodepage");
  e.ansi_code_page = settings.LocaleCodePage("ansicodepage");
  e.oem_code_page = settings.LocaleCodePage("oemcodepage");
  for (int code_page : {e.ansi_code_page, e.oem_code_page})
    if (code_page != 0 && !IsCodePageAvailable(code_page)) throw CodePageError(code_page);
  // UTF-8 is chosen only when OEM output is off and no ANSI page is configured; an ANSI page of
  // 1252, say, gives utf8 false.
  e.utf8 = !e.oem_codepage && e.ansi_code_page == 0;
  return e;
}

int OutputCodePage(bool oem, int oem_page, bool utf8, int ansi_page) {
  // OEM output wins over UTF-8 and ANSI, and a page of 0 or below falls back to the host's page.
  if (oem) return oem_page > 0 ? oem_page : rs::OemCodePage();
  if (utf8) return kUtf8CodePage;
  return ansi_page > 0 ? ansi_page : rs::AnsiCodePage();
}

}  // namespace rs::engine
