/*
 * Builds a company on disk for a test, runs the card programs against it as separate processes and
 * reads back what they left. Writers start from a zeroed row, fill its fields and put it straight
 * into the table, so a test can set up states without driving the screens. Readers scan a table
 * through read_back and filter by key. The test process and the program run take turns at the
 * database: run_with closes it here before the run and opens the company again afterwards, so rows
 * are read back only once it has returned.
 */
#include "stock/stock_take/stock_take_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/testing/read_back.h"
#include "tables/goods_in.h"

namespace fs = std::filesystem;

take_company::take_company(bool queue) {
    set_key("STLASTCARD", "00000");
    set_key("STLIFOFIFO", queue ? "FIFO" : "NONE");
    set_key("STQTYDEC", "2");
    set_key("STVALDEC", "2");
    set_key("STSHOWBIN", "YES");
    set_key("STWHBROWSE", "NO");
}

void take_company::product(const char* code, const char* bin, double units, bool traceable,
                           const std::function<void(stock_row&)>& edit) const {
    // edit runs after the defaults are set, so a test can override any of them, the costs and bin
    // included.
    add_stock("01", code, [&](stock_row& r, stock_x&) {
        field_set(r.standard_bin, bin);
        field_set(r.unit_code, "EACH");
        r.units = units;
        r.traceability[0] = traceable ? 'Y' : 'N';
        r.std_mat_cost = 2;
        r.standard_labour = 0.5;
        if (edit) edit(r);
    });
}

void take_company::add_layer(const char* product, const layer& l) const {
    stque_row q{};
    char key[32];
    // The stock key is warehouse and product padded to fixed widths: "01" and "AB" give "01AB" and
    // 18 blanks, 22 characters. memcpy takes just those, leaving the terminator out of the field.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    std::memcpy(q.stock_key, key, 22);
    field_set(q.sequence, l.sequence);
    field_fill(q.product, sizeof q.product, product);
    field_set(q.serial_number, l.serial);
    // The batch follows from the sequence, so "001" gives batch "B001" and a test can tell from
    // the batch which layer was used.
    field_set(q.batch_number, std::string("B") + l.sequence);
    field_set(q.receipt_date, l.received);
    field_set(q.bin, l.bin);
    field_set(q.lot_number, l.lot);
    field_set(q.expiry_date, l.expiry);
    field_set(q.source_reference, l.source);
    q.passed[0] = 'Y';
    q.quantity = l.quantity;
    q.free_quantity = l.quantity;
    q.unit_cost = l.unit_cost;
    q.unit_cost_2 = l.labour;
    put_row("st/stque.m", &q, sizeof q);
}

void take_company::card(const char* key, char type, const std::function<void(sttakeh_row&)>& edit) const {
    sttakeh_row h{};
    sttakeh_x x{};
    std::snprintf(h.card_number, sizeof h.card_number, "%s", key);
    st_take_header_init(h, x);
    // Type and warehouse are set after st_take_header_init, and edit comes last, so each later
    // step overrides the earlier ones.
    h.card_type[0] = type;
    st_take_blank_set(h.warehouse, "01");
    if (edit) edit(h);
    put_row("st/sttakeh.m", &h, sizeof h);
}

void take_company::edit_card(const char* key, const std::function<void(sttakeh_row&)>& edit) const {
    const dbi_handle h(dbi_open("st/sttakeh.m", 2, 0, 1));
    // A fatal assertion returns from this method only; the calling test runs on with the header
    // unchanged unless it checks for the failure itself.
    ASSERT_TRUE(h.ok());
    char k[16];
    std::snprintf(k, sizeof k, "%s", key);
    sttakeh_row row{};
    ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, k, 1, 1, &row, sizeof row), 0) << key;
    // edit gets the row as read, so the fields it leaves alone are rewritten with their stored
    // values.
    edit(row);
    EXPECT_GE(dbi_rewrt(h.get(), &row, sizeof row, 0), 0);
}

void take_company::selection(const char* card, long number, const char* product, char status) const {
    sttaked_row l{};
    st_take_line_init(l);
    field_set(l.line_key, st_take_line_key(card, ST_TAKE_SELECTION, number, ""));
    l.line_status[0] = status;
    st_take_blank_set(l.product, product);
    put_row("st/sttaked.m", &l, sizeof l);
}

std::optional<sttakeh_row> take_company::header(const char* key) const {
    for (const sttakeh_row& h : read_back::rows_of<sttakeh_row>("st/sttakeh.m"))
        if (std::strncmp(h.card_number, key, 6) == 0) return h;
    return std::nullopt;
}

std::vector<sttaked_row> take_company::lines(const char* card) const {
    std::vector<sttaked_row> out;
    // Only the card part of the key is compared, so selections and other kinds of line come back
    // together.
    for (const sttaked_row& l : read_back::rows_of<sttaked_row>("st/sttaked.m"))
        if (std::strncmp(l.line_key, card, 6) == 0) out.push_back(l);
    return out;
}

std::vector<std::string> take_company::locks() const {
    std::vector<std::string> out;
    for (const stlock_row& r : read_back::rows_of<stlock_row>("st/stlock.m")) out.emplace_back(field_text(r.lock_key));
    return out;
}

void take_company::put_lock(const char* key) const {
    stlock_row r{};
    char k[16];
    // Lock keys are ten characters wide, so a shorter key is padded with blanks and a longer one
    // cut.
    std::snprintf(k, sizeof k, "%-10.10s", key);
    field_set(r.lock_key, k);
    put_row("st/stlock.m", &r, sizeof r);
}

stkcr_run take_company::run_with(const char* entry, const std::string& script,
                                 const std::vector<std::string>& settings) const {
    // The counter is shared by all companies of the process, so no two runs write to the same
    // script, transcript or error file.
    static int runs = 0;
    const std::string tag = "with-" + std::to_string(++runs);
    const fs::path script_path = dir() / ("script-" + tag + ".txt");
    const fs::path transcript = dir() / ("transcript-" + tag + ".txt");
    const fs::path err = dir() / ("stderr-" + tag + ".txt");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    env.insert(env.end(), settings.begin(), settings.end());
    dbi_shutdown();
    stkcr_run r;
    r.status = run_program({stkcr_bundle_path(), entry}, env, err);
    db_company_open("sm");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

std::string line_key(const sttaked_row& line) { return std::string(field_text(line.line_key, 20)); }
std::string line_product(const sttaked_row& line) { return std::string(rtrim(field_text(line.product))); }
std::string line_bin(const sttaked_row& line) { return std::string(rtrim(field_text(line.bin))); }

std::string newest_spool(const stkcr_company& co) {
    fs::path newest;
    std::error_code ec;
    // With an error code passed in, a directory that cannot be opened gives an empty walk, and the
    // result is "".
    for (const auto& e : fs::recursive_directory_iterator(co.dir(), ec)) {
        if (e.path().extension() != ".txt" || e.path().parent_path().filename() != "spool") continue;
        // Names are compared by their leading number, not as text, so "10.txt" is newer than
        // "9.txt".
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    if (newest.empty()) return "";
    std::ifstream in(newest);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
