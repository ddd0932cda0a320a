// The report outline beside the pages: a tree of links, each to a marker at its place on the page.
#include "engine/prepared/prepared_pages.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/html_div_export.h"

namespace rs::engine {
namespace {

// Every div is absolutely positioned by the base rules; the outline column and the report beside
// it are placed explicitly.
const char kOutlineStyle[] =
    ".outlineCSS{list-style:none;margin:0;padding-left:1.2em;font:10pt Arial, sans-serif;}"
    ".outlineNode{color:black;text-decoration:none;}"
    ".outlineNode:hover{text-decoration:underline;}"
    ".drop, .dropM{display:inline-block;width:1em;margin-left:-1em;cursor:pointer;font-family:monospace;}"
    ".blockOutline{position:fixed;left:0;top:0;bottom:0;width:16em;overflow:auto;background:#f4f4f4;"
    "box-sizing:border-box;padding-top:5mm;"
    "border-right:1px solid #ccc;}"
    ".blockReport{position:relative;margin-left:16em;}"
    ".blockTableOutline{width:100%;}";

// Puts a "+" before every nested list (collapsed) that opens it and turns into "-".
const char kOutlineScript[] =
    "<script>(function(){var lists=document.querySelectorAll('.blockOutline li>ul');"
    "for(var i=0;i<lists.length;i++){var ul=lists[i];ul.style.display='none';"
    "var t=document.createElement('span');t.className='drop';t.textContent='+';"
    "t.onclick=(function(u,s){return function(){var open=u.style.display=='none';"
    "u.style.display=open?'':'none';s.textContent=open?'-':'+';s.className=open?'dropM':'drop';};})(ul,t);"
    "ul.parentNode.insertBefore(t,ul.parentNode.firstChild);}})();</script>";

}  // namespace

const char* TfrxHTMLDivExport::OutlineStyleSheet() { return kOutlineStyle; }

void TfrxHTMLDivExport::WriteOutline() {
  Out() << "<div class = \"blockOutline\">";
  const std::vector<TfrxOutlineItem> none;
  const auto& items = Pages() ? Pages()->Outline : none;
  Out() << "<ul class=\"outlineCSS\">";
  int depth = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const int level = std::max(0, std::min(items[i].Level, depth + (i == 0 ? 0 : 1)));
    if (i > 0) {
      if (level > depth) Out() << "<ul>";
      else Out() << "</li>";
      for (int d = depth; d > level; --d) Out() << "</ul></li>";
    }
    depth = level;
    const std::string title = EscapeHTMLText(items[i].Text);
    Out() << "<li><a class = \"outlineNode\" href=\"#outline" << i << "\">" << title << "</a>";
  }
  if (!items.empty()) Out() << "</li>";
  for (int d = depth; d > 0; --d) Out() << "</ul></li>";
  Out() << "</ul></div><div style=\"clear: left;\"></div><div class = \"blockReport\">\r\n";
}

void TfrxHTMLDivExport::WriteOutlineEnd() { Out() << "</div>" << kOutlineScript << "\r\n"; }

void TfrxHTMLDivExport::WriteOutlineMarkers(int index) {
  if (!Outline || !Pages()) return;
  const auto& items = Pages()->Outline;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Page != index) continue;
    Out() << "<div id=\"outline" << i << "\" style=\"left:0;top:" << HTMLLength(items[i].Top)
          << ";width:0;height:0;\"></div>";
  }
}

}  // namespace rs::engine
