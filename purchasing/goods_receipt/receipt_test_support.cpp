#include "purchasing/goods_receipt/receipt_test_support.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <chrono>

#include <gtest/gtest.h>
#include <sys/time.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "common/screens/testing/stock_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/purchasing_order_locations.h"

namespace fs = std::filesystem;

namespace {

template <class Row>
std::vector<Row> all_rows(const char* path) {
    std::vector<Row> out;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    if (!h.ok()) return out;
    Row row{};
    char key[64] = "";
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row))
        out.push_back(row);
    return out;
}

}  // namespace

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string header_script(const std::string& order, const std::string& key) {
    return "F6\nF9\nENTER\n=S001\nENTER\nENTER\nENTER\nENTER\nENTER\n=" + order + "\n" + key + "\n";
}

grn_company::grn_company() {
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"POFILESDD", "po/"}, {"STFILESDD", "st/"}, {"PLFILESDD", "pl/"}, {"OPFILESDD", "op/"},
             {"ST_INSTAL", "YES"}, {"POLASTREC", "41"}, {"POGRNVAL", "E"}, {"PORECPOST", "NO"},
             {"STLIFOFIFO", "FIFO"}, {"STWTAVCOST", "YES"}, {"STWTCOST", "YES"}, {"STQTYDEC", "0"},
             {"STINSPECT", "NONE"}, {"STBATINFO", "NO"}, {"STBATCHRET", "NO"}, {"NL_INSTAL", "NO"},
             {"STNLMOVTYP", "ONK"}, {"STNLBSACC", "1000"}, {"STNLGRNACC", "2000"}, {"STNLDUTY", "3000"},
             {"STNLTRNACC", "4000"}, {"STMOVPOST", "NO"}, {"STCOSTTYPE", "STANDARD"}})
        set_key(k, v);
    add_supplier("S001", "ALPHA", "1 Mill Lane");
    stock("P1", 0, 10);
}

void grn_company::stock(const char* product, double units, double on_order, char serial) {
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    stock_row row = stock_test::widget_record(key, 'F');
    row.serial_numbered[0] = serial;
    row.units = units;
    row.on_order_qty = on_order;
    row.standard_cost = 5;
    const int h = FileOpen(8, 1);
    ASSERT_GE(h, 0);
    stock_row old{};
    if (ARead(h, DBI_EQUAL, key, 1, 1, &old, sizeof old) >= 0)
        EXPECT_GE(ARewrite(h, &row, sizeof row, 0), 0);
    else
        EXPECT_GE(AWrite(h, &row, sizeof row, 0), 0);
    dbi_unlock(h, 0);
    if (units > 0) {
        // The units on hand as one queue layer.
        stque_row layer{};
        std::memcpy(layer.stock_key, key, 22);
        field_set(layer.sequence, "000001");
        field_set(layer.product, product);
        layer.quantity = units;
        layer.free_quantity = units;
        layer.unit_cost = 5;
        field_set(layer.batch_number, "Q00001");
        field_set(layer.receipt_date, "01/01/24");
        const dbi_handle q(dbi_open("st/stque.m", 1, 0, 1));
        ASSERT_GE(q.get(), 0);
        EXPECT_GE(dbi_write(q.get(), &layer, sizeof layer, 0), 0) << dbi_errmsg();
    }
}

void grn_company::printed_order(const char* number, const std::vector<std::pair<double, double>>& lines,
                                const char* product) {
    add_order(number, "S001", 'P');
    int n = 1;
    for (const auto& [qty, received] : lines) add_line(number, n++, qty, 5, "20/01/24", received, product);
    // The costs per stock unit beside those per unit of the line.
    const int h = FileOpen(47, 1);
    for (int i = 1; i < n; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", number, i);
        podet_row line{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &line, sizeof line), 0);
        line.local_expect_cost = line.foreign_exp_cost = 5;
        line.orig_qty = line.qty_ordered;
        line.tran_orig_orderq = line.tran_order_qty;
        ASSERT_GE(ARewrite(h, &line, sizeof line, 0), 0);
    }
}

