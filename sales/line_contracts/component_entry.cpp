// The component an asset credited on a credit-note line belongs to: the
// contract, system and installed component, with the asset/component
// table browsed five ways, and the component that takes over when the
// first one of a system is credited.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_contracts/line_contracts.h"
#include "tables/extensions_projects_works.h"

namespace {

constexpr const char* FORM = "component_entry";
constexpr int READ_SLOT = 3;

// The width caps what is read, since a record field may fill its whole width, and trailing blanks
// come off so that values from fields of different widths can be compared.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type, so it works only on a real array. A plain pointer needs the
// two-argument form with its width given.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
// Clears the whole field before writing, so no tail of a longer old value stays behind. A field of
// N bytes receives at most N-1 characters and a terminator; anything longer is cut.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::snprintf(field, N, "%s", value.c_str());
}
constexpr int at(size_t offset) { return static_cast<int>(offset); }

// What the row filters of the browses compare with: browse filters take
// only the row.
std::string filter_system;
std::string filter_contract;
bool filter_by_system = false;

// Keeps a row of the wanted system unless its byte 133 is 'T' or its component is 00001. The
// trailing blank in the comparison matters: component "00001" is dropped, while "000012" stays.
int takes_over(const char* row) {
    if (rb_text(row, 0, 10) != filter_system || row[133] == 'T') return 0;
    return std::string(row + 10, 6) == "00001 " ? 0 : 1;
}

// An empty contract filter lets every contract through. The row is copied into a struct first,
// because the browse hands over plain bytes.
int of_typed(const char* row) {
    famastc_row c{};
    std::memcpy(&c, row, sizeof c);
    if (!filter_contract.empty() && text_of(c.contract_number, 15) != filter_contract) return 0;
    if (filter_by_system && text_of(c.system_number, 11) != filter_system) return 0;
    return 1;
}

// True when some asset/component row names the system.
bool system_in_assets(int handle, const std::string& system) {
    if (system.empty()) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-11.11s", system.c_str());
    famastc_row c{};
    const errcode_kept kept;
    return dbi_read(handle, DBI_EQUAL, key, 4, 0, &c, static_cast<int>(sizeof c)) >= 0;
}

void show(const opdet_component_buffer& b, const char* new_component) {
    putfield(FORM, "contract_number", text_of(b.contract));
    putfield(FORM, "system_number", text_of(b.system));
    putfield(FORM, "component_number", text_of(b.component));
    putfield(FORM, "new_component_numb", rtrim(new_component));
}

}  // namespace

// Writes up to 11 bytes to new_component, and only when a row is chosen. A failed open or an
// abandoned browse leaves the old content, so the caller has to empty it first to tell the
// outcomes apart.
void opdet_new_component_browse(const char* system, char* new_component) {
    const int handle = FileOpen(RB_COMPONENT, READ_SLOT);
    if (handle < 0) return;
    filter_system = text_of(system, 10);
    brformat(1, fmsg("system_number_col"), BR_TEXT, 20, 0);
    brformat(2, fmsg("product_number_col"), BR_TEXT, 20, 112);
    BrSelrec(takes_over);
    BrTitle(fmsg("new_component_title"));
    char key[32] = {};
    // Padded to the full 10 characters so that the browse starts at this system's rows.
    std::snprintf(key, sizeof key, "%-10.10s", filter_system.c_str());
    char row[RB_COMPONENT_ROW + 1] = {};
    if (browse(2, handle, key, 21, 1, row, RB_COMPONENT_ROW) != 9) return;
    std::snprintf(new_component, 11, "%s", rb_text(row, 10, 10).c_str());
    putfield(FORM, "new_component_numb", rtrim(new_component));
}

