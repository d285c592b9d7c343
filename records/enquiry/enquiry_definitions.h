// The generic enquiries as they are stored: an enquiry header (ceenqh.m),
// its windows (ceenqw.m) and their columns (ceenqc.m), in the directory of
// CEFILESDD, read through the record layer. The engine only reads them;
// they are kept elsewhere.
#pragma once

// The catalogue's file numbers of the three tables.
constexpr int ENQ_HEADER_FILE = 53;
constexpr int ENQ_WINDOW_FILE = 54;
constexpr int ENQ_COLUMN_FILE = 55;

// Browses the enquiry headers from name (21 bytes, in and out) on key 1:
// name, description, related table and application. A header named
// exclude is left out; one without a related table is listed only with
// include_unrelated set; one with a related table only when table is empty
// or names that table. title replaces the browse's own when given. True
// when the clerk chose one with F9: its name is then in name.
bool enq_browse_enquiries(char* name, const char* title, const char* table, int include_unrelated,
                          const char* exclude);

// True when an enquiry header names table as its related table.
bool enq_table_has_enquiries(const char* table);
