// The built-in page templates, used when the templates folder holds no file of the name.
// The texts are single lines; callers depend on them byte for byte (form field names, the
// not-found page), so edit them only together with the code that fills their variables.
// form_begin and print carry a generator meta tag whose name attribute is deliberately unquoted.
#include <array>
#include <string_view>

#include "server/web/server_template.h"

namespace rs {
namespace {

// Pairs a template name with its text; the name is a string_view, so BuiltInTemplate compares it
// byte by byte and case-sensitively, "Error404" not matching "error404".
struct BuiltIn {
  // Names must stay unique: the search returns the first match, so a later entry with a name
  // already used could never be returned.
  std::string_view name;
  // Points at a raw string literal with static storage, so the pointer handed out by
  // BuiltInTemplate stays valid for the whole run and must not be freed or written.
  const char* text;
};

// The element type and count are deduced from the initializers, so adding an entry needs no other
// change. The html( delimiter lets the texts hold double quotes without escapes. The echo names
// are what callers fill: ERROR in the error pages; HEADER, FILE, NAME and DESCRIPTION in the list
// pieces; TITLE, HTML_INIT, HTML_CODE, REPORT, SESSION, BCOLOR, COLSPAN and CAPTION in form_begin;
// SESSION, REPORT and PRINTERS in print. The form_ control pieces are filled by the web controls.
// form_select holds only the opening tag, since the options and the closing tag are appended in
// code.
constexpr std::array kBuiltIns = {
    BuiltIn{"error404",
            R"html(<html><head><title>Not found</title></head><body><h1><b>ERROR 404</b><br>Not found</h1><h3><!--#echo var="ERROR"--></h3><body></html>)html"},
    BuiltIn{"error500",
            R"html(<html><head><title>Internal error</title></head><body><h1><b>ERROR 500</b><br>Internal error</h1><h3><!--#echo var="ERROR"--></h3><body></html>)html"},
    BuiltIn{"list_begin",
            R"html(<table width="750" border="0" cellspacing="0" cellpadding="0">)html"},
    BuiltIn{"list_header",
            R"html(<tr><td bgcolor="#DDDDDD" colspan="2"><b><!--#echo var="HEADER"--></b></td></tr>)html"},
    BuiltIn{"list_line",
            R"html(<tr><td valign="top"><a href="result?report=<!--#echo var="FILE"-->" target=_blank><!--#echo var="NAME"--></a></td><td><!--#echo var="DESCRIPTION"--></td></tr>)html"},
    BuiltIn{"list_end",
            R"html(</table>)html"},
    BuiltIn{"form_begin",
            R"html(<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><meta name=Generator content="Report Server"><title><!--#echo var="TITLE"--></title></head><body  bgcolor="#FFFFFF" text="#000000" <!--#echo var="HTML_INIT"-->><script>history.forward()</script><!--#echo var="HTML_CODE"--><table border="0" cellspacing="0" cellpadding="0" align="center"><tr height="100%"><td width="100%" align="center" valign="middle"><form method="get" action="result"><input type="hidden" name="report" value="<!--#echo var="REPORT"-->"><input type="hidden" name="pagenav" value="0"><input type="hidden" name="multipage" value="0"><input type="hidden" name="sessionid" value="<!--#echo var="SESSION"-->"><table border="0" cellspacing="0" cellpadding="0" bgcolor="<!--#echo var="BCOLOR"-->" align="center" style="border: solid 1px #000000"><tr height="20"><td style="font-family: Arial; font-weight: bold; font-size: 14px; color: #FFFFFF; background-color: #000080;" align="center" valign="middle" colspan="<!--#echo var="COLSPAN"-->"><!--#echo var="CAPTION"--></td></tr>)html"},
    BuiltIn{"form_end",
            R"html(<tr height="10"><td style="font-size:1px" colspan="<!--#echo var="COLSPAN"-->">&nbsp;</td></tr></table></form></td></tr></table></body></html>)html"},
    BuiltIn{"form_label",
            R"html(<font style="font-family: <!--#echo var="FONT_NAME"-->; font-size: <!--#echo var="FONT_SIZE"-->px; color: <!--#echo var="FONT_COLOR"-->; background-color: <!--#echo var="BCOLOR"-->;"><!--#echo var="CAPTION"--></font>)html"},
    BuiltIn{"form_text",
            R"html(<input type="<!--#echo var="VISIBLE"-->" name="<!--#echo var="NAME"-->" value="<!--#echo var="VALUE"-->" id="<!--#echo var="NAME"-->" size="<!--#echo var="SIZE"-->" maxlength="<!--#echo var="LENGTH"-->" <!--#echo var="READONLY"-->>)html"},
    BuiltIn{"form_date",
            R"html(<input type="<!--#echo var="VISIBLE"-->" name="<!--#echo var="NAME"-->" value="<!--#echo var="VALUE"-->" id="<!--#echo var="NAME"-->" size="<!--#echo var="SIZE"-->" maxlength="<!--#echo var="LENGTH"-->" <!--#echo var="READONLY"-->>)html"},
    BuiltIn{"form_memo",
            R"html(<textarea name="<!--#echo var="NAME"-->" rows="<!--#echo var="ROWS"-->" cols="<!--#echo var="COLS"-->" wrap="virtual"><!--#echo var="TEXT"--></textarea>)html"},
    BuiltIn{"form_checkbox",
            R"html(<input type="checkbox" name="<!--#echo var="NAME"-->" value="<!--#echo var="NAME"-->" <!--#echo var="CHECKED"-->><font style="font-family: <!--#echo var="FONT_NAME"-->; font-size: <!--#echo var="FONT_SIZE"-->px;color: <!--#echo var="FONT_COLOR"-->; background-color: <!--#echo var="BCOLOR"-->;"><!--#echo var="CAPTION"--></font>)html"},
    BuiltIn{"form_radio",
            R"html(<input type="radio" name="<!--#echo var="NAME"-->" value="<!--#echo var="VALUE"-->" <!--#echo var="CHECKED"-->><font style="font-family: <!--#echo var="FONT_NAME"-->; font-size: <!--#echo var="FONT_SIZE"-->px; color: <!--#echo var="FONT_COLOR"-->; background-color: <!--#echo var="BCOLOR"-->;"><!--#echo var="CAPTION"--></font>)html"},
    BuiltIn{"form_select",
            R"html(<select size="1" name="<!--#echo var="NAME"-->">)html"},
    BuiltIn{"form_button",
            R"html(<input type="submit" size="<!--#echo var="SIZE"-->" value="<!--#echo var="VALUE"-->">)html"},
    BuiltIn{"print",
            R"html(<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><meta name=Generator content="Report Server"><title>Print dialog</title></head><body><table border="0" cellspacing="0" cellpadding="0" align="center"><tr height="100%"><td width="100%" align="center" valign="middle"><form method="post" action="index.html"><input type="hidden" name="cacheid" value="<!--#echo var="SESSION"-->"><input type="hidden" name="report" value="<!--#echo var="REPORT"-->"><input type="hidden" name="prn" value="2"><table style="font-family: Arial; font-size: 12px; border: solid 1px #000000" border="0" width="600px" cellspacing="0" cellpadding="0" bgcolor="EEEEEE" align="center"><tr height="20"><td style="font-weight: bold; color: #FFFFFF; background-color: #000080;" align="center" valign="middle" colspan="3">Print</td></tr><tr height="10"><td style="font-size:1px">&nbsp;</td></tr><tr><td size="20px">&nbsp;</td><td><p>Printer name &nbsp;<select size="1" width="20" name="printer"><!--#echo var="PRINTERS"--></select></p><p>Pages (enter page numbers and/or page ranges, example: 1,3,5-7) &nbsp;<input type="text" name="pages" value="" size="25"></p><p>Number of copies &nbsp;<input type="text" size="6" name="copies" value="1"></p><p>Collate pages &nbsp;<input type="checkbox" name="collate" value="1" checked></p><p>Reverse order &nbsp;<input type="checkbox" name="reverse" value="1"></p></td><td size="20px">&nbsp;</td></tr><tr height="10"><td style="font-size:1px">&nbsp;</td></tr><tr><td align="center" colspan="3"><hr><input type="submit" value="Print">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<input type="button" onclick="javascript: window.location='index.html';" value="Cancel"></td></tr><tr height="10"><td style="font-size:1px">&nbsp;</td></tr></table></form></td></tr></table></body></html>)html"},
};

}  // namespace

// A linear search over the table; a null result tells SetTemplate to leave its lines untouched. A
// template file of the same name is tried before this and wins.
const char* BuiltInTemplate(std::string_view name) {
  // Compares the whole name, so a prefix such as "form" matches nothing.
  for (const BuiltIn& b : kBuiltIns)
    if (b.name == name) return b.text;
  // Returned for any name not in the table, including an empty one.
  return nullptr;
}

}  // namespace rs
