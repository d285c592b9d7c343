// The look-ups that the stock record program offers beside its own tables:
// a browse and a check for each of seventeen code tables (calendars,
// activities, tax codes, countries, dimensions, materials, packagings,
// units, warehouses, stock items, packaging structures, customers,
// suppliers, assembly routes and their operations, sales services and
// subcontract suppliers).
//
// Every member works on one table opened by path for the one call: the
// caller's directory (trailing blanks ignored, a "/" added when it lacks
// one) joined with the table's name, read without locks and closed again.
//
// Browses take the directory, the code (in: where the browse starts; out:
// the code chosen) and the description (out). They answer -1 when the
// clerk chose a row with F9, and 0 otherwise (F1, or a table that cannot
// be opened); then code and description are as they were. On F9 the
// chosen row's code and description are copied as texts of at most the
// member's widths below (without trailing blanks), with their NUL, so the
// buffers hold one more byte:
//
//   member       code  description     member        code  description
//   operation       3  -               structure       10  30
//   calendar       10  20              customer         8  32
//   activity       10  30              supplier         8  32
//   tax             3  31              assembly        22  32
//   country        10  30              service         21  -
//   dimension      10  30              sc_supplier      8  32
//   material       10  30              item            22  21
//   pack           10  30
//   unit            6  11
//   warehouse       2  21
//
// Checks take the directory and the code and answer -1 when the code is
// valid and 1 when it is not (the reverse of most yes/no services). A
// blank code is invalid without a read, except for the country, where it
// is valid. A code is valid when its row is read and the row's code equals
// it over the member's width; a read that meets a row held by another
// process shows "record_in_use", one that runs past the end of the table
// "end_file"; both make the code invalid, as does a table that cannot be
// opened.
//
// errcode holds the status of the member's last table call.
#pragma once

// Operations of an assembly route (wsscrd.m). code holds the assembly's
// stock key (at least 23 bytes); when it is not blank only that assembly's
// operations, sequences 000 to 999, are shown. F9 gives back the chosen
// operation's three-digit sequence in code.
int pm_operation_browse(const char* directory, char* code);
// code: the assembly's stock key and the sequence, 25 characters, taken
// right-aligned in 25 as the key.
int pm_operation_check(const char* directory, const char* code);

// Calendars of the financial calendar (cecaldr.m), each calendar once. The
// check finds the first period row at or after the code and wants its
// calendar to be the code: a code between two calendars is invalid.
int pm_calendar_browse(const char* directory, char* code, char* description);
int pm_calendar_check(const char* directory, const char* code);

// Packaging activities (wpacty.m). The browse also gives back the
// activity's rate when rate is given.
int pm_activity_browse(const char* directory, char* code, char* description, double* rate = nullptr);
int pm_activity_check(const char* directory, const char* code);

// VAT codes (cevat.m). Any VAT row read makes a code that is not blank
// valid.
int pm_tax_browse(const char* directory, char* code, char* description);
int pm_tax_check(const char* directory, const char* code);

// Countries (cecntry.m); a blank country is valid.
int pm_country_browse(const char* directory, char* code, char* description);
int pm_country_check(const char* directory, const char* code);

// Packaging dimensions (wpdim.m), materials (wpmat.m), packagings
// (wppack.m).
int pm_dimension_browse(const char* directory, char* code, char* description);
int pm_dimension_check(const char* directory, const char* code);
int pm_material_browse(const char* directory, char* code, char* description);
int pm_material_check(const char* directory, const char* code);
int pm_pack_browse(const char* directory, char* code, char* description);
int pm_pack_check(const char* directory, const char* code);

// Units of measure (stunitd.m). A valid unit also gives its number of
// decimals in *decimals when decimals is given.
int pm_unit_browse(const char* directory, char* code, char* description);
int pm_unit_check(const char* directory, const char* code, int* decimals = nullptr);

// Warehouses (stkwh.m).
int pm_warehouse_browse(const char* directory, char* code, char* description);
int pm_warehouse_check(const char* directory, const char* code);

// Stock records (stock.m). The browse first lets the clerk choose between
// the order of stock keys (from the code) and of alpha keys (from the
// code's first 10 characters); it gives back the chosen stock key
// (warehouse and product). The item check takes a stock key of 22
// characters; the product check a product of 20, valid when it is held in
// any warehouse.
int pm_item_browse(const char* directory, char* code, char* description);
int pm_item_check(const char* directory, const char* code);
int pm_product_check(const char* directory, const char* code);

// Packaging structures (wpshead.m).
int pm_structure_browse(const char* directory, char* code, char* description);
int pm_structure_check(const char* directory, const char* code);

// Customers (slcust.m) and suppliers (plsupp.m); the description is the
// name.
int pm_customer_browse(const char* directory, char* code, char* description);
int pm_customer_check(const char* directory, const char* code);
int pm_supplier_browse(const char* directory, char* code, char* description);
int pm_supplier_check(const char* directory, const char* code);

// Assembly routes (wsrouth.m); the description is the route's name.
int pm_assembly_browse(const char* directory, char* code, char* description);
int pm_assembly_check(const char* directory, const char* code);

// Sales services (opserv.m); the browse gives back the code only.
int pm_service_browse(const char* directory, char* code);
int pm_service_check(const char* directory, const char* code);

// Subcontract suppliers (scsupp.m); the description is the name.
int pm_sc_supplier_browse(const char* directory, char* code, char* description);
int pm_sc_supplier_check(const char* directory, const char* code);
