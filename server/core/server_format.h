// The output format of a report request, as the format parameter selects it.
#pragma once

#include <string>

namespace rs {

enum TfrxServerFormat {
  sfHTM, sfXML, sfXLS, sfRTF, sfCSV, sfTXT, sfPDF, sfJPG, sfBMP, sfTIFF, sfGIF, sfFRP, sfODS, sfODT, sfHTMD
};

// The format parameter's value (any case) as a format; unknown values give sfHTMD.
TfrxServerFormat FormatFromParam(const std::string& value);

}  // namespace rs
