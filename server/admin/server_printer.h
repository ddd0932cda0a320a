// The server's print queue. Printing joins in a later stage; the queue exists now so the
// server creates and frees it at its place.
#pragma once

namespace rs {

class TfrxServerPrinter {
 public:
  void Terminate() {}
};

TfrxServerPrinter* GlobalPrinter();
void SetGlobalPrinter(TfrxServerPrinter* printer);

}  // namespace rs
