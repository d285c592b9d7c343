// The browse of a despatch group's details.
#include "common/orders/despatch_groups/despatch_group_browse.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/despatch_groups/despatch_groups.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/using.h"
#include "tables/despatch_groups.h"

namespace {

// The slot of the browse's own handle of the details.
constexpr int SLOT = 2;
// Order number 10, item 10 and detail type 1: the key of a line within its group.
constexpr int KEY2 = 21;
// The same with the 10 bytes of the group number in front: the key by which a detail is read from
// file.
constexpr int KEY1 = 31;

// The group of the browse running, for its key actions.
char browsed_group[DG_NUMBER_SIZE] = "";

// Each line carries both keys, the short one for finding it in the list and the long one for
// finding its record in the file. The precision of 10 bounds each read, so a field filled to its
// width needs no terminator.
dg_detail_line line_of(const opdespd_row& d) {
    dg_detail_line l{};
    std::snprintf(l.key, sizeof l.key, "%.10s%.10s%c", d.order_number, d.item, d.detail_type[0]);
    std::snprintf(l.detail_key, sizeof l.detail_key, "%.10s%.10s%.10s%c", d.group_number, d.order_number, d.item,
                  d.detail_type[0]);
    dg_detail_format(d, l.order, l.line, l.type, l.value, l.weight, l.status);
    return l;
}

// Adds a line for each detail of the group the list does not show yet;
// the number of lines added.
int add_missing(ll_list* list, int handle, const char* group) {
    // Lines are only added, never taken out or refreshed, so a detail changed in the file keeps
    // its old line. The key built in the loop must match the one line_of makes, or details already
    // shown would be added again.
    int added = 0;
    for (const opdespd_row& d : dg_group_details(handle, group)) {
        char key[KEY2 + 1];
        std::snprintf(key, sizeof key, "%.10s%.10s%c", d.order_number, d.item, d.detail_type[0]);
        if (list->count > 0 && ll_read(list, 'D', 0, key, nullptr)) continue;
        const dg_detail_line l = line_of(d);
        if (ll_write_quiet(list, &l)) ++added;
    }
    return added;
}

}  // namespace

// order, line, value and weight need 12 bytes each and type 2. Numbers are set right in ten
// places: 12.5 becomes "12.50" after five blanks as a value and "12.500" after four as a weight.
// Longer texts are cut at 11 characters.
void dg_detail_format(const opdespd_row& detail, char* order, char* line, char* type, char* value, char* weight,
                      char* status) {
    std::snprintf(order, 12, "%.10s", detail.order_number);
    std::snprintf(line, 12, "%.10s", detail.item);
    std::snprintf(type, 2, "%c", detail.detail_type[0]);
    std::snprintf(value, 12, "%10.*f", 2, static_cast<double>(detail.value_total));
    std::snprintf(weight, 12, "%10.*f", 3, static_cast<double>(detail.weight_total));
    dg_detail_status(detail, status);
}

// Leaves the list created and filled, so the caller has to destroy it, as dg_details_browse does.
// Without the project it returns 0 before touching row, browse or list.
int dg_details_build(dg_detail_line* row, lb_browse* browse, ll_list* list, int handle, const char* group,
                     int actions) {
    if (!using_da0282()) return 0;
    // Forgets whatever the list held, so it must not be handed in while still in use.
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(dg_detail_line);
    list->dup_mode = 'U';
    list->key_count = 1;
    // The list key is the first 21 bytes of a line, so the short key has to stay at the start of
    // dg_detail_line.
    list->key_offset[0] = 0;
    list->key_length[0] = KEY2;
    ll_create(list);
    add_missing(list, handle, group);
    lb_init(browse, list, row, "details", "order");
    lb_column(browse, row->order, "order");
    lb_column(browse, row->line, "line");
    lb_column(browse, row->type, "type");
    lb_column(browse, row->status, "lstatus");
    lb_column(browse, row->value, "value");
    lb_column(browse, row->weight, "weight");
    // Only exactly -1 gives the browse its delete and entry keys; with any other value it is for
    // looking and choosing.
    if (actions == -1) {
        lb_set_action(browse, 5, dg_detail_delete_key, nullptr);
        lb_set_action(browse, 4, dg_detail_entry, nullptr);
    }
    return list->count;
}

