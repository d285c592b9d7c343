// The bin maintenance screen: a bin created on request from the bin
// check, or any bin of the warehouse chosen by number, edited, saved,
// deleted when empty, and printed.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/bins/bin_rows.h"
#include "common/stock/bins/bins.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// Drives one form for a warehouse's bins. bin_maintain either edits the single bin handed to it or
// lets full_screen ask for numbers until F1. Both ways pass a number to take_bin, which reads the
// row with lock and writes it first when it is missing, and then to edit_bin, which loops over the
// form until the bin is saved, left or deleted. They share one bin_edit: its row is the record,
// its other fields are what the form shows, and load_fields and store_fields carry the values
// between them.
constexpr int ROW = static_cast<int>(sizeof(stkbin_row));
constexpr const char* MAIN = "main";

// Edit results.
constexpr int EDIT_SAVED = 9;
constexpr int EDIT_LEFT = 1;
constexpr int EDIT_DELETED = 5;

// The fields of one bin on the form, and what the screen knows about it.
struct bin_edit {
    char warehouse[3] = {};
    int handle = -1;
    stkbin_row row{};
    // Set when take_bin created the row for this edit: leaving without a save must then erase it
    // again.
    bool is_new = false;
    bool zones = false;      // DA0771: the bin's zone row
    bool interface = false;  // organisation units: the interface bin
    char bin[BIN_NUMBER_SIZE] = {};
    char description[21] = {};
    char alpha[11] = {};
    double volume = 0;
    char unit[5] = {};
    char priority[5] = {};
    char analysis[3][11] = {};
    char zone[7] = {};
    char oup[2] = {};
    bool oup_fixed = false;  // the warehouse's interface row names another bin
    char status = 'E';
};

// Opens stkbin.m for the screen when the caller has no handle, and closes
// it again on every way out.
class bin_table {
public:
    // A handle of 0 or more is the caller's and stays open. Otherwise the table is opened into
    // owned_, which closes it at the end; a handle still negative after that is what bin_maintain
    // tests for.
    explicit bin_table(int handle) : handle_(handle) {
        if (handle_ >= 0) return;
        char path[512] = {};
        buildpath(path, "STFILESDD", "stkbin.m");
        AOpen(path, "stock_bin", 1, owned_.out(), 1, 0);
        handle_ = owned_.get();
    }
    int handle() const { return handle_; }

private:
    int handle_;
    dbi_handle owned_;  // the handle opened here; none with the caller's
};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void load_fields(bin_edit& e) {
    const stkbin_row& r = e.row;
    std::snprintf(e.bin, sizeof e.bin, "%s", bin_row_number(r).c_str());
    std::snprintf(e.description, sizeof e.description, "%s", text_of(r.description, sizeof r.description).c_str());
    std::snprintf(e.alpha, sizeof e.alpha, "%s", text_of(r.alpha_code, sizeof r.alpha_code).c_str());
    e.volume = r.volume;
    std::snprintf(e.unit, sizeof e.unit, "%s", text_of(r.volume_unit, sizeof r.volume_unit).c_str());
    std::snprintf(e.priority, sizeof e.priority, "%s",
                  std::string(trim(field_text(r.priority, sizeof r.priority))).c_str());
    std::snprintf(e.analysis[0], 11, "%s", text_of(r.analysis_a, sizeof r.analysis_a).c_str());
    std::snprintf(e.analysis[1], 11, "%s", text_of(r.analysis_b, sizeof r.analysis_b).c_str());
    std::snprintf(e.analysis[2], 11, "%s", text_of(r.analysis_c, sizeof r.analysis_c).c_str());
    e.status = r.status;
    e.zone[0] = '\0';
    if (e.zones) bin_zone_row_read(r, e.zone);
    e.oup_fixed = false;
    std::snprintf(e.oup, sizeof e.oup, "N");
    if (e.interface) {
        // Three cases: the interface row names this bin (Y), no bin (N, open to change) or another
        // bin (N, fixed). With B2 named, A1 shows N and save leaves the interface row alone.
        char named[BIN_NUMBER_SIZE] = {};
        if (bin_interface_read(e.warehouse, named) && named[0]) {
            if (std::string(named) == e.bin) e.oup[0] = 'Y';
            else e.oup_fixed = true;
        }
    }
}

