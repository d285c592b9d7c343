// The contents program of the non-stock archive (ns_archive_maint): the
// products of one archive code, non-stock copies of stock products added
// to it (their codes derived by the suffix format), products taken out
// and a product's record enquired. Confirming makes the copies and writes
// the code's references again; leaving drops what was never confirmed.
#pragma once
#include <string>

struct stnsarch_row;

// The contents screen of one code on the form; -1.
int ns_archive_contents(const stnsarch_row& archive, const char* form);

// Writes a copy of the stock record at source under target with its unit
// conversions, foreign descriptions and technical pages, quantities,
// allocations and orders cleared as a reproduction clears them, in one
// transaction; with replace the record at target goes first. A target
// that is the source itself is never written. -1 when copied, else 0
// (nothing changed).
int ns_stock_copy(const std::string& target, const std::string& source, bool replace);