poord_result grn_company::receipt(const std::string& script, const std::string& name,
                                  const std::vector<std::string>& extra, bool doubles,
                                  const std::vector<std::string>& params) const {
    const fs::path script_path = dir() / (name + "script.txt");
    const fs::path transcript = dir() / (name + "transcript.txt");
    const fs::path err = dir() / (name + "stderr.txt");
    const fs::path log = dir() / (name + "doubles.log");
    fs::remove(transcript);
    fs::remove(log);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    env.push_back("POORD_LOG=" + log.string());
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> args = {doubles ? POORD_TEST_BUNDLE : VESTRAP_BIN, "vstr_porecp"};
    args.insert(args.end(), params.begin(), params.end());
    poord_result r;
    r.status = run_program(args, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    r.log = read_file(log);
    return r;
}

bool grn_company::projects_seen(const std::vector<std::string>& projects) const {
    // The runtime reads the list again when its time changes.
    static long stamp = 0;
    const std::string file = db_company_dir("pe") + "projects";
    const timeval times[2] = {{static_cast<time_t>(2000000 + ++stamp), 0}, {static_cast<time_t>(2000000 + stamp), 0}};
    utimes(file.c_str(), times);
    for (int i = 0; i < 30; ++i) {
        bool all = true;
        for (const std::string& p : projects) all = all && using_project(p.c_str(), 0) != 0;
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

stock_row grn_company::stock_of(const char* product) const {
    stock_row row{};
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    const int h = FileOpen(8, 1);
    if (h >= 0) dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    return row;
}

std::vector<porecp_row> grn_company::narrow_rows() const { return all_rows<porecp_row>("po/porecp.m"); }
std::vector<porecp2_row> grn_company::wide_rows() const { return all_rows<porecp2_row>("po/porecp2.m"); }
std::vector<stque_row> grn_company::layers() const { return all_rows<stque_row>("st/stque.m"); }

std::string grn_company::refuse_stock_rewrites() const {
    const int h = FileOpen(8, 1);
    if (h < 0) return "stock.m does not open";
    if (DBIsTablefd(h)) {
        // PostgreSQL: a row trigger on the stock table raising an error.
        const std::string table = DBTableNamefd(h);
        const size_t dot = table.find("\".\"");
        if (dot == std::string::npos) return "no schema in " + table;
        const std::string schema = table.substr(0, dot + 1);
        const char* connect = std::getenv("VESTRA_PG");
        PGconn* c = PQconnectdb(connect ? connect : "");
        std::string why;
        if (PQstatus(c) != CONNECTION_OK) why = PQerrorMessage(c);
        const std::string sql = "CREATE FUNCTION " + schema + ".vx_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$BEGIN RAISE EXCEPTION 'row refused'; END$$; "
                                "CREATE TRIGGER vx_refuse BEFORE UPDATE ON " + table +
                                " FOR EACH ROW EXECUTE FUNCTION " + schema + ".vx_refuse();";
        if (why.empty()) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK) why = PQresultErrorMessage(r);
            PQclear(r);
        }
        PQfinish(c);
        return why;
    }
    // The runtime's own store: the table's rows lie in t<n> of its
    // directory's store file, n its number in that file's catalogue.
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(dir())) {
        if (f.path().filename() != "vestra.db") continue;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            continue;
        }
        sqlite3_stmt* s = nullptr;
        long long id = -1;
        if (sqlite3_prepare_v2(db, "SELECT id FROM vx_tables WHERE name IN ('st/stockm', 'stockm')", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            id = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        std::string why;
        if (id >= 0) {
            const std::string sql = "CREATE TRIGGER vx_refuse BEFORE UPDATE ON t" + std::to_string(id) +
                                    " BEGIN SELECT RAISE(ABORT, 'row refused'); END;";
            char* message = nullptr;
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) why = message ? message : "?";
            sqlite3_free(message);
        }
        sqlite3_close(db);
        if (id >= 0) return why;
    }
    return "no store holds the stock table";
}

void two_delivery_locations() {
    polocros_row own{};
    std::memcpy(&own, "P000125       1", 15);
    std::memcpy(own.order_no, "000125       1", 14);
    std::memcpy(own.location, "DEPOT-A   ", 10);
    own.ordered_qty = 6;
    common_test::put_row("po/polocros.m", own);
    polocros_row req{};
    std::memcpy(&req, "RREQ1         1", 15);
    std::memcpy(req.order_no, "000125       1", 14);
    std::memcpy(req.location, "DEPOT-B   ", 10);
    req.ordered_qty = 4;
    common_test::put_row("po/polocros.m", req);
}
