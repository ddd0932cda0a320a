// The output format of a report request by its code, as the format parameter selects it
// (FormatFromParam in server/core/server_format.h): the request vocabulary the clients use.
// Which writer serves a code is the format table's business (exports/formats/output_format.h).
#pragma once

namespace rs {

enum TfrxServerFormat {
  sfHTM, sfXML, sfXLS, sfRTF, sfCSV, sfTXT, sfPDF, sfJPG, sfBMP, sfTIFF, sfGIF, sfFRP, sfODS, sfODT, sfHTMD
};

}  // namespace rs