void store_fields(bin_edit& e) {
    stkbin_row& r = e.row;
    field_set(r.description, e.description);
    field_set(r.alpha_code, e.alpha);
    r.volume = e.volume;
    field_set(r.volume_unit, e.unit);
    field_set(r.analysis_a, e.analysis[0]);
    field_set(r.analysis_b, e.analysis[1]);
    field_set(r.analysis_c, e.analysis[2]);
    char packed[8];
    // Status and priority are laid out as five characters, the priority right-aligned in the last
    // four: E with 2 gives E, three blanks and 2. So 2 sorts before 12 as text, and load_fields
    // has to trim both ends. A zero status becomes a blank.
    std::snprintf(packed, sizeof packed, "%-1.1s%4.4s", std::string(1, e.status).c_str(),
                  std::string(trim(e.priority)).c_str());
    r.status = packed[0];
    std::memcpy(r.priority, packed + 1, 4);
    r.priority[4] = '\0';
}

// Binds the edit fields; the number of the zone and volume fields come
// back for the cursor.
void bind_fields(bin_edit& e, int* volume_field, int* zone_field) {
    // Field numbers follow the order of binding: volume is 3 and zone 9, and the interface field
    // is 10 after a zone but 9 without one. A field added in between moves the later numbers,
    // which is why two of them are handed back.
    int n = 0;
    usefield(++n, "description", 0, e.description);
    usefield(++n, "alpha_code", 0, e.alpha);
    usefield(++n, "volume", 0, &e.volume);
    *volume_field = n;
    usefield(++n, "volume_unit", 0, e.unit);
    usefield(++n, "priority", 0, e.priority);
    usefield(++n, "analysis_a", 0, e.analysis[0]);
    usefield(++n, "analysis_b", 0, e.analysis[1]);
    usefield(++n, "analysis_c", 0, e.analysis[2]);
    *zone_field = 0;
    if (e.zones) {
        usefield(++n, "zone", 0, e.zone);
        *zone_field = n;
    }
    if (e.interface) usefield(++n, "oup_interface", 0, e.oup, e.oup_fixed ? "-U1" : "U1");
}

void show_fixed(const bin_edit& e) {
    putfield(MAIN, "warehouse", std::string(e.warehouse), "bin_number", std::string(e.bin), "status",
             bin_status_text(e.status));
}

// Deleting (5) is offered just for an existing bin with status E, printing (10) for any existing
// one. edit_bin tests both conditions again.
void edit_keys(const bin_edit& e) {
    if (e.is_new) {
        fkeys(fmsg("list_149"));
        allowkey({1, 4, 9, 0});
    } else if (e.status == 'E') {
        fkeys(fmsg("list_14590"));
        allowkey({1, 4, 5, 9, 10, 0});
    } else {
        fkeys(fmsg("list_1490"));
        allowkey({1, 4, 9, 10, 0});
    }
}

// Runs fn in a transaction of its own (joining the caller's); a failed
// status aborts it, shows message with the bin and the status, and gives
// false.
template <class Fn>
bool in_transaction(const bin_edit& e, const char* message, Fn fn) {
    dbi_transaction tx;
    const int status = fn();
    if (status < 0) {
        tx.abort();
        fpopmsg(message, std::string(e.bin), status);
        errcode = status;
        return false;
    }
    if (tx.commit() < 0) {
        fpopmsg(message, std::string(e.bin), DBI_ERROR);
        return false;
    }
    return true;
}

