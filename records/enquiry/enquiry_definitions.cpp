#include "records/enquiry/enquiry_definitions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/generic_enquiry.h"

namespace {

// The filter of one browse of the headers (the browse's filter takes no
// data of its own).
struct header_filter {
    std::string table, exclude;
    bool unrelated = false;
} filter;

int header_shown(const char* row) {
    const ceenqh_row& h = *reinterpret_cast<const ceenqh_row*>(row);
    const std::string name(rtrim(field_text(h.enquiry_name)));
    const std::string related(rtrim(field_text(h.related_table)));
    if (!filter.exclude.empty() && name == filter.exclude) return 0;
    if (related.empty()) return filter.unrelated ? 1 : 0;
    return filter.table.empty() || related == filter.table ? 1 : 0;
}

std::string trimmed(const char* text) { return text ? std::string(rtrim(text)) : std::string(); }

}  // namespace

bool enq_browse_enquiries(char* name, const char* title, const char* table, int include_unrelated,
                          const char* exclude) {
    const int handle = FileOpen(ENQ_HEADER_FILE, 1);
    if (handle < 0) return false;
    filter.table = trimmed(table);
    filter.exclude = trimmed(exclude);
    filter.unrelated = include_unrelated != 0;
    ceenqh_row row{};
    BrFormat(1, fmsg("enquiry_name"), BR_TEXT, 20, 0, row.enquiry_name);
    BrFormat(2, fmsg("description"), BR_TEXT, 50, 0, row.description);
    BrFormat(3, fmsg("related_table"), BR_TEXT, 20, 0, row.related_table);
    BrFormat(4, fmsg("application"), BR_TEXT, 20, 0, row.application);
    BrSelrec(header_shown);
    if (title && *title) BrTitle(title);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", name ? name : "");
    const int key_pressed = browse(4, handle, key, 20, 1, &row, sizeof row);
    if (key_pressed != 9) return false;
    if (name) std::snprintf(name, 21, "%s", std::string(rtrim(field_text(row.enquiry_name))).c_str());
    return true;
}

bool enq_table_has_enquiries(const char* table) {
    const int handle = FileOpen(ENQ_HEADER_FILE, 1);
    if (handle < 0) return false;
    const std::string wanted = trimmed(table);
    if (wanted.empty()) return false;
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s", wanted.c_str());
    ceenqh_row row{};
    dbi_read(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    const int saved = errcode;
    const bool found = dbi_read(handle, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0 &&
                       std::string(rtrim(field_text(row.related_table))) == wanted;
    errcode = saved;
    return found;
}
