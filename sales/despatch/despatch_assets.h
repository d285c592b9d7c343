// The fixed-asset templates of a line at despatch (project DA0476): their
// value, despatch date and first depreciation period, the serial numbers
// and model of what left the warehouse, and the templates a despatch no
// longer needs. Each runs inside the line's transaction and answers 0 or
// the failing status of a write (also in errcode), so that the caller
// aborts the line's changes with it; a template that cannot be read is
// passed over. Locked templates are waited for behind "template_locked".
#pragma once
#include <string>
#include <vector>

struct opdet_row;
struct ophead_row;
struct stock_row;

// Values and dates of the line's templates: additions ('N') take the
// line's unit cost, disposals ('D', only with OPDSPLUPD YES) its price,
// in base currency (currency blank: local) rounded to FAVALDEC; with
// OPFATAUTOD YES the despatch date of the order, and for additions the
// first depreciation period of their method.
int opdent_update_asset_templates(const opdet_row& line, const char* currency, char rate_operator, double rate,
                                  const ophead_row& header);
// Erases all but the first keep links of the line with their templates.
// The number erased into *erased when given.
int opdent_delete_asset_templates(const char* line_key, int keep, int* erased = nullptr);
// The serial numbers (serial-tracked products: one issued serial a
// template, in issue order) and the product's model code into the line's
// templates.
int opdent_asset_template_serials(const ophead_row& header, const char* line_key, const stock_row& stock);
// The codes ("%-8.8s") of the line's templates that are on file, in link
// order.
std::vector<std::string> opdent_line_asset_templates(const char* line_key);
// The serial numbers issued to the line, in issue order: the serials of
// the stock queue layers its issue memos came from (blank ones left out).
std::vector<std::string> opdent_line_serials(const char* line_key);