bool save(bin_edit& e) {
    store_fields(e);
    return in_transaction(e, "bin_rewrite_failed", [&e]() {
        // No key is passed: the handle must still stand on the bin that take_bin read with lock.
        // The rewrite, the interface row and the zone row succeed or fail together.
        if (ARewrite(e.handle, &e.row, ROW, 0) < 0) return errcode;
        if (e.interface && !e.oup_fixed) {
            const int s = bin_interface_set(e.warehouse, e.bin, e.oup[0] == 'Y');
            if (s < 0) return s;
        }
        if (e.zones) {
            const int s = bin_zone_row_save(e.row, e.zone);
            if (s < 0) return s;
        }
        return 0;
    });
}

// Erases the bin with its zone row and, when the warehouse's interface
// row names it, moves that row to no bin.
bool erase(bin_edit& e, const char* message) {
    return in_transaction(e, message, [&e]() {
        if (AErase(e.handle) < 0) return errcode;
        if (e.interface) {
            const int s = bin_interface_set(e.warehouse, e.bin, false);
            if (s < 0) return s;
        }
        if (e.zones) {
            const int s = bin_zone_row_erase(e.row);
            if (s < 0) return s;
        }
        return 0;
    });
}

void print_bin(const bin_edit& e) {
    fkeys(fmsg("print_in_progress"));
    if (spoolopn(2, fmsg("print_title")) < 0) {
        fpopmsg("bin_no_spool");
        return;
    }
    useprint("print_form");
    char volume[24];
    std::snprintf(volume, sizeof volume, "%.3f", e.row.volume);
    // Printed from e.row, not from the fields being edited: a description typed but not yet stored
    // comes out as it was.
    printfld("bin_details", "warehouse", std::string(e.warehouse), "bin_number", std::string(e.bin), "priority",
             std::string(trim(field_text(e.row.priority))), "description", text_of(e.row.description, 21),
             "alpha_code", text_of(e.row.alpha_code, 11), "analysis_a", text_of(e.row.analysis_a, 11), "analysis_b",
             text_of(e.row.analysis_b, 11), "analysis_c", text_of(e.row.analysis_c, 11), "volume",
             std::string(volume), "volume_unit", text_of(e.row.volume_unit, 5), "status",
             std::string(rtrim(bin_status_text(e.row.status))));
    endprint("print_form");
    spoolcl();
    print_clear_fields();
    useform(MAIN);
}

// Sets back only on a refusal, to the field the cursor should go to. The zone is tested before the
// volume, and a volume of 0 passes.
bool valid(bin_edit& e, int volume_field, int zone_field, int* back) {
    if (e.zones && !bin_zone_check(e.zone)) {
        fpopmsg("bad_binzone", std::string(e.zone));
        *back = zone_field;
        return false;
    }
    if (e.volume < 0) {
        fpopmsg("bad_volume");
        *back = volume_field;
        return false;
    }
    return true;
}

