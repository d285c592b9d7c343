// Supplier contacts: the table handle, the keyed read and the small view
// and amend screen.
#include "common/purchasing/supplier_contacts/supplier_contacts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "tables/supplier_contacts.h"

static_assert(sizeof(plcont_row) == 375);

namespace {

// The contacts table of the company open: its handle and its path, found
// at the first open. A company opened anew has a table of its own; the
// handle of the one before is no longer this unit's to use or to close.
int contacts = -1;
char contacts_path[512] = "";

[[maybe_unused]] const bool contacts_forgotten_on_open = (db_on_company_open("supplier contacts table",
                                                                             [] {
                                                                                 contacts = -1;
                                                                                 contacts_path[0] = '\0';
                                                                             }),
                                                          true);

// The supplier code as the table's key.
void contact_key(const char* supplier, char (&key)[16]) {
    std::snprintf(key, sizeof key, "%-10.10s", supplier ? supplier : "");
}

// The fifteen fields in the order of the screen: name, position and
// telephone of contact 1, then of contact 2, and so on.
void bind_contacts(plcont_row& row) {
    char* names[5] = {row.name_1, row.name_2, row.name_3, row.name_4, row.name_5};
    char* positions[5] = {row.position_1, row.position_2, row.position_3, row.position_4, row.position_5};
    char* phones[5] = {row.telephone_1, row.telephone_2, row.telephone_3, row.telephone_4, row.telephone_5};
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        usefield(++n, "name", i + 1, field_ref(names[i], sizeof row.name_1), "S20");
        usefield(++n, "position", i + 1, field_ref(positions[i], sizeof row.position_1), "S30");
        usefield(++n, "telephone", i + 1, field_ref(phones[i], sizeof row.telephone_1), "S20");
    }
}

// The amend screen over a row held locked: F9 writes it back.
int amend_screen(plcont_row& row) {
    openform("main");
    bind_contacts(row);
    fkeys(fmsg("1") + "  " + fmsg("9"));
    allowkey({1, 9, 0});
    int key = 0;
    do {
        WRecordSourceLocation("GET", "plcont", 1);
        key = enewget(1, 0);
    } while (key != 1 && key != 9);
    allowkey({0});
    if (key == 9 && ARewrite(contacts, &row, sizeof row, 0) < 0) fpopmsg("write_failed", errcode);
    dbi_unlock(contacts, 0);
    closform("main");
    return key;
}

}  // namespace

int plcont_file(int request, int value) {
    switch (request) {
        case 1:
            if (contacts >= 0) break;
            if (!contacts_path[0]) buildpath(contacts_path, "PLFILESDD", "plcont.m");
            contacts = dbi_open(contacts_path, value ? 1 : 0, 0, value ? 1 : 0);
            if (contacts < 0) contacts = -1;
            break;
        case 2:
            // The contacts table stays open across calls until asked to close.
            if (contacts >= 0) dbi_close(contacts, 0);
            contacts = -1;
            break;
        case 4: contacts = value; break;
        default: break;
    }
    return contacts;
}

bool plcont_read(const char* supplier, int lock, plcont_row& row) {
    char key[16];
    contact_key(supplier, key);
    row = plcont_row{};
    if (contacts < 0) {
        errcode = DBI_ERROR;
        return false;
    }
    if (ARead(contacts, DBI_EQUAL, key, 1, lock ? 1 : 0, &row, sizeof row) >= 0) return true;
    if (errcode != LOCKED) row = plcont_row{};
    return false;
}

int plcont_maint(int mode, const char* supplier) {
    app_context_scope app("pl", "contact_maint", 0);
    const bool amend = mode != 0;
    if (amend) dbi_checkx(fmsg("no_transaction").c_str());
    plcont_file(1, amend ? 1 : 0);
    int key = 0;
    plcont_row row{};
    if (amend) {
        bool found = plcont_read(supplier, 1, row);
        if (!found && errcode == LOCKED) {
            fpopmsg("details_in_use");
        } else {
            if (!found && errcode == MISSING) {
                char code[16];
                contact_key(supplier, code);
                row = plcont_row{};
                std::memcpy(row.supplier, code, sizeof row.supplier - 1);
                // A new row carries no audit: nothing was changed yet.
                if (dbi_write(contacts, &row, sizeof row, 0) >= 0) found = plcont_read(supplier, 1, row);
            }
            if (found) key = amend_screen(row);
        }
    } else if (!plcont_read(supplier, 0, row)) {
        fpopmsg("no_contacts");
    } else {
        openform("main");
        bind_contacts(row);
        newput();
        fkeys(fmsg("press_return"));
        flushscr();
        WRecordSourceLocation("GETKEY", "plcont", 2);
        key = getkey();
        closform("main");
    }
    plcont_file(2, 0);
    return key;
}
