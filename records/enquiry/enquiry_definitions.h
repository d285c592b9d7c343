// The generic enquiries as they are stored: an enquiry header (ceenqh.m),
// its windows (ceenqw.m) and their columns (ceenqc.m), in the directory of
// CEFILESDD, read through the record layer. The engine only reads them;
// they are kept elsewhere.
#pragma once
#include <string>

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

struct enq_model;

// Browses the windows of enquiry on key 1 from window (21 bytes, in and
// out): name, table and description. Mode 'D' lists the cross-reference
// windows with a detail form whose reference level is at most level; mode
// 'S' the chain windows below level (any when level is 0). True when one
// was chosen: its name in window and, when given, its table in table (21
// bytes). windows, when given, answers the reference levels.
bool enq_browse_windows(char* window, const char* title, const char* enquiry, char mode, int level, char* table,
                        enq_model* model);

// The highest level of a window the selection values of window's columns
// refer to (from the model when given, else from the stored rows); -1
// when none. The name of that window goes to window_out when given.
int enq_reference_level(const char* enquiry, const char* window, enq_model* model, std::string* window_out);

// For a cross-reference window: 1 + the level of the first window (in
// level order) whose F8 joins to it as a window ('W'); 0 when none.
int enq_joining_level(const char* enquiry, const char* window, enq_model* model);

// An attribute of the screen from its system key: the key's number, or
// fallback when the key is missing or blank.
int enq_attribute(const char* key, int fallback);

// The message key of a window: prefix + "_" + key when the messages hold
// it, else key itself.
std::string enq_message_key(const std::string& prefix, const char* key);
