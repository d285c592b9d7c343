/*
 * Shows an order's sections in a loop: the registered services supply the rows, a linked list
 * holds them, and the browse runs over that list until a key ends it. The F5 and F13 actions only
 * note what was asked and end the browse; the loop then calls the service and builds the list
 * again, so that the clerk sees the result. The services and the noted action are shared by the
 * whole process, so registration has to come before the first browse.
 */
#include "common/stock/allocation_enquiry/section_browse.h"

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/using.h"

namespace {

section_services& registered() {
    static section_services s;
    return s;
}

// The action asked by F5 or F13, until it is handled.
int asked_action = 0;

int end_with(lb_browse* b, int action) {
    if (b->shown == 0) {
        bell();
        return 0;
    }
    // The row buffer must hold the row under the cursor before its section can serve as the key
    // below; that read fills a scratch row, so the buffer keeps its contents for the service.
    lb_accept(b, nullptr);
    section_row scratch{};
    char key[13] = {};
    std::memcpy(key, static_cast<section_row*>(b->record)->section, 12);
    ll_read(b->list, 'D', 0, key, &scratch);
    asked_action = action;
    b->last_key = 1;  // lb_run ends as after F1
    return 0;
}

}  // namespace

void section_set_services(const section_services& services) {
    hook_note("section_set_services", true);
    registered() = services;
}

int section_browse_move_key(lb_browse* b, void*) { return end_with(b, 5); }
int section_browse_screen_key(lb_browse* b, void*) { return end_with(b, 13); }

int section_browse_build(section_row* row, lb_browse* b, ll_list* list, int oo_handle, int sect_handle,
                         const char* oo_key, int actions) {
    const section_services& s = registered();
    // This test comes before the list is touched, so after a 0 from here there is nothing to
    // destroy.
    if (!using_da0277() || !s.sections || !s.oo_exists) return 0;
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(section_row);
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = 12;
    ll_create(list);
    if (!s.oo_exists(oo_handle, oo_key)) {
        ll_destroy(list);
        aborterr(fmsg("no_oo_order", std::string(oo_key ? oo_key : "")));
    }
    for (const section_row& r : s.sections(sect_handle, oo_handle, oo_key)) ll_write(list, &r);
    // An empty list is destroyed here as well; only a result above 0 leaves the caller a list to
    // destroy.
    if (list->count == 0) {
        ll_destroy(list);
        return 0;
    }
    lb_init(b, list, row, "formbrowse", "section");
    lb_column(b, row->section, "section");
    lb_column(b, row->description, "description");
    lb_column(b, row->status, "sstatus");
    lb_column(b, row->promised, "promised");
    lb_column(b, row->due, "duedate");
    lb_column(b, row->ship, "shipdate");
    lb_column(b, row->hdkey, "hdkey");
    lb_column(b, row->despatch, "despatch");
    if (actions) {
        lb_set_action(b, 5, section_browse_move_key, nullptr);
        lb_set_action(b, 13, section_browse_screen_key, nullptr);
    }
    return list->count;
}

int section_browse(section_row* row, lb_browse* b, ll_list* list, int, int oo_handle, int sect_handle,
                   const char* oo_key, const void* line, int actions) {
    const section_services& s = registered();
    if (actions == -1 && (!s.count_for_line || s.count_for_line(oo_key, line) == 0)) return 0;
    for (;;) {
        app_context_scope app("op", "section_browse", 2);
        const int kept = errcode;
        if (section_browse_build(row, b, list, oo_handle, sect_handle, oo_key, actions) == 0) {
            errcode = kept;
            return 0;
        }
        std::memset(row, 0, sizeof *row);
        asked_action = 0;
        const int key = lb_run(b);
        // The action is copied and cleared before a service runs, so nothing is left over for the
        // next browse.
        const int action = asked_action;
        asked_action = 0;
        ll_destroy(list);
        if (action == 5 && s.move) {
            s.move(sect_handle, oo_handle, *row, oo_key, line);
            continue;
        }
        if (action == 13 && s.screen) {
            s.screen(sect_handle, oo_handle, *row, oo_key, line);
            continue;
        }
        return key == 9 ? -1 : 0;
    }
}
