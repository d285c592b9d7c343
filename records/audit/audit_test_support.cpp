/*
 * Prepares the database for the audit tests and reads back what the audit wrote. Setting up goes
 * from the company with its AU_ON key, through tables defined in the dictionary and created empty,
 * to the control rows that say what is audited. A test then usually notes the last reference, runs
 * the code under test and asks for the events after that reference. Helpers report failures
 * through googletest assertions, which end the helper but not the calling test.
 */
#include "records/audit/audit_test_support.h"

#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/db/dictionary_sync.h"
#include "platform/db/table_defs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "records/tables/dbfuncs.h"

namespace {

class AuditOnEnvironment : public ::testing::Environment {
public:
    void SetUp() override { test_put_key("AU_ON", "YES"); }
};

}  // namespace

// The static initialiser registers the environment once, however often this is called. googletest
// sets environments up in the order of their registration, so temp_company() has to come first for
// the key to find its company. The call must be made before the tests are run, and googletest then
// owns the registered object.
TempCompanyEnvironment* audit_company() {
    static TempCompanyEnvironment* company = [] {
        TempCompanyEnvironment* c = temp_company();
        ::testing::AddGlobalTestEnvironment(new AuditOnEnvironment);
        return c;
    }();
    return company;
}

void put_narrative_code(const char* type, const char* code, const char* description) {
    narr_type_row t{};
    std::snprintf(t.type, sizeof t.type, "%s", type);
    t.validate = 'v';
    std::snprintf(t.code_val, sizeof t.code_val, "%s", "S10");
    std::snprintf(t.desc_val, sizeof t.desc_val, "%s", "S60");
    narr_code_row c{};
    // Copies the full width of the field, so the caller's type must be at least that long, its
    // terminator included.
    std::memcpy(c.type, type, sizeof c.type);
    std::snprintf(c.code, sizeof c.code + 1, "%-10.10s", code);
    std::snprintf(c.description, sizeof c.description, "%s", description);
    // Tests of one process may share them: a row already there stays.
    const struct {
        const char* path;
        const void* row;
        int length;
    } rows[] = {{"ce/cenatype.m", &t, sizeof t}, {"ce/cenacode.m", &c, sizeof c}};
    for (const auto& r : rows) {
        const dbi_handle h(dbi_open(r.path, 1, 0, 1));
        ASSERT_TRUE(h.ok()) << dbi_errmsg();
        const int status = dbi_write(h.get(), r.row, r.length, 0);
        EXPECT_TRUE(status >= 0 || status == DUPLICATE) << dbi_errmsg();
    }
}