// Edits the bin read with lock into e.row. The key that ended it.
int edit_bin(bin_edit& e) {
    // A row that take_bin created holds just its key. The defaults go in before load_fields copies
    // the row to the form, and reach the table with the save.
    if (e.is_new) bin_row_defaults(e.row);
    load_fields(e);
    int volume_field = 0, zone_field = 0, start = 1;
    for (;;) {
        useform(MAIN);
        bind_fields(e, &volume_field, &zone_field);
        show_fixed(e);
        edit_keys(e);
        newput();
        const int k = newget(start, 0);
        // The cursor returns to the field it was in after a status change or a print; a failed
        // check overrides this with the offending field.
        start = fieldnum > 0 ? fieldnum : 1;
        allowkey({0});
        if (k == 1) {
            // A new bin is in the table already, so giving up has to erase it with its zone row;
            // an existing one only loses its lock.
            if (e.is_new) erase(e, "bin_erase_failed");
            dbi_unlock(e.handle, 0);
            return EDIT_LEFT;
        }
        if (k == 4) {
            // Steps A to E, E to F and everything else to A. Only the edit's status changes here;
            // the row follows in store_fields, and edit_keys offers the keys for the new status on
            // the next pass.
            e.status = e.status == 'A' ? 'E' : e.status == 'E' ? 'F' : 'A';
            continue;
        }
        if (k == 10 && !e.is_new) {
            print_bin(e);
            continue;
        }
        if (k == 5) {
            if (e.is_new || e.status != 'E') {
                bell();
                continue;
            }
            if (poplist_keys({fmsg("confirm", std::string(e.bin))}, {1, 5}) == 5) {
                if (erase(e, "bin_erase_failed")) return EDIT_DELETED;
                continue;
            }
            int back = 0;
            if (valid(e, volume_field, zone_field, &back)) {
                if (save(e)) e.is_new = false;
            } else {
                start = back;
            }
            // The row stays the clerk's while the screen shows it.
            char key[BIN_KEY_LENGTH + 1];
            bin_row_key(key, e.warehouse, e.bin);
            stkbin_row again;
            if (ARead(e.handle, DBI_EQUAL, key, 1, 1, &again, ROW) < 0) {
                fpopmsg("too_late", std::string(e.bin));
                return EDIT_LEFT;
            }
            continue;
        }
        if (k == 9 || k == 0) {
            // A refused check or a failed save goes round again with the clerk's entries kept,
            // because load_fields ran before the loop.
            int back = 0;
            if (!valid(e, volume_field, zone_field, &back)) {
                start = back;
                continue;
            }
            if (!save(e)) continue;
            return EDIT_SAVED;
        }
        bell();
    }
}

// Reads the bin with lock, creating it first when it is missing. False
// after "record_locked", a failed creation or "too_late".
bool take_bin(bin_edit& e) {
    char key[BIN_KEY_LENGTH + 1];
    bin_row_key(key, e.warehouse, e.bin);
    if (ARead(e.handle, DBI_EQUAL, key, 1, 1, &e.row, ROW) >= 0) {
        e.is_new = false;
        char zone[7];
        // A bin found without a zone row gets one before the edit. If that fails, the lock just
        // taken is given back, as no edit will follow.
        if (e.zones && !bin_zone_row_read(e.row, zone)) {
            if (bin_zone_row_write(e.row) < 0) {
                fpopmsg("bin_write_failed", std::string(e.bin), errcode);
                dbi_unlock(e.handle, 0);
                return false;
            }
        }
        return true;
    }
    if (errcode == LOCKED) {
        fpopmsg("record_locked", std::string(e.bin));
        return false;
    }
    // Only MISSING goes on to the creation below: after another failure the bin may well exist.
    if (errcode != MISSING) {
        fpopmsg("bin_read_failed", std::string(e.bin), errcode);
        return false;
    }
    std::memset(&e.row, 0, sizeof e.row);
    std::memcpy(e.row.warehouse, e.warehouse, 2);
    field_set(e.row.bin_number, e.bin);
    bool created = true;
    {
        // One transaction for both rows, so that no bin is left without its zone row when the
        // second write fails. The inner block ends it before the row is read with lock below.
        dbi_transaction tx;
        int status = AWrite(e.handle, &e.row, ROW, 0);
        if (status == DUPLICATE) {
            // Another clerk created it meanwhile: it is edited as it stands.
            created = false;
            tx.abort();
        } else {
            if (status >= 0 && e.zones) status = bin_zone_row_write(e.row);
            if (status < 0) {
                tx.abort();
                fpopmsg("bin_write_failed", std::string(e.bin), status);
                return false;
            }
            if (tx.commit() < 0) {
                fpopmsg("bin_write_failed", std::string(e.bin), DBI_ERROR);
                return false;
            }
        }
    }
    if (ARead(e.handle, DBI_EQUAL, key, 1, 1, &e.row, ROW) < 0) {
        fpopmsg("too_late", std::string(e.bin));
        return false;
    }
    // False after DUPLICATE, so that leaving the screen does not erase a bin another clerk
    // created.
    e.is_new = created;
    return true;
}

