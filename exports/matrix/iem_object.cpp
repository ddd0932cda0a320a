/*
 * Stores a placed object's picture as either a bitmap or metafile bytes, and moves it in and out
 * of a shared picture cache. Bitmaps go into the cache in a byte form: a four-byte tag, width and
 * height as two 32-bit integers, then the raw pixels. UnpackImage reverses that form. GetImage and
 * GetMetafile load the cached entry once, keyed by ImageIndex. UnloadImage adds a held picture to
 * the cache only while it has no index yet, so repeated load and unload cycles reuse one cache
 * entry.
 */
#include "exports/matrix/iem_object.h"

#include <cstring>
#include <exception>

#include "engine/export/picture_cache.h"

namespace rs::engine {
namespace {

constexpr char kImageMagic[4] = {'R', 'S', 'I', '1'};
// Four tag bytes followed by the two 32-bit sizes.
constexpr size_t kImageHeader = 12;

}  // namespace

std::string PackImage(const Image& image) {
  // Each pixel takes four bytes, so a 3×2 image packs to 12 + 6·4 = 36 bytes.
  std::string bytes(kImageHeader + image.pixels.size() * 4, '\0');
  std::memcpy(bytes.data(), kImageMagic, 4);
  const int32_t size[2] = {image.width, image.height};
  std::memcpy(bytes.data() + 4, size, 8);
  // The copy is skipped for an empty image, whose data() may be null even though the size is zero.
  if (!image.pixels.empty()) std::memcpy(bytes.data() + kImageHeader, image.pixels.data(), image.pixels.size() * 4);
  return bytes;
}

Image UnpackImage(const std::string& bytes) {
  // Input that is too short or carries the wrong tag unpacks to an empty Image rather than
  // failing.
  if (bytes.size() < kImageHeader || std::memcmp(bytes.data(), kImageMagic, 4) != 0) return {};
  int32_t size[2];
  std::memcpy(size, bytes.data() + 4, 8);
  if (size[0] <= 0 || size[1] <= 0) return {};
  const size_t count = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
  // The length must match exactly: a 3×2 header needs 36 bytes, and 35 or 37 bytes give an empty
  // Image.
  if (bytes.size() != kImageHeader + count * 4) return {};
  Image image(size[0], size[1]);
  std::memcpy(image.pixels.data(), bytes.data() + kImageHeader, count * 4);
  return image;
}

const Image* TfrxIEMObject::GetImage() {
  if (IsMetaFile) return nullptr;
  // image_ is created before the read, so a failed read keeps an empty held image and is not
  // retried on the next call.
  if (!image_ && ImageIndex >= 0 && PictureCacheRef) {
    image_ = std::make_unique<Image>();
    try {
      *image_ = UnpackImage(PictureCacheRef->Bytes(static_cast<size_t>(ImageIndex)));
    } catch (const std::exception&) {
      // A picture that cannot be read back stays empty; the export goes on.
    }
  }
  return image_.get();
}

const std::string* TfrxIEMObject::GetMetafile() {
  if (!IsMetaFile) return nullptr;
  if (!metafile_ && ImageIndex >= 0 && PictureCacheRef) {
    metafile_ = std::make_unique<std::string>();
    try {
      *metafile_ = PictureCacheRef->Bytes(static_cast<size_t>(ImageIndex));
    } catch (const std::exception&) {
    }
  }
  return metafile_.get();
}

void TfrxIEMObject::SetImage(Image image) {
  // Clearing ImageIndex makes the next UnloadImage add the new picture to the cache instead of
  // keeping the old entry.
  metafile_.reset();
  IsMetaFile = false;
  ImageIndex = -1;
  image_ = std::make_unique<Image>(std::move(image));
}

void TfrxIEMObject::SetMetafile(std::string emf) {
  image_.reset();
  IsMetaFile = true;
  ImageIndex = -1;
  metafile_ = std::make_unique<std::string>(std::move(emf));
}

void TfrxIEMObject::UnloadImage() {
  if (!PictureCacheRef) return;  // nowhere to keep it: the loaded copy is all there is
  if (image_) {
    // A picture that is already cached, or empty, is not added. An empty one is just dropped and
    // leaves HasPicture false.
    if (ImageIndex < 0 && !image_->Empty())
      ImageIndex = static_cast<int>(PictureCacheRef->Add(PackImage(*image_)).id);
    image_.reset();
  } else if (metafile_) {
    if (ImageIndex < 0 && !metafile_->empty()) ImageIndex = static_cast<int>(PictureCacheRef->Add(*metafile_).id);
    metafile_.reset();
  }
}

void TfrxIEMObject::MovePictureTo(TfrxIEMObject& other) {
  // Any picture `other` held is replaced. This object keeps its cache pointer but no longer has a
  // picture.
  other.image_ = std::move(image_);
  other.metafile_ = std::move(metafile_);
  other.ImageIndex = ImageIndex;
  other.IsMetaFile = IsMetaFile;
  other.PictureCacheRef = PictureCacheRef;
  ImageIndex = -1;
  IsMetaFile = false;
}

}  // namespace rs::engine