void opdet_asset_browse_menu(opdet_component_buffer& buffer) {
    const int choice = pcselbrw({"browse_by_asset", "browse_by_model_serial", "browse_by_contract", "browse_by_system",
                                 "browse_by_component"});
    // The five entries come back as 2 to 6: the first, by asset, is 2 and the last, by component,
    // is 6. Anything lower leaves the buffer as it was.
    if (choice < 2) return;
    const int handle = FileOpen(FA_CONTRACT_FILE, 1);
    if (handle < 0) return;
    filter_contract = text_of(buffer.contract);
    filter_system = text_of(buffer.system);
    // The system narrows the list only if some asset row carries it. Filtering on an unknown
    // system would reject every row and leave nothing to pick. This needs the open handle and
    // filter_system already set.
    filter_by_system = system_in_assets(handle, filter_system);
    const int contract = at(offsetof(famastc_row, contract_number));
    const int system = at(offsetof(famastc_row, system_number));
    const int component = at(offsetof(famastc_row, component_number));
    // Counts the columns as they are laid out; the browse is told this total. The key number and
    // length below suit the browses by asset and, for the length, by contract; other cases
    // override them. The length is the width of the leading column plus one: 15 gives 16, 31 gives
    // 32, 11 gives 12.
    int columns = 0;
    int keyno = 1;
    int length = 16;
    char key[64] = {};
    switch (choice) {
        case 2:
            brformat(++columns, fmsg("asset_number_col"), BR_TEXT, 15, 0);
            brformat(++columns, fmsg("contract_no_col"), BR_TEXT, 15, contract);
            brformat(++columns, fmsg("system_no_col"), BR_TEXT, 11, system);
            brformat(++columns, fmsg("component_no_col"), BR_TEXT, 11, component);
            break;
        case 3:
            brformat(++columns, fmsg("model_serial_col"), BR_TEXT, 31, at(offsetof(famastc_row, model_ser_no)));
            brformat(++columns, fmsg("contract_number_col"), BR_TEXT, 15, contract);
            brformat(++columns, fmsg("system_number_col"), BR_TEXT, 11, system);
            brformat(++columns, fmsg("component_number_col"), BR_TEXT, 11, component);
            keyno = 2;
            length = 32;
            break;
        case 4:
            brformat(++columns, fmsg("contract_no_col"), BR_TEXT, 15, contract);
            brformat(++columns, fmsg("system_number_col"), BR_TEXT, 11, system);
            brformat(++columns, fmsg("component_number_col"), BR_TEXT, 11, component);
            keyno = 6;
            std::snprintf(key, sizeof key, "%s", filter_contract.c_str());
            break;
        case 5:
            brformat(++columns, fmsg("system_no_col"), BR_TEXT, 11, system);
            brformat(++columns, fmsg("contract_no_col"), BR_TEXT, 15, contract);
            brformat(++columns, fmsg("component_no_col"), BR_TEXT, 11, component);
            keyno = 4;
            length = 12;
            std::snprintf(key, sizeof key, "%s", filter_system.c_str());
            break;
        default:
            brformat(++columns, fmsg("component_no_col"), BR_TEXT, 11, component);
            brformat(++columns, fmsg("contract_no_col"), BR_TEXT, 15, contract);
            brformat(++columns, fmsg("system_no_col"), BR_TEXT, 11, system);
            keyno = 5;
            length = 12;
            // The typed component only sets where the list starts. Unlike contract and system it
            // is no filter, so other components remain in view.
            std::snprintf(key, sizeof key, "%s", text_of(buffer.component).c_str());
            break;
    }
    BrSelrec(of_typed);
    famastc_row row{};
    if (browse(columns, handle, key, length, keyno, &row, static_cast<int>(sizeof row)) != 9) return;
    // All three values are replaced together from one row, so they belong to each other. They are
    // still checked when the entry is accepted.
    put(buffer.contract, text_of(row.contract_number, 15));
    put(buffer.system, text_of(row.system_number, 10));
    put(buffer.component, text_of(row.component_number, 10));
}

