/*
 * Writes a PDF body one object at a time, recording each object's byte offset, and ends with a
 * cross-reference table and trailer built from those offsets. Numbers from Reserve are 1-based,
 * and BeginObject accepts each reserved number exactly once. Finish writes null for any number
 * left unwritten, so every entry in the table points at an object. Every byte goes through Write,
 * which tracks the position and, when asked, the MD5.
 */
#include "exports/pdf/pdf_file_writer.h"

#include <stdexcept>

#include "exports/pdf/pdf_syntax.h"
#include "platform/bytes/deflate_stage.h"

namespace rs::pdf {
namespace {

// A reserved slot not yet written; BeginObject accepts only slots that still hold it.
constexpr std::uint64_t kUnwritten = ~std::uint64_t{0};

// "0000012345 00000 n" + CR LF: each entry of the table is exactly 20 bytes.
void AppendXrefEntry(std::string& out, std::uint64_t offset) {
  std::string digits = std::to_string(offset);
  // Pads to ten digits: 12345 becomes "0000012345".
  out.append(10 - std::min<std::size_t>(10, digits.size()), '0');
  out += digits;
  out += " 00000 n\r\n";
}

}  // namespace

PdfFileWriter::PdfFileWriter(std::ostream& out, bool digest) : out_(out), digest_(digest) {}

void PdfFileWriter::Write(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw std::runtime_error("cannot write the PDF file");
  // The digest sees exactly the bytes of the file, in order.
  if (digest_) md5_.Update(bytes);
  // Where the next object begins, which BeginObject records as its offset.
  position_ += bytes.size();
}

void PdfFileWriter::WriteHeader(std::string_view version) {
  std::string header = "%PDF-";
  header += version;
  header += "\r\n%\xE2\xE3\xCF\xD3\r\n";
  Write(header);
}

int PdfFileWriter::Reserve() {
  offsets_.push_back(kUnwritten);
  // Read after the push, so the first number is 1; 0 is left for the table's free entry.
  return static_cast<int>(offsets_.size());
}

void PdfFileWriter::BeginObject(int number) {
  if (number < 1 || number > static_cast<int>(offsets_.size()) || offsets_[number - 1] != kUnwritten)
    throw std::logic_error("PDF object " + std::to_string(number) + " was not reserved or is written twice");
  offsets_[number - 1] = position_;
  std::string line;
  AppendInteger(line, number);
  line += " 0 obj\n";
  Write(line);
}

void PdfFileWriter::WriteObject(int number, std::string_view body) {
  BeginObject(number);
  std::string text(body);
  text += "\nendobj\n";
  Write(text);
}

void PdfFileWriter::WriteEncodedStream(int number, std::string_view entries, std::string_view data) {
  BeginObject(number);
  std::string dictionary = "<</Length ";
  AppendInteger(dictionary, static_cast<std::int64_t>(data.size()));
  dictionary += entries;
  dictionary += ">>\nstream\n";
  Write(dictionary);
  Write(data);
  Write("\nendstream\nendobj\n");
}

void PdfFileWriter::WriteStream(int number, std::string_view entries, std::string_view data, bool compress, int level) {
  if (!compress) {
    WriteEncodedStream(number, entries, data);
    return;
  }
  // WriteEncodedStream takes /Length from the compressed bytes, not the original data.
  std::string packed = Deflate(data, DeflateOptions::Zlib(level));
  std::string all = "/Filter/FlateDecode";
  all += entries;
  WriteEncodedStream(number, all, packed);
}

Md5Digest PdfFileWriter::ContentDigest() {
  // Covers the bytes written so far, so an identifier taken from it cannot include the trailer
  // that Finish writes with it.
  if (!digest_) throw std::logic_error("the PDF writer keeps no digest");
  return md5_.Finish();
}

void PdfFileWriter::Finish(int root, int info, std::string_view id_hex) {
  // The nulls give every reserved number an offset before the table is built.
  for (std::size_t i = 0; i < offsets_.size(); ++i)
    if (offsets_[i] == kUnwritten) WriteObject(static_cast<int>(i + 1), "null");
  const std::uint64_t xref_at = position_;
  std::string table = "xref\r\n0 ";
  // Object 0 counts too: 40 reserved objects give /Size 41.
  AppendInteger(table, static_cast<std::int64_t>(offsets_.size() + 1));
  table += "\r\n0000000000 65535 f\r\n";
  for (std::uint64_t offset : offsets_) AppendXrefEntry(table, offset);
  table += "trailer\r\n<</Size ";
  AppendInteger(table, static_cast<std::int64_t>(offsets_.size() + 1));
  table += "/Root ";
  AppendInteger(table, root);
  table += " 0 R/Info ";
  AppendInteger(table, info);
  table += " 0 R/ID[<";
  table += id_hex;
  table += "><";
  table += id_hex;
  table += ">]>>\r\nstartxref\r\n";
  AppendInteger(table, static_cast<std::int64_t>(xref_at));
  table += "\r\n%%EOF\r\n";
  Write(table);
  out_.flush();
  if (!out_) throw std::runtime_error("cannot write the PDF file");
}

}  // namespace rs::pdf
