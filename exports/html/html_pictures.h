// The picture file formats of the HTML table export and how a cell's bitmap becomes one.
#pragma once

#include <string>

#include "platform/image/image.h"

namespace rs {
class FontService;
}

namespace rs::engine {

enum class TfrxHTMLPictureType { gpPNG, gpBMP, gpJPG, gpGIF, gpEMF, gpWMF };

// "png", "bmp", "jpg", "gif", "emf", "wmf".
const char* HtmlPictureExtension(TfrxHTMLPictureType type);

// The file bytes of the picture. PNG and BMP show it over white paper (no transparency, so
// every browser shows the same); EMF and WMF hold it as one bitmap of its size. Raises
// ImageError when the encoder fails.
std::string EncodeHtmlPicture(const Image& picture, TfrxHTMLPictureType type, FontService& fonts);

}  // namespace rs::engine