// Edits a copy of the line's values and returns true once they are accepted and stored. Cancelling
// returns false and blanks the line's four fields rather than restoring them. A null replaced
// means that no successor is ever asked for.
bool opdet_component_entry(line_entry_work& work, const char* replaced) {
    opdet_x& x = work.line_x;
    opdet_component_buffer b{};
    put(b.contract, text_of(x.cn_contract_number));
    put(b.system, text_of(x.cn_system_number));
    put(b.component, text_of(x.cn_component_number));
    char new_component[11] = {};
    std::snprintf(new_component, sizeof new_component, "%s", text_of(x.cn_new_main_comp).c_str());
    // The entry's form is its own, over whatever screen asked for it.
    const app_context_scope app("op", FORM, 1);
    openform(FORM);
    putfield(FORM, "contract_number_:", fmsg("oe_contract_number_:"));
    putfield(FORM, "system_number_:", fmsg("oe_system_number_:"));
    putfield(FORM, "component_number_:", fmsg("oe_comp_number_:"));
    putfield(FORM, "new_component_numb_:", fmsg("oe_new_comp_nbr_:"));
    int field = 1;
    for (;;) {
        // Repeated on every pass, because the browse menu or a refused entry may have changed the
        // values since the last one.
        show(b, new_component);
        usefield(1, "contract_number", 0, field_ref(b.contract, sizeof b.contract), "S15");
        usefield(2, "system_number", 0, field_ref(b.system, sizeof b.system), "S10");
        usefield(3, "component_number", 0, field_ref(b.component, sizeof b.component), "S10");
        fkeys(fmsg("component_entry_keys"));
        allowkey({KEY_F1, 2, KEY_F9});
        const int key = newget(field);
        // Remembers the field the user was in, so that the cursor returns there after the browse
        // menu; field 1 stands in when there is none.
        const int cursor = fieldnum > 0 ? fieldnum : 1;
        if (key == KEY_F1) {
            std::memset(x.cn_contract_number, 0, sizeof x.cn_contract_number);
            std::memset(x.cn_system_number, 0, sizeof x.cn_system_number);
            std::memset(x.cn_component_number, 0, sizeof x.cn_component_number);
            std::memset(x.cn_new_main_comp, 0, sizeof x.cn_new_main_comp);
            closform(FORM);
            return false;
        }
        if (key == 2) {
            opdet_asset_browse_menu(b);
            field = cursor;
            continue;
        }
        if (key != KEY_F9) {
            field = 1;
            continue;
        }
        int back = 0;
        // Zero means the combination was refused, and back then names the field to correct, with
        // field 1 as the fallback.
        if (opdet_component_fields_check(b.contract, b.system, b.component, &back) == 0) {
            field = back > 0 ? back : 1;
            continue;
        }
        const std::string component = text_of(b.component);
        // A successor is needed only when the credited component is the one being replaced: with
        // replaced "00001", entering "00001" opens the browse and "00002" does not. An empty
        // component never matches, even if replaced is blank.
        if (!component.empty() && replaced && component == text_of(replaced, 10)) {
            // Must come before the browse, which leaves the buffer alone when nothing is picked. A
            // successor kept from the line or an earlier pass would otherwise pass the test below.
            new_component[0] = '\0';
            opdet_new_component_browse(b.system, new_component);
            if (text_of(new_component, sizeof new_component).empty()) {
                fpopmsg("new_comp_required");
                field = 3;
                continue;
            }
        } else {
            // Drops a successor loaded from the line that no longer applies to the component now
            // entered.
            new_component[0] = '\0';
        }
        // The line is written only here, after every check has passed, so a refused entry leaves
        // it untouched.
        put(x.cn_contract_number, text_of(b.contract));
        put(x.cn_system_number, text_of(b.system));
        put(x.cn_component_number, component);
        put(x.cn_new_main_comp, text_of(new_component, sizeof new_component));
        closform(FORM);
        return true;
    }
}
