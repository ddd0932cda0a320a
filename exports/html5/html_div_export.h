// TfrxHTMLDivExport: prepared pages as HTML in which every object is an absolutely positioned
// element (a div, an img or inline SVG) inside one relatively positioned container per page. No
// grid is built: each object keeps its own box, so the page looks like the printed one.
//
// Files: stand-alone, FileName holds every page (or, with MultiPage, FileName is a folder of
// 1.html, 2.html, ... with the pictures and styles.css). In server mode the pages go to
// index.1.html, index.2.html, ... in the folder of FileName; FileName itself stays empty (or holds
// the head from the main template with MultiPage), and without MultiPage only the last page file
// receives the style sheet, which then holds every class of the export.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "exports/html/html_template_events.h"
#include "exports/html5/export_html_div_svg_parent.h"
#include "exports/html5/html_item_queue.h"

namespace rs::engine {

class TfrxBoundsGauge;
class TfrxCustomMemoView;
class TfrxLineView;
class TfrxPictureView;
class TfrxShapeView;

class TfrxHTMLDivExport : public TExportHTMLDivSVGParent {
 public:
  TfrxHTMLDivExport();
  ~TfrxHTMLDivExport() override;

  std::string Title;           // document title; the report's name when empty
  bool HTML5 = false;
  bool AllPictures = false;    // every object as a picture
  bool ExportAnchors = false;  // "#name" links go to the page of the anchor
  int PictureTag = 0;          // objects with this non-zero Tag become pictures
  bool UseTemplates = false;
  bool Print = false;          // the page prints itself when loaded
  TfrxHTMLExportGetNavTemplate OnGetNavTemplate;
  TfrxHTMLExportGetMainTemplate OnGetMainTemplate;
  TfrxHTMLExportGetToolbarTemplate OnGetToolbarTemplate;

  // The ".page" rule of the container; made on first use.
  TfrxCSSStyle& PageStyle();


  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

  // The report's name: its Name option, else its file name without folder and extension.
  std::string ReportTitle() const;

 private:
  void AddBaseRules();
  void WriteHead();
  void WriteEnd();
  void WriteNavigation();
  void WriteAnchors(int index);
  // The outline column (a tree of links to markers placed on the pages), its end and style.
  void WriteOutline();
  void WriteOutlineEnd();
  void WriteOutlineMarkers(int index);
  static const char* OutlineStyleSheet();
  int TotalPages() const;

  // The handlers, in the order they are asked.
  bool PictureTagHandler(const TfrxView& view);
  bool AllPicturesHandler(const TfrxView& view);
  bool TextHandler(const TfrxView& view);
  bool ShapeHandler(const TfrxView& view);
  bool LineHandler(const TfrxView& view);
  bool GradientHandler(const TfrxView& view);
  bool VectorHandler(const TfrxView& view);
  bool PictureHandler(const TfrxView& view);
  bool OtherHandler(const TfrxView& view);

  // Elements shared by the handlers.
  void FillElement(const TfrxView& view);
  void FrameElement(const TfrxView& view);
  void FrameElement(const TfrxView& view, const TfrxFrame& frame);
  void RenderPicture(const TfrxView& view, bool transparent_white);
  void VectorElement(const TfrxView& view);
  void FlushQueue();
  void PictureElement(const TfrxGraphic& graphic, double left, double top, bool sized, double width, double height);
  std::string GradientClass(uint32_t begin, uint32_t end, TfrxGradientStyle style);
  std::string TextClass(const TfrxCustomMemoView& memo);
  std::string TextMarkup(const TfrxCustomMemoView& memo, const std::string& text);
  std::string ObjectURL(const std::string& url) const;
  void AddLink(TfrxHTMLItem& item, const std::string& url) const;
  void DiagonalLine(const TfrxLineView& line);
  std::string ShapeSVG(const TfrxShapeView& shape) const;
  void Push(std::unique_ptr<TfrxHTMLItem> item);

  std::unique_ptr<TfrxCSSStyle> FPageStyle;
  std::unique_ptr<TfrxHTMLItemQueue> FQueue;
  std::set<std::string> FPageAnchors;  // anchor ids already placed on the current page
};

}  // namespace rs::engine
