// The despatch print list: a doubly linked list of sort keys, one per
// order of the run, kept in ascending key order.
#include "sales/document_print/print_list.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/sales_document_print.h"
#include "tables/sales_orders.h"

namespace {

// Builds a fixed-width text key for an order and keeps one node per added key in a sorted, doubly
// linked list shared by the whole process. dsplst_add is the way in: adding builds the key through
// dsplst_key, copies it into a new node and links it in place; reading walks a cursor over the
// nodes without removing them; clearing frees them. Adding rewinds the cursor, so a run adds all
// its orders before it reads.
struct dsplst_node {
    char key[46];
    dsplst_node* next;
    dsplst_node* prev;
};

// The one list of the process.
struct dsplst_state {
    dsplst_node* head = nullptr;
    dsplst_node* cursor = nullptr;
    // Tells a read not yet begun from one that has run out, as the cursor can be null in both.
    bool started = false;
    int count = 0;
};
dsplst_state list;

// Overwritten by each key built, so a caller must copy the text before it asks for another.
char key_buffer[DSPLST_KEY_LENGTH + 2];
char result_buffer[DSPLST_KEY_LENGTH + 2];

// Fault injection for the tests: the next allocation fails.
bool fail_next_allocation = false;

// The code field chosen by a selector, blank outside 0 to 2.
const char* code_field(const ophead_row& header, int selector) {
    switch (selector) {
        case 0: return header.tran_code1;
        case 1: return header.tran_code2;
        case 2: return header.tran_code3;
        default: return "";
    }
}

// Each part is padded and cut to its width so that comparing whole keys compares field by field.
// Three fields of 10 put the order at character 31; an order width of 10 or 14 gives 40 or 44
// characters.
void build(const char* a, const char* b, const char* c, const char* order, int order_width) {
    std::snprintf(key_buffer, sizeof key_buffer, "%-10.10s%-10.10s%-10.10s%-*.*s", a, b, c, order_width, order_width,
                  order);
}

// Reads the order header (key 1, no lock); false when it is missing.
bool read_header(const char* order, int handle, ophead_row& header) {
    if (handle < 0) return false;
    char key[sizeof header.order_number + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    return ARead(handle, DBI_EQUAL, key, 1, 0, &header, sizeof header) >= 0;
}

// Reads the transport details row of the key; false when it is missing.
bool read_transport(const char* order, optrnsd_row& row) {
    dir_table table("OPFILESDD", "optrnsd.m", 0, 0);
    if (!table.ok()) return false;
    char key[sizeof row.trans_key + 1] = {};
    std::snprintf(key, sizeof key, "%s", order);
    return ARead(table.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Expects both links of the node to be null, as the ends of the list keep them that way. The
// strict comparison passes over equal keys: with 100, 200, 300 in the list, another 200 goes in
// just before 300.
void insert(dsplst_node* node) {
    if (!list.head) {
        list.head = node;
        return;
    }
    for (dsplst_node* at = list.head;; at = at->next) {
        if (_scomp(node->key, at->key) < 0) {  // before the first greater key
            node->next = at;
            node->prev = at->prev;
            if (at->prev) at->prev->next = node;
            else list.head = node;
            at->prev = node;
            return;
        }
        if (!at->next) {
            at->next = node;
            node->prev = at;
            return;
        }
    }
}

void clear() {
    for (dsplst_node* at = list.head; at;) {
        dsplst_node* next = at->next;
        delete at;
        at = next;
    }
    // Resets the cursor too, which would otherwise point to a freed node.
    list = dsplst_state{};
}

}  // namespace

void dsplst_fail_next_allocation() { fail_next_allocation = true; }

const char* dsplst_key(const char* order, int header_handle, char kind, int select1, int select2, int select3) {
    const char* number = order ? order : "";
    if (kind == 'a' || (kind == 'c' && using_da0349())) {
        ophead_row header{};
        if (!read_header(number, header_handle, header)) {
            build("", "", "", number, 10);
        } else if (kind == 'a') {
            build(code_field(header, select1), code_field(header, select2), code_field(header, select3), number, 10);
        } else {
            build("", "", header.customer, number, 10);
        }
        return key_buffer;
    }
    if (kind == 'l' && using_da0746_da0820()) {
        optrnsd_row row{};
        if (!read_transport(number, row)) {
            build("", "", "", number, 10);
        } else {
            // One byte longer than the copied fields and zeroed, so that each text ends in a NUL
            // whether or not the row's field does.
            char batch[9] = {}, load[9] = {}, drop[4] = {};
            std::memcpy(batch, row.batch_number, 8);
            std::memcpy(load, row.load_number, 8);
            std::memcpy(drop, row.drop_number, 3);
            build(batch, load, drop, row.trans_key, 14);
        }
        return key_buffer;
    }
    build("", "", "", number, 10);
    return key_buffer;
}

const char* dsplst_add(const char* order, int header_handle, char kind, int operation, int select1, int select2,
                       int select3) {
    result_buffer[0] = '\0';
    switch (operation) {
        case DSPLST_ADD: {
            const char* key = dsplst_key(order, header_handle, kind, select1, select2, select3);
            // The empty braces null both links, which insert relies on. A failed allocation gives
            // null instead of throwing, and the list, count and cursor then stay as they are.
            dsplst_node* node = fail_next_allocation ? nullptr : new (std::nothrow) dsplst_node{};
            fail_next_allocation = false;
            if (!node) {
                fpopmsg("malloc_error");
                break;
            }
            std::snprintf(node->key, sizeof node->key, "%s", key);
            insert(node);
            ++list.count;
            list.started = false;  // the next read starts from the smallest key
            break;
        }
        case DSPLST_NEXT:
            if (!list.started) {
                list.cursor = list.head;
                list.started = true;
            }
            if (list.cursor) {
                std::snprintf(result_buffer, sizeof result_buffer, "%s", list.cursor->key);
                // After the last key the cursor becomes null while started stays true, so further
                // reads give "" instead of starting over.
                list.cursor = list.cursor->next;
            }
            break;
        case DSPLST_CLEAR:
            clear();
            break;
        default:
            break;
    }
    return result_buffer;
}

int dsplst_count() { return list.count; }
