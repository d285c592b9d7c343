// Test support of the warehouse copy and of the reproduction: the rows
// that travel with a stock record (pages, extension, EC, foreign
// descriptions, EAN codes, site rows) written into and read back from the
// company of stock record maintenance's test support.
#pragma once
#include <string>
#include <vector>

#include "stock/stock_maint/stock_maint_test_support.h"

// "%-2.2s%-20.20s".
std::string wc_key(const char* warehouse, const char* product);

// A technical page of the stock key with its first line.
void wc_add_page(const stkcr_company& co, const std::string& key, int number, const char* text);
// The pages of the stock key, each "NNN text".
std::vector<std::string> wc_pages(const stkcr_company& co, const std::string& key);

// The assessed value (stockvc.m, DA0483) and reserved quantity (stockrs.m,
// DA0481) of the stock key's extension.
void wc_add_extension(const stkcr_company& co, const std::string& key, double assess, double reserved);
double wc_assess_value(const stkcr_company& co, const std::string& key);
double wc_reserved_qty(const stkcr_company& co, const std::string& key);

// The EC row of the stock key with its commodity code; the code ("" when
// the key has no row).
void wc_add_ec(const stkcr_company& co, const std::string& key, const char* commodity);
std::string wc_ec(const stkcr_company& co, const std::string& key);

// A foreign description of the stock key; the languages of the key.
void wc_add_foreign(const stkcr_company& co, const std::string& key, const char* language, const char* text);
std::vector<std::string> wc_foreign(const stkcr_company& co, const std::string& key);

// An EAN code (digits with their check digit) of type 1 to 4; the code of
// the key and type ("" when none).
void wc_add_ean(const stkcr_company& co, const std::string& key, int type, const char* code);
std::string wc_ean(const stkcr_company& co, const std::string& key, int type);

// The site extension row (bsstockext.m) with its flags; "" when the key
// has none, else the obsolete and the master flag ("NN", "YN", ...).
void wc_add_site(const stkcr_company& co, const std::string& key, char obsolete, char master);
std::string wc_site(const stkcr_company& co, const std::string& key);

// Sets the physical stock of an existing stock record.
void wc_set_units(const stkcr_company& co, const char* warehouse, const char* product, double units);

// The stock keys of the rows of stock.m in key order.
std::vector<std::string> wc_stock_keys(const stkcr_company& co);
