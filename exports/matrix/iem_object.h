// TfrxIEMObject: the content of one placed grid object: text lines or an empty bordered cell,
// its style, its rectangle in report units and where it came from.
#pragma once

#include <string>
#include <vector>

#include "engine/model/component.h"
#include "exports/matrix/iem_style.h"

namespace rs::engine {

struct TfrxIEMObject {
  std::vector<std::string> Memo;  // text lines
  std::string URL;
  int StyleIndex = 0;
  TfrxIEMStyle* Style = nullptr;  // shared with the matrix's style list, not owned
  bool IsText = true;
  bool IsRichText = false;
  bool IsDialogObject = false;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  TfrxIEMObject* Parent = nullptr;  // the object this fragment was split from
  int Counter = 0;                  // free for the filters (marks written objects)
  const TfrxComponent* Link = nullptr;  // source object of dialog controls
  bool RTL = false;
  std::string Anchor;
  bool Cached = false;
  bool Footer = false;  // the source object sits on the page footer band the filter set
  bool Header = false;  // ... on the page header band
  std::string Name;     // the source object's name
  bool HTMLTags = false;
  int ImageIndex = -1;  // index in the picture cache, -1 = none
  double LineSpacing = 0;
};

}  // namespace rs::engine