int dg_details_browse(dg_detail_line* row, lb_browse* browse, ll_list* list, int read_handle, int build_handle,
                      const char* group, opdespd_row* detail, int actions) {
    if (!using_da0282()) return 0;
    // Must be set before lb_run, because dg_detail_entry has no other way to learn the group. The
    // number is padded with blanks to ten.
    std::snprintf(browsed_group, sizeof browsed_group, "%-10.10s", group);
    std::memset(row, 0, sizeof *row);
    dg_details_build(row, browse, list, build_handle, browsed_group, actions);
    const int key = lb_run(browse);
    // The list can go now: the chosen line is in the caller's row, which is read below.
    ll_destroy(list);
    char key1[DG_KEY_BUFFER] = {};
    std::snprintf(key1, sizeof key1, "%.31s", row->detail_key);
    {
        errcode_kept kept;
        // The record is read afresh only after a choice. If the read fails, detail is zeroed but
        // the result is still -1, so a caller must be ready for an empty detail; after any other
        // key detail stays untouched.
        if (key == 9 && ARead(read_handle, DBI_EQUAL, key1, 1, 0, detail, sizeof *detail) < 0)
            std::memset(detail, 0, sizeof *detail);
    }
    return key == 9 ? -1 : 0;
}

int dg_detail_delete_key(lb_browse* b, void*) {
    if (b->shown == 0) {
        bell();
        return 0;
    }
    const int handle = FileOpen(OPDESPD_FILE, SLOT);
    lb_accept(b, nullptr);
    const auto* row = static_cast<const dg_detail_line*>(b->record);
    char key2[KEY2 + 1];
    std::snprintf(key2, sizeof key2, "%.21s", row->key);
    char key1[DG_KEY_BUFFER] = {};
    std::snprintf(key1, sizeof key1, "%.31s", row->detail_key);
    // Finds the line in the list before the file is touched, since ll_erase below takes no key and
    // works on the line found here.
    if (!ll_read(b->list, 'D', 0, key2, nullptr)) return 0;
    errcode_kept kept;
    opdespd_row detail{};
    // This read locks the record, unlike the one in dg_details_browse, so it cannot change while
    // the question is open. The ways out that keep the record unlock it.
    if (ARead(handle, DBI_EQUAL, key1, 1, 1, &detail, sizeof detail) < 0) {
        // Gone from file already: nothing is left to erase.
        ll_erase(b->list);
        lb_page_first(b, nullptr);
        return 0;
    }
    if (!confirm(fmsg("curr_erase", std::string(rtrim(field_text(key1, KEY1)))))) {
        dbi_unlock(handle, 0);
        lb_redraw(b);
        return 0;
    }
    if (AErase(handle) < 0) {
        // The status is saved first, because the unlock may set errcode anew before the message is
        // shown.
        const int status = errcode;
        dbi_unlock(handle, 0);
        fpopmsg("dg_detail_not_erased", std::string(rtrim(field_text(key1, KEY1))), status);
        lb_redraw(b);
        return 0;
    }
    // The line leaves the list only once the record is gone from the file, so after a refusal or a
    // failed erase it is still shown.
    ll_erase(b->list);
    lb_page_first(b, nullptr);
    return 0;
}

int dg_detail_entry(lb_browse* b, void*) {
    const int handle = FileOpen(OPDESPD_FILE, SLOT);
    // This is the other function of the same name, taking a handle and a group, not a call of
    // itself.
    dg_detail_entry(handle, browsed_group);
    {
        errcode_kept kept;
        add_missing(b->list, handle, browsed_group);
    }
    // The entry may have left another form current, so the browse's own is selected again before
    // its first page is drawn with the new lines.
    useform(b->current_form);
    lb_page_first(b, nullptr);
    return 0;
}
