// TfrxIEMObject: the content of one placed grid object: text lines, an empty bordered cell or a
// rendered picture, its style, its rectangle in report units and where it came from.
//
// A rendered picture lives in the matrix's picture cache (ImageIndex); Image() and Metafile()
// load it back on demand and UnloadImage() drops the loaded copy again, so that a filter walking
// the grid holds one picture in memory at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/model/component.h"
#include "exports/matrix/iem_style.h"
#include "platform/image/image.h"

namespace rs::engine {

class PictureCache;

struct TfrxIEMObject {
  TfrxIEMObject() = default;
  explicit TfrxIEMObject(PictureCache* cache) : PictureCacheRef(cache) {}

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
  // The source object of dialog controls and pictures. It lives as long as the page it is on:
  // valid while that page is exported, not after.
  const TfrxComponent* Link = nullptr;
  bool RTL = false;
  std::string Anchor;
  bool Cached = false;
  bool Footer = false;  // the source object sits on the page footer band the filter set
  bool Header = false;  // ... on the page header band
  std::string Name;     // the source object's name
  bool HTMLTags = false;
  bool IsMetaFile = false;  // the picture is a metafile (EMF bytes) rather than a bitmap
  int ImageIndex = -1;      // index in the picture cache, -1 = none
  PictureCache* PictureCacheRef = nullptr;  // shared, not owned
  double LineSpacing = 0;

  // True when the object carries a picture (held or in the cache).
  bool HasPicture() const { return ImageIndex >= 0 || image_ || metafile_; }
  // The bitmap, loaded from the cache when not held; nullptr for a metafile or no picture. A
  // picture that fails to load comes back empty.
  const Image* GetImage();
  // The metafile's EMF bytes, loaded likewise; nullptr for a bitmap or no picture.
  const std::string* GetMetafile();
  void SetImage(Image image);
  void SetMetafile(std::string emf);
  // Stores a held picture in the cache (once) and frees the loaded copy.
  void UnloadImage();
  // Hands the picture over to `other` (a fragment that takes the content).
  void MovePictureTo(TfrxIEMObject& other);

 private:
  std::unique_ptr<Image> image_;
  std::unique_ptr<std::string> metafile_;
};

// The byte form a bitmap takes in the picture cache, and back (an empty picture for bytes that
// are not such a form).
std::string PackImage(const Image& image);
Image UnpackImage(const std::string& bytes);

}  // namespace rs::engine
