// TfrxIEMatrix: lays the absolutely positioned objects of prepared pages into a grid for the
// table-like filters. A filter sets the options, feeds the objects of one page (or of several,
// stacked with AddPage), calls Prepare once, then reads cells, objects, styles and edges.
//
// Prepare builds: sorted column and row edges (edges closer than Inaccuracy merge onto the larger
// one; rows taller than MaxCellHeight and columns wider than MaxCellWidth are subdivided), a
// Width x Height cell array holding the id of the object covering each cell (-1: none; later
// objects overwrite earlier ones), and splits every object that is not visible as one rectangle
// into fragments, so that each listed object with Exist set covers exactly its cells.
// Prepare may be called again only after Clear. One thread at a time.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/model/view.h"
#include "exports/matrix/iem_object.h"
#include "exports/matrix/iem_object_list.h"
#include "exports/matrix/iem_page.h"
#include "exports/matrix/iem_pos.h"
#include "exports/matrix/iem_style.h"

namespace rs {
class FontService;
}

namespace rs::engine {

class PictureCache;
class TextMeasurer;
class TfrxPreparedPages;

struct TfrxIEMBounds {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Prepare refused to build a grid of more cells than MaxCells allows.
class TfrxGridTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a filter hands the page background picture to the grid: only when it exports the
// background at all, and when the picture has something to show (a picture or a fill); an empty
// one would only cut every cell of the page into pieces.
bool ShowsBackground(const TfrxView& background, bool export_background);

class TfrxIEMatrix {
 public:
  // Rendered pictures are kept in a temporary file in temp_dir with use_file_cache (the
  // system's temporary folder when temp_dir is empty), else in memory.
  TfrxIEMatrix(bool use_file_cache = false, const std::string& temp_dir = "");
  ~TfrxIEMatrix();
  TfrxIEMatrix(const TfrxIEMatrix&) = delete;
  TfrxIEMatrix& operator=(const TfrxIEMatrix&) = delete;

  // Options (defaults as listed).
  double MaxCellHeight = 0;      // 0: no limit
  double MaxCellWidth = 0;
  double Inaccuracy = 0;         // edges closer than this merge
  bool RotatedAsImage = false;
  bool RichText = false;
  bool PlainRich = true;
  bool AreaFill = false;         // white background object under everything
  bool CropAreaFill = false;     // ... starting at (MinLeft, MinTop) instead of (0, 0)
  bool FramesOptimization = false;
  bool DeleteHTMLTags = false;
  bool BackgroundImage = false;
  bool Background = false;
  const TfrxPreparedPages* Report = nullptr;  // resolves "#anchor" URLs to "@page"
  bool Printable = true;
  bool Images = true;
  bool WrapText = false;
  bool EmptyLines = true;        // false: Prepare removes rows that hold no object
  bool BrushAsBitmap = true;
  bool EMFPictures = false;
  bool DotMatrix = false;        // every font size becomes 9
  // The most cells (columns x rows) Prepare may build; 0: no limit. A whole report stacked into
  // one grid grows with the report, and a grid past this raises TfrxGridTooLarge before any
  // cell is allocated.
  size_t MaxCells = 0;

