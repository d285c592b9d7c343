/*
 * Fills the tables that the packaging tests work on and lets a test run with a form of its own.
 * The set-up writes warehouses, their extension rows and the structures, so that the way from
 * stock key to packaging company to wpshead.m can be followed to different ends. Product rows are
 * written and read back through the database layer, past the packaging code, so a test can compare
 * what that code left behind. A form under test gets a linked copy of the data home and a child
 * process, which leaves the parent's environment as it was.
 */
#include "stock/packaging/packaging_test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/form_defs.h"
#include "tables/common_browses.h"
#include "tables/extensions_stock.h"
#include "tables/stock_packaging.h"
#include "tables/units.h"

namespace wp_test {

using namespace common_test;

namespace {

// Sets a system key of another company.
void put_key(const char* company, const char* name, const char* value) {
    // An existing key is rewritten and a missing one added, so a company that already has the key
    // can be set up again.
    const std::string path = db_company_dir(company) + "sysdir.m";
    const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
    ASSERT_TRUE(h.ok()) << dbi_errmsg();
    sysdir_rec row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    field_set(row.key, name);
    field_set(row.value, value);
    EXPECT_GE(found ? dbi_rewrt(h.get(), &row, sizeof row, 0) : dbi_write(h.get(), &row, sizeof row, 0), 0)
        << dbi_errmsg();
}

void structure(const std::string& path, const char* code, const char* description) {
    wpshead_row r{};
    field_set(r.code, code);
    field_set(r.description, description);
    put_row(path.c_str(), r);
}

// A warehouse is two rows joined by its code: the base row, and the extension row whose
// packing_company decides where structures are looked up.
void warehouse(const char* code, const char* packing_company) {
    stkwh_row r{};
    field_set(r.warehouse, code);
    field_set(r.description, std::string("Warehouse ") + code);
    put_row("st/stkwh.m", r);
    stkwhwp_row x{};
    field_set(x.base_key, code);
    field_set(x.packing_company, packing_company);
    put_row("st/stkwhwp.m", x);
}

void unit(const char* code, const char* description) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, description);
    field_set(r.no_of_decs, "0");
    put_row("st/stunitd.m", r);
}

}  // namespace

void setup_packaging() {
    static bool second_company = false;
    if (!second_company) {
        // DUPLICATE is accepted because the company may be there already. The flag is set last, so
        // a failed creation is tried again by the next set-up.
        const int st = db_company_create("t2", "Packaging company");
        ASSERT_TRUE(st == 0 || st == DUPLICATE) << dbi_errmsg();
        put_key("t2", "WPFILESDD", "wp");
        second_company = true;
    }
    set_key("WP_INSTAL", "YES");
    set_key("WPFILESDD", nullptr);  // the current company's structures lie in its own directory
    for (const char* t : {"st/stkwh.m", "st/stkwhwp.m", "st/stunitd.m", "st/wppkuom.m", "wpshead.m"}) clear_table(t);
    const std::string t2 = db_company_dir("t2") + "wp/wpshead.m";
    clear_table(t2.c_str());
    structure(t2, "CRATE", "Crate");
    structure(t2, "PALLET", "Euro pallet");
    structure(t2, "O'BOX", "Quoted box");
    structure("wpshead.m", "LOCAL", "Local structure");
    warehouse("W1", "t2");
    warehouse("W2", "");
    warehouse("W3", "t9");
    unit("EA", "Each");
    unit("BOX", "Box");
    unit("KG", "Kilogram");
}

std::vector<std::string> unit_rows(const char* stock_key) {
    std::vector<std::string> out;
    const dbi_handle h(dbi_open("st/wppkuom.m", 0, 0, 0));
    wppkuom_row row;
    char key[64] = {};
    // Walks the whole table and keeps the product's rows. The wanted key is padded and compared
    // over all 22 characters, so "W1A" does not pick up rows of "W1AB".
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        char wanted[23];
        std::snprintf(wanted, sizeof wanted, "%-22.22s", stock_key);
        if (std::memcmp(row.stock_key, wanted, 22) != 0) continue;
        out.push_back(std::string(rtrim(field_text(row.unit))) + "=" + std::string(rtrim(field_text(row.structure))));
    }
    return out;
}

void unit_row(const char* stock_key, const char* unit, const char* structure) {
    wppkuom_row r{};
    std::snprintf(r.stock_key, sizeof r.stock_key + 1, "%-22.22s", stock_key);
    field_set(r.unit, unit);
    field_set(r.structure, structure);
    put_row("st/wppkuom.m", r);
}

child_result with_form_file(const std::string& application, const std::string& forms,
                            const std::function<void()>& body, const std::string& script) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(vestra_home()) / "data";
    const fs::path home = temp_company()->root() / ("home-" + application);
    // remove_all deletes links without following them, so an old home goes while the data its
    // links point to stays.
    fs::remove_all(home);
    // The directories data, forms and st are real ones filled with links, because a new form file
    // has to lie beside the installed ones without being added to their directory.
    fs::create_directories(home / "data" / "forms" / "st");
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().filename() != "forms") fs::create_directory_symlink(e.path(), home / "data" / e.path().filename());
    for (const auto& e : fs::directory_iterator(source / "forms"))
        if (e.path().filename() != "st") fs::create_directory_symlink(e.path(), home / "data" / "forms" / e.path().filename());
    for (const auto& e : fs::directory_iterator(source / "forms" / "st"))
        fs::create_symlink(e.path(), home / "data" / "forms" / "st" / e.path().filename());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(home / "data" / "forms" / "st" / (application + ".frm")) << forms;
    return in_child(
        [&] {
            // The order matters: the home is set first, forms and messages are then reloaded from
            // it, and the application is selected last, when its added form can be found.
            setenv("VESTRA_HOME", home.c_str(), 1);
            form_defs_reload();
            msg_reload();
            setapp("st", application, 10);
            body();
        },
        script);
}

}  // namespace wp_test
