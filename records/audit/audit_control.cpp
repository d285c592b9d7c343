/*
 * Decides whether an operation on a table is audited, and keeps what that needs in the file's
 * catalogue entry: control rows, audit key table number, row-image handle and parent reference.
 * LoadAuditControl fills the rows once, from ceauctl.m or as a single made-up row under AUALL.
 * FileAudit looks only at rows already loaded, so loading must come before the operations that are
 * to be audited. It picks the old and new row images, hands them to DoFileAudit and last brings
 * the handle's current row up to date. Both put errcode, fnkey and gotkey back, so the caller sees
 * its own status.
 */
#include "records/audit/audit_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/row_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/tables/dbfuncs.h"

namespace {

// A parent audit reference: the reference and the sub-audit notes flag.
struct parent_reference {
    // Twelve characters and the terminator; SetSuperAuditRef cuts longer references to that.
    char reference[13];
    char notes[4];  // 32-bit flag
};
// With char arrays only there is no padding: 13 + 4 = 17 bytes. The flag is therefore read and
// written through audit_get_i32 and audit_put_i32.
static_assert(sizeof(parent_reference) == 17);

ll_list* auditable = nullptr;
// The parent reference for file -1; those of real files hang from their catalogue entries.
parent_reference* process_parent = nullptr;

// Keeps errcode, fnkey and gotkey of the caller while the audit works.
struct keep_status {
    errcode_kept status;
    int key = fnkey;
    int answer = gotkey;
    ~keep_status() {
        fnkey = key;
        gotkey = answer;
    }
};

// Answers a reference to the pointer itself, so that SetSuperAuditRef can free and replace the
// record in place, whether it belongs to the process or to a file.
parent_reference*& parent_of(int file) {
    if (file == -1) return process_parent;
    return reinterpret_cast<parent_reference*&>(FileEntry(file, "SuperAuditRef").parent_audit);
}

void set_letter(char* field, char letter) {
    field[0] = letter;
    field[1] = '\0';
}

// The rows of ceauctl.m that belong to the table name, from the handle
// (file 160 itself) or through file 160 in slot 1.
void read_control_rows(int file, const db_description* description, std::vector<audit_control_row>& rows) {
    // The key has an empty column part, so reading starts at the table's first control row.
    char key[64];
    std::snprintf(key, sizeof key, "%s", AuditControlKey(description->name.c_str(), ""));
    dbi_handle own;
    if (file == AUDIT_CONTROL_FILE) {
        char path[512];
        std::snprintf(path, sizeof path, "%sceauctl.m", FilePrefix(AUDIT_CONTROL_FILE));
        *own.out() = dbi_open(path, 0, 0, 1);
        if (!own.ok()) return;
        dbi_read(own.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    } else {
        FileFindKey(AUDIT_CONTROL_FILE, 1, 'D', 1, key);
    }
    // The row is seeded with the 40 key bytes, 20 of table name and 20 of column name, as the
    // position from which AuditControlNext goes on.
    char row[sizeof(audit_control_row)];
    std::memset(row, 0, sizeof row);
    std::memcpy(row, key, 40);
    const int handle = own.get();
    while (AuditControlNext(handle, row)) {
        audit_control_row r;
        // Only the stored part comes from the file; mark and column_index are filled in below
        // before the row is kept.
        std::memcpy(&r, row, AUDIT_CONTROL_STORED);
        // The rows come in key order, so the first one of another table ends the search.
        if (_scomp(std::string_view(r.table, 20), description->name) != 0) break;
        // This comes before the column is looked up: a row with four N letters raises no pop-up
        // even when its column is unknown.
        if (r.add[0] == 'N' && r.change[0] == 'N' && r.erase[0] == 'N' && r.clear[0] == 'N') continue;
        audit_put_i32(r.mark, 0);
        if (_scomp(std::string_view(r.column, 20), "ALL") == 0) {
            // C asks for column values, which an ALL row may do for a change only. The letters
            // CENN are refused for their first C, while NCNN would pass.
            if (r.add[0] == 'C' || r.erase[0] == 'C' || r.clear[0] == 'C') {
                fpopmsg("audit_all_bad_save", description->name);
                continue;
            }
            // Index -1 stands for the whole table; a named column gets its position in the
            // description, counted from 0.
            audit_put_i32(r.column_index, -1);
        } else {
            const std::string column(rtrim(std::string_view(r.column, 20)));
            int index = -1;
            if (!dd_column_find(description, column.c_str(), nullptr, &index)) {
                fpopmsg("audit_unknown_column", description->name, column);
                continue;
            }
            audit_put_i32(r.column_index, index);
        }
        rows.push_back(r);
    }
}

}  // namespace

// ---------------------------------------------------------------- auditable tables

ll_list* AuditableTables() {
    if (!auditable) BuildAuditableTables();
    return auditable;
}

// A rebuild destroys the earlier list, so a pointer obtained from AuditableTables before it must
// not be used afterwards.
void BuildAuditableTables() {
    const int saved = errcode;
    if (auditable) {
        ll_destroy(auditable);
        delete auditable;
    }
    auditable = new ll_list{};
    auditable->data_size = sizeof(auditable_table);
    auditable->dup_mode = 'U';
    auditable->key_count = 2;
    // Both keys start at the name's first byte and differ only in length. Key 0, with 17
    // characters, is the one that keeps out names alike up to there; key 1 finds a table by its
    // 20-character name.
    auditable->key_offset[0] = 0;
    auditable->key_length[0] = 17;
    auditable->key_offset[1] = 0;
    auditable->key_length[1] = 20;
    ll_create(auditable);
    FileFinishRegister();
    for (int file = 0; file < FILEDEF_COUNT; ++file) {
        const filedef& e = FileEntry(file, "BuildAuditableTables");
        if (e.audit == 0) continue;
        char row[DD_TABLE_ROW];
        if (dd_table_def_read(DbtHandle(), e.name, nullptr, row) <= 0) continue;
        // Byte 82 follows the name (21 bytes) and the description (61 bytes); a Y there leaves the
        // table out.
        if (row[82] == 'Y') continue;
        const std::string_view name = rtrim(field_text(row, 21));
        // Recognises a row-image table by an 'a' as the eighteenth character; a name of 17
        // characters or fewer is not tested.
        if (name.size() >= 18 && name[17] == 'a') continue;
        auditable_table entry{};
        field_set(entry.name, name);
        field_set(entry.description, field_text(row + 21, 61));
        audit_put_i32(entry.file, file);
        // Exempt tables stay in the list and are only marked; LoadAuditControl is what keeps their
        // control rows from loading.
        entry.exempt = AuditExempt(file) ? '*' : ' ';
        // Files are taken in ascending number, so among names that share their first 17 characters
        // the lowest file number is kept.
        ll_write_quiet(auditable, &entry);
    }
    errcode = saved;
}

// ---------------------------------------------------------------- control rows

int LoadAuditControl(int file) {
    filedef& e = FileEntry(file, "LoadAuditControl");
    // The flag is tested, not the count: a table without control rows is loaded too, with count 0,
    // and is not read again at each call.
    if (e.audit == 0 || AuditExempt(file) || e.audit_loaded) return e.audit_row_count;
    keep_status keep;
    const db_description* description = FileDbt(file);
    std::vector<audit_control_row> rows;
    // Under AUALL ceauctl.m is not read at all. The one row built here has R for add, change and
    // delete, and R for clear only in a history table, so test_auall gets RRRN.
    if (syskey_yes("AUALL", "00")) {
        audit_control_row r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(reinterpret_cast<char*>(&r), AuditControlKey(description->name.c_str(), "ALL"), 40);
        set_letter(r.add, 'R');
        set_letter(r.change, 'R');
        set_letter(r.erase, 'R');
        set_letter(r.clear, AuditIsHistoryTable(description->name.c_str()) ? 'R' : 'N');
        audit_put_i32(r.column_index, -1);
        rows.push_back(r);
        char padded[21];
        // Pads or cuts the name to exactly 20 characters: test_auall gets ten blanks. The
        // row-image table is prepared here because the R letters above ask for row images.
        std::snprintf(padded, sizeof padded, "%-20.20s", description->name.c_str());
        au_row_create(padded);
        au_row_check(padded);
    } else {
        read_control_rows(file, description, rows);
    }
    // The array belongs to the catalogue entry and comes from malloc, so it must be released with
    // free. Without rows the pointer stays null and the count is 0.
    std::free(e.audit_rows);
    e.audit_rows = nullptr;
    if (!rows.empty()) {
        e.audit_rows = static_cast<char*>(std::malloc(rows.size() * sizeof(audit_control_row)));
        std::memcpy(e.audit_rows, rows.data(), rows.size() * sizeof(audit_control_row));
    }
    e.audit_row_count = static_cast<int32_t>(rows.size());
    e.audit_loaded = 1;
    FileFinishRegister();
    return e.audit_row_count;
}

audit_control_row* AuditControl(int file, int* count) {
    LoadAuditControl(file);
    return LoadedAuditControl(file, count);
}

// The pointer leads into the catalogue entry and is not the caller's to free. Before
// LoadAuditControl has run it is null with count 0, which FileAudit takes as a table not audited.
audit_control_row* LoadedAuditControl(int file, int* count) {
    filedef& e = FileEntry(file, "LoadedAuditControl");
    if (count) *count = e.audit_row_count;
    return reinterpret_cast<audit_control_row*>(e.audit_rows);
}

int LoadedAuditControl(int file) {
    int count = 0;
    LoadedAuditControl(file, &count);
    return count;
}

// ---------------------------------------------------------------- key and row tables

int AuditKeyFile(int file) {
    filedef& e = FileEntry(file, "AuditKeyFile");
    if (e.audit_key_file == 0 && e.audit != 0) {
        // The character '0' means that the key columns are still to be counted, unlike the value
        // 0, which means never audited. Three key columns turn it into '3', which leads to file
        // 167. With more than 8 it stays '0'.
        if (e.audit == '0') {
            int parts = 0;
            PrimaryKeyProperties(FileDbt(file), nullptr, nullptr, &parts);
            if (parts >= 1 && parts <= 8) e.audit = static_cast<char>('0' + parts);
        }
        e.audit_key_file = AuditKeyTableFile(e.audit, 0);
    }
    // Only 0 ends the program. The -1 of a table with too many key columns is kept as an answer
    // and, not being 0, is not worked out again.
    if (e.audit_key_file == 0) aborterr(std::string("No audit key table for ") + e.name);
    return e.audit_key_file;
}

char AuditKeyTableInd(int file) { return FileEntry(file, "AuditKeyTableInd").audit; }

int AuditRowHandle(int file, const char* message) {
    filedef& e = FileEntry(file, "AuditRowHandle");
    // Only success is remembered: while the handle is negative each call tries again, and pops the
    // message again if one was given.
    if (e.audit_row_handle < 0) {
        const int saved = errcode;
        std::string name(e.name);
        // For example ceusetyp.m becomes ceusetyp.a. The definition is looked up by this file
        // name, and the dictionary name for opening is taken from the row found.
        name.back() = 'a';
        char row[DD_TABLE_ROW];
        if (dd_table_def_read(DbtHandle(), name.c_str(), nullptr, row) > 0) {
            const std::string view(rtrim(field_text(row, 21)));
            // The description serves only to show that the table can be described, and is given
            // back once the open has been tried.
            if (db_description* d = db_describe(view.c_str(), 0)) {
                char path[512];
                std::snprintf(path, sizeof path, "%s%s", FilePrefix(file), name.c_str());
                // The writer adds rows through this handle: it is opened
                // for writing.
                cgopen(path, view.c_str(), 1, &e.audit_row_handle);
                if (e.audit_row_handle < 0) e.audit_row_handle = -1;
                db_undescribe(d);
            }
        }
        errcode = saved;
        // The pop-up comes after errcode is restored, so errcode is set once more behind it.
        if (e.audit_row_handle < 0 && message) {
            fpopmsg(message, FileDbt(file)->name);
            errcode = saved;
        }
    }
    return e.audit_row_handle;
}

// The row-image handle stays open in the file's entry from the first audited
// change until the file's audit ends: it is closed here and nowhere else.
void CloseAuditRowHandle(int file) {
    filedef& e = FileEntry(file, "CloseAuditRowHandle");
    if (e.audit_row_handle >= 0) dbi_close(e.audit_row_handle, 0);
    // The -1 lets a later AuditRowHandle open the table again.
    e.audit_row_handle = -1;
}

void CloseAuditFiles() {
    const int saved = errcode;
    for (int file = 0; file < FILEDEF_COUNT; ++file) {
        if (FileEntry(file, "CloseAuditFiles").audit_row_handle >= 0) CloseAuditRowHandle(file);
    }
    static const int kFiles[] = {160, 164, 177, 184, 165, 166, 167, 168, 169, 170, 171, 172,
                                 173, 174, 175, 176, 1,   2,   0};
    // Each slot is looked at for each file, and only handles of 0 or more are closed, so tables
    // that were not opened cost nothing but the test.
    for (int slot = 0; slot < FILE_SLOTS; ++slot)
        for (int file : kFiles)
            if (FileEntry(file, "CloseAuditFiles").handles[slot] >= 0) FileClosex(file, slot);
    errcode = saved;
}

// ---------------------------------------------------------------- parent references

void SetSuperAuditRef(int file, const char* reference) {
    if (file != -1) FileCheckCall(file, "SetSuperAuditRef");
    parent_reference*& p = parent_of(file);
    std::free(p);
    p = nullptr;
    if (!reference) return;
    // The zeroed record also clears the notes flag, so SetSubAuditNotes has to be called after the
    // reference is set, and again after each new one.
    p = static_cast<parent_reference*>(std::calloc(1, sizeof(parent_reference)));
    std::snprintf(p->reference, sizeof p->reference, "%.12s", reference);
    if (file != -1) FileFinishRegister();
}

const char* SuperAuditRef(int file) {
    const parent_reference* p = parent_of(file);
    return p ? p->reference : nullptr;
}

void SetSubAuditNotes(int file, int value) {
    // Without a parent reference there is nowhere to keep the flag, and the call does nothing.
    if (parent_reference* p = parent_of(file)) audit_put_i32(p->notes, value);
}

bool SubAuditNotes(int file) {
    const parent_reference* p = parent_of(file);
    return p && audit_get_i32(p->notes) != 0;
}

// Pointers are set to null as they are freed, so a second call is harmless to them and
// AuditableTables can build anew.
void AuditControlRelease() {
    if (auditable) {
        ll_destroy(auditable);
        delete auditable;
        auditable = nullptr;
    }
    std::free(process_parent);
    process_parent = nullptr;
    SpecialEventsRelease();
}

// ---------------------------------------------------------------- the gate

void FileAudit(const char* text, char action, int parent, int file, int handle, const void* image, int status) {
    const bool operation = action == 'A' || action == 'C' || action == 'D' || action == 'R';
    // A failed operation changed nothing: it is not audited, and the current row below is left as
    // it was.
    if (operation && status < 0) return;
    keep_status keep;
    FileCheckCall(file, "FileAudit");
    const char* row = static_cast<const char*>(image);
    char* current = HandleCurrentRow(handle, nullptr);
    audit_control_row special;
    int count = 0;
    audit_control_row* rows = LoadedAuditControl(file, &count);
    // A handle of a read-only slot is never associated for audit: what it
    // changes is not audited, and needs no pop-up saying so at every save.
    const bool applies = AuditOn() && (handle < 0 || current) &&
                         (handle >= 0 || !OtherCompanyActive()) &&
                         (handle < 0 || !HandleOtherCompany(handle)) && !AuditSuspended() &&
                         (action != 'S' ? count > 0 : SpecialEventOn(text, &special));
    if (applies) {
        // In this mode a change is written as an add, and real adds and deletes are not written.
        const bool as_add = AuditChangeAsAdd() && !syskey_yes("AUDUMMY", "00");
        const char audited = as_add && action == 'C' ? 'A' : action;
        const char* old_image = nullptr;
        bool go = true;
        // Parent events do not nest: one is refused while the file or the process already has a
        // parent reference.
        if (parent && (SuperAuditRef(file) || SuperAuditRef(-1))) {
            fpopmsg("audit_super_nested", file);
            go = false;
        } else if (as_add && (action == 'A' || action == 'D')) {
            go = false;
        }
        // The row to audit is the one the handle holds, whatever image the caller passed.
        if (go && (action == 'D' || (action == 'B' && !parent))) {
            row = current;
            if (!row) {
                fpopmsg("aud_fail_curr_delete", FileDbt(file)->name);
                go = false;
            }
        }
        // Tests the letter to be written, not the action: a change written as an add needs no old
        // image.
        if (go && audited == 'C') {
            old_image = current;
            if (!old_image) {
                fpopmsg("aud_fail_curr_change", FileDbt(file)->name);
                go = false;
            }
        }
        if (go && action != 'R') {
            if (action == 'S') {
                DoFileAudit(text, 'S', parent, file, row, nullptr, &special, 1);
            } else if (audited == 'C' && row && FileKeyChanged(file, old_image, row)) {
                // The old row is audited as gone and the new one as added,
                // so that the key rows name each of them.
                DoFileAudit("", 'D', 0, file, old_image, nullptr, rows, count);
                // Going from MAIN 202601 to MAIN 202602 in the calendar writes a D for the first
                // key and an A for the second, both with empty text and outside any parent.
                DoFileAudit("", 'A', 0, file, row, nullptr, rows, count);
            } else {
                DoFileAudit(text, audited, parent, file, row, old_image, rows, count);
            }
        }
    }
    // Must stay last, since the current row served as the old image above. It also runs when
    // nothing was audited, so that the next change is compared with the right row. The pointers
    // are compared because memcpy must not copy a buffer onto itself.
    if ((action == 'R' || action == 'C') && current && image && current != image)
        std::memcpy(current, image, static_cast<size_t>(FileRecLen(file)));
}