// Puts the definition into the dictionary first and then replaces the file itself, so the two
// agree. At least one column must be named in key, because the file's key is built from the first
// part found.
void define_test_table(int file, const std::string& name, int reclen, const std::vector<test_column>& columns,
                       const std::vector<std::string>& key, const std::vector<std::string>& second_key) {
    db_description d;
    d.name = name;
    d.title = "Audit test table " + name;
    d.file = FileName(file);
    d.directory = FileKeyDir(file) ? FileKeyDir(file) : "";
    d.reclen = reclen;
    db_key k;
    k.name = "primary";
    k.number = 1;
    k.primary = true;
    for (const test_column& c : columns) {
        d.columns.push_back({c.name, c.type, c.position, c.width, c.terminated, 0});
        for (const std::string& part : key) {
            if (part != c.name) continue;
            // The terminator of a text is left out of the key: a terminated text column of width
            // 21 adds 20.
            const int length = c.terminated && c.type == DB_TEXT ? c.width - 1 : c.width;
            k.parts.push_back({c.name, c.position, length, true});
            k.length += length;
        }
    }
    d.keys.push_back(k);
    if (!second_key.empty()) {
        db_key k2;
        k2.name = "second";
        k2.number = 2;
        k2.duplicates = true;
        // Here the parts follow the order of second_key, while those of the primary key follow the
        // order of columns. Either way the first part must be the one that lies lowest in the row.
        for (const std::string& part : second_key)
            for (const test_column& c : columns) {
                if (part != c.name) continue;
                const int length = c.terminated && c.type == DB_TEXT ? c.width - 1 : c.width;
                k2.parts.push_back({c.name, c.position, length, true});
                k2.length += length;
            }
        d.keys.push_back(k2);
    }
    // A definition the data gives this file under another name would make
    // two; the test's own replaces it.
    char row[DD_TABLE_ROW];
    if (dd_table_def_read(DbtHandle(), d.file.c_str(), nullptr, row) > 0 &&
        std::string(rtrim(field_text(row, 21))) != name) {
        const dbi_handle h(dd_dict_open(DD_TABLES, 1));
        char old[32];
        std::snprintf(old, sizeof old, "%s", std::string(rtrim(field_text(row, 21))).c_str());
        // dbi_erase is given no key: the read before it chooses the row, so nothing is erased when
        // the read fails.
        if (dbi_read(h.get(), DBI_EQUAL, old, 1, 1, nullptr, 0) >= 0) dbi_erase(h.get(), 1);
    }
    table_defs defs;
    defs.tables.push_back(d);
    ASSERT_GE(dictionary_sync(defs), 0) << dbi_errmsg();
    // Handles left open in any slot would still belong to the file that is dropped next.
    for (int slot = 0; slot < FILE_SLOTS; ++slot) FileClose(file, slot);
    const std::string path = std::string(FilePrefix(file)) + d.file;
    dbi_drop(path.c_str(), 0, 1);
    // A key is one stretch of bytes, from its first part over the sum of the lengths. Parts of 10
    // and 4 bytes at position 0 give bytes 0 to 13, so a gap or a terminator between parts would
    // shift the end.
    std::vector<dbi_keyspec> specs = {{k.parts.front().position, k.length}};
    if (d.keys.size() > 1) specs.push_back({d.keys[1].parts.front().position, d.keys[1].length});
    ASSERT_GE(dbi_gencreate(path.c_str(), name.c_str(), 0, reclen, 0, 1, specs.data(), static_cast<int>(specs.size())),
              0)
        << dbi_errmsg();
}

void put_control(const std::string& table, const std::string& column, const char letters[5],
                 const std::vector<std::string>& notes) {
    audit_control_row r{};
    std::memcpy(reinterpret_cast<char*>(&r), AuditControlKey(table.c_str(), column.c_str()), 40);
    r.add[0] = letters[0];
    r.change[0] = letters[1];
    r.erase[0] = letters[2];
    r.clear[0] = letters[3];
    char* notes_fields[] = {r.add_notes, r.change_notes, r.erase_notes, r.clear_notes};
    // Each notes type is cut to three characters. Entries after the fourth are ignored, and
    // missing ones leave their field empty.
    for (size_t i = 0; i < notes.size() && i < 4; ++i) std::snprintf(notes_fields[i], 4, "%s", notes[i].c_str());
    const dbi_handle h(dbi_open("au/ceauctl.m", 1, 0, 1));
    ASSERT_TRUE(h.ok()) << dbi_errmsg();
    // A negative status fails here, a duplicate included, so a test cannot write the same table
    // and column twice.
    ASSERT_GE(dbi_write(h.get(), &r, AUDIT_CONTROL_STORED, 0), 0) << dbi_errmsg();
}

std::vector<std::string> stored_rows_from(const char* path, int reclen, const std::string& prefix) {
    std::vector<std::string> rows;
    for (const std::string& row : test_rows(path, reclen))
        if (row.compare(0, prefix.size(), prefix) == 0) rows.push_back(row);
    return rows;
}

std::vector<audit_event_row> audit_events() { return audit_events_after(""); }

std::vector<audit_event_row> audit_events_after(const std::string& reference) {
    std::vector<audit_event_row> events;
    for (const std::string& row : test_rows("au/ceaueve.m", sizeof(audit_event_row))) {
        audit_event_row e;
        std::memcpy(&e, row.data(), sizeof e);
        // Comparing as text gives the order of the numbers because references are right-aligned: "
        // 9" sorts before "          10", a blank being less than a digit. The given reference
        // itself is left out.
        if (reference.empty() || std::string(e.reference) > reference) events.push_back(e);
    }
    return events;
}

// Relies on the rows coming in reference order. The empty string for an empty table fits
// audit_events_after, which then returns every event.
std::string last_reference() {
    const std::vector<audit_event_row> events = audit_events();
    return events.empty() ? std::string() : std::string(events.back().reference);
}
