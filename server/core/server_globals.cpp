// The process-wide service pointers that the server component sets and clears.
#include <atomic>

#include "server/admin/reports_list.h"
#include "server/admin/server_printer.h"
#include "server/sessions/server_cache.h"

namespace rs {

namespace {
// Each pointer starts null and stays null until its setter runs, so every caller must handle null.
// Storing with release ordering and loading with acquire ordering mean that a thread which loads a
// pointer also sees the object's setup done before it was stored.
std::atomic<TfrxServerCache*> g_cache{nullptr};
std::atomic<TfrxServerPrinter*> g_printer{nullptr};
std::atomic<TfrxServerReportsList*> g_reports_list{nullptr};
}  // namespace

TfrxServerCache* GlobalCache() { return g_cache.load(std::memory_order_acquire); }
// A setter can be called again with null to clear the service.
void SetGlobalCache(TfrxServerCache* cache) { g_cache.store(cache, std::memory_order_release); }
TfrxServerPrinter* GlobalPrinter() { return g_printer.load(std::memory_order_acquire); }
void SetGlobalPrinter(TfrxServerPrinter* printer) { g_printer.store(printer, std::memory_order_release); }
TfrxServerReportsList* GlobalReportsList() { return g_reports_list.load(std::memory_order_acquire); }
void SetGlobalReportsList(TfrxServerReportsList* list) { g_reports_list.store(list, std::memory_order_release); }

}  // namespace rs
