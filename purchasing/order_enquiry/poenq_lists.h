// What the list enquiries of the purchase order enquiry share (internal to
// the unit): their order tables, live or of an archive set, the settings
// they read and the way out of a called or standalone run.
#pragma once
#include <string>

#include "purchasing/order_enquiry/poenq_state.h"

struct poenq_list_tables {
    // header_reads reads an order by number without moving a walk.
    poenq_table headers, header_reads, lines, line_walk;
    bool archive = false;
    std::string archive_dir, archive_set;
};

// Opens the headers and lines (twice): an archive set's when archive (the
// set given, or with an empty set the one the clerk chooses, its name
// shown in the heading with title and version), else the company's. False
// when they do not open or the clerk gives up the choice.
bool poenq_list_open(poenq_list_tables& t, bool archive, const char* directory, const char* set,
                     const std::string& title, const char* version);

// Reads the order's header by number (on a handle of its own); false
// when it is missing (the header is then blank).
bool poenq_list_header(const poenq_list_tables& t, const char* order, pohead_row& header, pohead_x* x = nullptr);

// "%%20.%df" of the decimals of a system key (2 when it is blank).
std::string poenq_key_format(const char* key);
int poenq_key_int(const char* key, int fallback);

// The first character of the message "deleted_ord" without its leading
// blanks: the status letter of a deleted order.
std::string poenq_deleted_letter();