// The warehouse's bin after the one of key after (its first bin when
// after is empty) into e.bin. False at the warehouse's end.
bool next_bin(bin_edit& e, const char* after) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", after[0] ? after : std::string(e.warehouse, 2).c_str());
    // Only positions the handle. The result is ignored because the key may match no row: it is the
    // bare warehouse code at the start, or a bin deleted since. DBI_NEXT then gives the row after
    // that place.
    ARead(e.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stkbin_row row;
    // Past the last bin of 01 the next row can belong to 02; the comparison stops there, and e.bin
    // stays as it was.
    if (ARead(e.handle, DBI_NEXT, key, 1, 0, &row, ROW) < 0 || std::memcmp(row.warehouse, e.warehouse, 2) != 0)
        return false;
    std::snprintf(e.bin, sizeof e.bin, "%s", bin_row_number(row).c_str());
    return true;
}

// The full screen: bin numbers asked until F1. True when a bin was saved.
bool full_screen(bin_edit& e) {
    bool saved = false;
    // Key of the last bin taken. A blank number goes on from it, so confirming blanks walks
    // through the warehouse; at the end it is cleared and the walk can start again.
    char last[BIN_KEY_LENGTH + 1] = {};
    for (;;) {
        useform(MAIN);
        usefield(1, "bin_number", 0, e.bin, "S10");
        putfield(MAIN, "warehouse", std::string(e.warehouse));
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        newput();
        int k = newget(1, 0);
        allowkey({0});
        if (k == 1) break;
        if (k == 2) {
            if (!bin_browse(e.handle, e.warehouse, e.bin, nullptr)) continue;
            k = 9;
        } else if (k != 9 && k != 0) {
            bell();
            continue;
        }
        if (rtrim(e.bin).empty()) {
            // A bin found this way skips the format check, so one that does not fit the present
            // mask can still be opened.
            if (!next_bin(e, last)) {
                fpopmsg("end_file");
                last[0] = '\0';
                continue;
            }
        } else if (!bin_format_check(e.bin, 0)) {
            continue;
        }
        if (!take_bin(e)) continue;
        // Kept before the edit and whatever its outcome, so that a bin deleted there still marks
        // the place to go on from.
        bin_row_key(last, e.warehouse, e.bin);
        if (edit_bin(e) == EDIT_SAVED) saved = true;
        e.bin[0] = '\0';
    }
    return saved;
}

}  // namespace

// Answers -1 when a bin was saved, else 0. With create set, bin gives the number and takes it back
// as saved, check letter included, so it needs BIN_NUMBER_SIZE bytes.
int bin_maintain(const char* warehouse, int handle, int create, char* bin) {
    app_context_scope app("st", "st_bin_maintenance", 10);
    bin_table table(handle);
    if (table.handle() < 0) {
        fpopmsg("bin_open_failed", errcode);
        return 0;
    }
    bin_edit e;
    // Comes to two characters in each case: 1 becomes 1 and a blank, null two blanks. The
    // comparison in next_bin counts on that width.
    std::snprintf(e.warehouse, sizeof e.warehouse, "%-2.2s", warehouse ? warehouse : "");
    e.handle = table.handle();
    e.zones = using_da0771() != 0;
    e.interface = OuInstalled() != 0;
    if (openform(MAIN) < 0) return 0;
    int result = 0;
    if (create) {
        std::snprintf(e.bin, sizeof e.bin, "%s", bin ? std::string(rtrim(bin)).c_str() : "");
        // The order matters: take_bin writes a missing row, so the format must pass first. The
        // caller's bin is left alone unless the edit was saved.
        if (bin_format_check(e.bin, 0) && take_bin(e) && edit_bin(e) == EDIT_SAVED) {
            result = -1;
            if (bin) std::snprintf(bin, BIN_NUMBER_SIZE, "%s", e.bin);
        }
    } else if (full_screen(e)) {
        result = -1;
    }
    closform(MAIN);
    return result;
}
