// Pictures in RTF cells: "{\pict ...}" groups holding the picture's bytes as hexadecimal digits,
// 64 bytes (128 digits) per line. PNG and JPEG pictures carry their size in pixels (\picw,
// \pich), metafiles theirs in hundredths of a millimetre; every picture also carries the size it
// is shown at in twips (\picwgoal, \pichgoal), so readers show it at the object's size whatever
// resolution they assume.
#pragma once

#include <string>
#include <string_view>

#include "platform/image/image.h"

namespace rs::engine {

// How the export embeds pictures: PNG (also for GIF and WMF, which RTF readers do not take as
// blips), JPEG, EMF, or (BMP) a Windows metafile holding the bitmap.
enum class TfrxRTFPictureType { gpPNG, gpBMP, gpJPG, gpGIF, gpEMF, gpWMF };

// The hexadecimal form of bytes: upper-case digits, 64 bytes per line, each line ended by CR LF.
void AppendRtfHex(std::string& out, std::string_view bytes);

// The "{\pict...}" group of a bitmap (which has pixels) in the given form; shown at its pixel size
// (one pixel per report unit, 96 per inch).
std::string RtfBitmapPicture(const Image& image, TfrxRTFPictureType type);
// The "{\pict\emfblip...}" group of EMF bytes, shown at the metafile's frame; empty when the
// bytes hold no picture.
std::string RtfMetafilePicture(std::string_view emf);

}  // namespace rs::engine
