// The non-stock archive run (nonstock_archive): for one archive code, the
// products the clerk selects (or all not yet archived) are checked and,
// where nothing keeps them live, moved with their unit conversions,
// foreign descriptions and technical pages into the archive tables; the
// references are dated, a report is spooled and the system log written.
#pragma once
#include <string>

struct stnsarch_row;

// The first reason that keeps the product (stock key) live, blank when
// none: "archived" (another code still refers to it unarchived),
// "quote_exists", "product_exists", "assembly_exists", "order_exists",
// "route_exists", "stock_exists".
std::string ns_archive_check(const std::string& stock_key);

// Moves the product to the archive tables and dates its reference under
// code (when given) in one transaction: "stock_deleted" when moved;
// otherwise the product stays live and unchanged and the reason tells why
// ("stock_in_use" when another user holds its record, "stock_not_read",
// "archive_not_written", "reference_not_dated").
std::string ns_archive_product(const std::string& stock_key, const std::string& code = "");

// Runs the products of the selection table (86-byte rows, the stock key
// first, in key order) for the archive code: report level rep 'I' (each
// product confirmed by the clerk) or 'L', log level log 'A' (a report line
// for every product) or 'F' (only for those kept live). The spooled
// report and the system log are written; the number processed.
int ns_archive_selection(const stnsarch_row& archive, int selection, char rep, char log);