  // Fonts that pictures are drawn with and text is wrapped with; the process-wide ones unless
  // set. Not owned; must outlive the matrix.
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }
  void SetTextMeasurer(const TextMeasurer& measurer) { measurer_ = &measurer; }
  PictureCache& Pictures() { return *picture_cache_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  double MaxWidth() const { return max_width_; }
  double MaxHeight() const { return max_height_; }
  double MinLeft() const { return min_left_; }
  double MinTop() const { return min_top_; }
  double Left() const { return left_; }
  double Top() const { return top_; }
  double DeltaY() const { return delta_y_; }

  // Objects whose Parent is one of these bands get Header / Footer set; not owned.
  void SetPageHeader(const TfrxComponent* band) { header_ = band; }
  void SetPageFooter(const TfrxComponent* band) { footer_ = band; }

  void AddObject(const TfrxView& obj);
  void AddDialogObject(const TfrxComponent& control);
  // Stacks the next page's objects below everything added so far.
  void AddPage(TfrxPrinterOrientation orientation, double width, double height, double left_margin,
               double top_margin, double right_margin, double bottom_margin, bool mirror_margins,
               int index);
  void Prepare();
  void Clear();

  // Object id of a cell; -1 for an empty cell or one outside the grid.
  int GetCell(int x, int y) const;
  // These two unload the picture of the object they returned the time before, so that walking
  // the grid holds one rendered picture in memory at a time.
  TfrxIEMObject* GetObject(int x, int y);
  TfrxIEMObject* GetObjectById(int obj_index);  // nullptr past the end
  TfrxIEMStyle* GetStyle(int x, int y) const;   // nullptr for an empty cell
  TfrxIEMStyle* GetStyleById(int style_index) const;
  double GetXPosById(int pos_index) const;
  double GetYPosById(int pos_index) const;
  double GetCellXPos(int x) const { return GetXPosById(x); }
  double GetCellYPos(int y) const { return GetYPosById(y); }
  void GetObjectPos(int obj_index, int& x, int& y, int& dx, int& dy) const;
  bool IsExist(int obj_index) const;
  static TfrxIEMBounds GetObjectBounds(const TfrxIEMObject& obj);
  double GetPageBreak(int page) const;
  double GetPageWidth(int page) const;
  double GetPageHeight(int page) const;
  double GetPageLMargin(int page) const;
  double GetPageTMargin(int page) const;
  double GetPageRMargin(int page) const;
  double GetPageBMargin(int page) const;
  bool GetPageMirrorMargin(int page) const;
  TfrxPrinterOrientation GetPageOrientation(int page) const;
  int GetPagesCount() const { return static_cast<int>(pages_.size()); }
  int GetStylesCount() const { return static_cast<int>(styles_.size()); }
  int GetObjectsCount() const { return static_cast<int>(objects_.size()); }
  // The character set the installed face of the font was made for (symbol fonts 2, Chinese
  // fonts without Latin letters 134, else 0), cached per font name; "Arial" stands in for a
  // font that cannot be resolved.
  int GetFontCharset(const TfrxFont& font);
  // Removes row y: later rows, and the page breaks below it, move up by its height. Ignored
  // outside 0..Height-1.
  void DeleteMatrixLine(int y);

 private:
  // A view to add, with its absolute position (temporary views have no parent of their own).
  struct Placement {
    const TfrxView& view;
    double left, top;
    const TfrxComponent* band;
    const TfrxView* source = nullptr;  // the report's object when `view` is a passing copy of it
  };
  void AddPlaced(const Placement& p);
  bool AddSpecial(const Placement& p);
  void AddShadowed(const Placement& p);
  void AddRectangle(const Placement& p);
  void AddPlain(const Placement& p);
  void FillContent(const Placement& p, TfrxIEMObject& obj);
  void FillText(const TfrxCustomMemoView& memo, TfrxIEMObject& obj);
  void FillPicture(const Placement& p, TfrxIEMObject& obj);
  FontService& Fonts() const;
  const TextMeasurer& Measurer() const;
  std::string ResolveURL(const TfrxView& view) const;
  TfrxIEMStyle BuildStyle(const TfrxView& view);
  void Append(std::unique_ptr<TfrxIEMObject> obj);
  void UpdateExtents(const TfrxIEMObject& obj, bool left_top);
  static void RecordPos(std::vector<TfrxIEMPos>& list, double value);
  int AddStyle(const TfrxIEMStyle& style);
  void SetStyle(TfrxIEMObject& obj, const TfrxIEMStyle& style);

  void InsertAreaFill();
  void PrepareEdges(std::vector<TfrxIEMPos>& list, double max_cell);
  void AssignCells();
  void FillGrid();
  void DeleteEmptyRows();
  void CheckSpans();
  void SplitObject(int id, int x, int y, int dx, int dy);
  void OptimizeFrames();
  int& Cell(int x, int y) { return matrix_[static_cast<size_t>(y) * width_ + x]; }

  std::vector<TfrxIEMObjectList> objects_;
  std::vector<std::unique_ptr<TfrxIEMStyle>> styles_;
  std::vector<TfrxIEMPos> xpos_, ypos_;
  std::vector<TfrxIEMPage> pages_;
  int width_ = 0, height_ = 0;
  double max_width_ = 0, max_height_ = 0;
  double min_left_ = 99999, min_top_ = 99999;
  double left_ = 0, top_ = 0;
  std::vector<int> matrix_;
  double delta_y_ = 0;
  const TfrxComponent* header_ = nullptr;
  const TfrxComponent* footer_ = nullptr;
  std::map<std::string, int> font_list_;
  TfrxIEMObject* prev_object_ = nullptr;
  std::unique_ptr<PictureCache> picture_cache_;
  FontService* fonts_ = nullptr;
  const TextMeasurer* measurer_ = nullptr;
};

}  // namespace rs::engine
