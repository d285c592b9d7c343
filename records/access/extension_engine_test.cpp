// The extension engine on a company of its own per test: base rows read,
// written, rewritten and erased together with their extension rows.
//
// The installed rules are asked once per program run, as the contexts are
// built, so every test runs its calls in a child process of a parent that
// never built one; EXPECTs fail in the child and end it with status 3.
#include "records/access/extension_engine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/fx_define.h"
#include "records/lists/linked_list.h"
#include "records/services/services_test_support.h"

namespace {

constexpr int kSysdir = 0;
constexpr int kStock = 8;           // stock.m, 1734 / 343
constexpr int kOrderHeader = 44;    // ophead.m, 1059 / 522
constexpr int kSalesDetail = 157;   // opsadet.m, row-key mode, 361 / 417
constexpr int kCustomer = 18;       // slcust.m
constexpr int kStockAudit = 64;     // stkaud.m
constexpr int kNominal = 242;       // nltran.m, 403 / 60
constexpr int kArchiveStock = 652;  // astock.m, 1734 / 343

constexpr int kPartRelease = 179;    // opheadp.m: partial_release x 0 (2), default "N"
constexpr int kVatRegister = 207;    // opheadg.m: vat_register x 2 (4), using_da0370
constexpr int kCalcDate = 1001;      // ophdlot.m: calc_date x 248 (10), using_da0740
constexpr int kModel = 153;          // stockr.m: model_number x 0 (11), using_rb
constexpr int kReservation = 1153;   // stockrv.m: proj_res_qty x 329 (double), shared
constexpr int kNominalRates = 897;   // nltrane.m: txn_rate1 x 0 (double), using_da0659
constexpr int kSecondRef = 1028;     // nltrnvp.m: second_ref x 40 (11), DA0789
constexpr int kAnalysis = 511;       // opsadetpg.m: saanald x 365 (12), using_da0512

// A row or struct of n bytes with texts put at offsets.
struct record {
    std::string bytes;
    explicit record(size_t n) : bytes(n, '\0') {}
    record& text(size_t at, const std::string& t) {
        std::memcpy(&bytes[at], t.c_str(), t.size() + 1);
        return *this;
    }
    record& raw(size_t at, const std::string& t) {
        std::memcpy(&bytes[at], t.data(), t.size());
        return *this;
    }
    record& number(size_t at, double v) {
        std::memcpy(&bytes[at], &v, sizeof v);
        return *this;
    }
    char* data() { return bytes.data(); }
    std::string text_at(size_t at) const { return std::string(bytes.c_str() + at); }
    double number_at(size_t at) const {
        double v;
        std::memcpy(&v, &bytes[at], sizeof v);
        return v;
    }
};

// The stored row of a table under key, read past the record layer; ""
// when there is none.
std::string stored(int file, const std::string& key) {
    const int h = FileOpen(file, 1);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    std::string row(static_cast<size_t>(FileRecLen(file)), '\0');
    if (dbi_read(h, DBI_EQUAL, k, 1, 0, row.data(), static_cast<int>(row.size())) < 0) return "";
    return row;
}

std::string text_in(const std::string& row, size_t at) { return row.empty() ? "<none>" : std::string(row.c_str() + at); }

double number_in(const std::string& row, size_t at) {
    double v = -1;
    if (!row.empty()) std::memcpy(&v, &row[at], sizeof v);
    return v;
}

class ExtensionEngine : public ServicesTest {
protected:
    // A company "t" with these projects installed and system keys set.
    void site(std::initializer_list<const char*> projects,
              std::initializer_list<std::pair<const char*, const char*>> keys = {}) {
        make_company("t");
        set_projects("t", projects);
        for (const auto& [k, v] : keys) set_key("t", k, v);
    }
    // Runs body in a child on company "t"; its EXPECTs end it with status 3.
    child_run run(const std::function<void()>& body, const std::string& script = "") {
        return in_child(
            [&] {
                open_company("t");
                body();
                if (::testing::Test::HasFailure()) {
                    std::fflush(nullptr);
                    _exit(3);
                }
            },
            script, child_end::checked_by_caller);
    }
    void expect_clean(const child_run& r) { EXPECT_EQ(r.status, 0) << r.out << r.transcript; }
};

// ---------------------------------------------------------------- the three kinds of table

// One base table with two extension tables: where the key and the chosen
// columns lie, and what the test puts there.
struct table_case {
    const char* name;
    int file, row_length, x_size;
    std::function<void(record&, const char*)> key;  // puts a key into a base row
    std::string ext_key;                            // the extension rows' key for key "K1"
    int ext_a;
    size_t x_a, row_a;  // a text column
    int ext_b;
    size_t x_b, row_b;  // an 8-byte column
};

void round_trip(const table_case& c) {
    record base(static_cast<size_t>(c.row_length));
    c.key(base, "K1");
    record x(static_cast<size_t>(c.x_size));
    x.text(c.x_a, "V1").number(c.x_b, 12.5);
    FXMarkColumns(c.file, -1);
    ASSERT_EQ(FileWritex(c.file, 2, -1, base.data(), x.data(), 0, 0, c.x_size), 1) << errcode;
    EXPECT_EQ(text_in(stored(c.ext_a, c.ext_key), c.row_a), "V1");
    EXPECT_EQ(number_in(stored(c.ext_b, c.ext_key), c.row_b), 12.5);

    // The only row of the table, read by its first key with lock.
    record read(static_cast<size_t>(c.row_length));
    record got(static_cast<size_t>(c.x_size));
    got.bytes.assign(got.bytes.size(), '\x55');
    char key[RECORD_KEY_MAX + 1] = "";
    FXMarkColumns(c.file, -1);
    ASSERT_EQ(FileReadx(c.file, 2, -1, 'F', 1, key, 1, read.data(), got.data(), 0, 0, c.x_size), 1) << errcode;
    EXPECT_EQ(read.bytes, base.bytes);
    EXPECT_EQ(got.bytes, x.bytes);

    got.text(c.x_a, "V2").number(c.x_b, -3.25);
    FXMarkColumns(c.file, -1);
    ASSERT_EQ(FileRewritex(c.file, 2, -1, read.data(), got.data(), nullptr, 0, c.x_size), 1) << errcode;
    EXPECT_EQ(text_in(stored(c.ext_a, c.ext_key), c.row_a), "V2");
    EXPECT_EQ(number_in(stored(c.ext_b, c.ext_key), c.row_b), -3.25);

    key[0] = '\0';
    ASSERT_EQ(FileRead(c.file, 2, 'F', 1, key, 1, read.data(), 0), 1);
    ASSERT_EQ(FileErase(c.file, 2), 1) << errcode;
    key[0] = '\0';
    EXPECT_EQ(FileRead(c.file, 1, 'F', 1, key, 0, read.data(), 0), 0);
    EXPECT_EQ(stored(c.ext_a, c.ext_key), "");
    EXPECT_EQ(stored(c.ext_b, c.ext_key), "");
}

TEST_F(ExtensionEngine, SalesOrderHeaderWithItsExtensions) {
    site({"DA0370", "DA0740", "DA0659"});
    // opheadg.m holds a text, opheadeu.m (DA0659) the alternative rate.
    table_case c{"ophead", kOrderHeader, 1059, 522,
                 [](record& r, const char* k) { r.text(0, std::string("SO") + k); },
                 "SOK1", kVatRegister, 2, 12, 895, 182, 16};
    expect_clean(run([&] { round_trip(c); }));
}

TEST_F(ExtensionEngine, StockRecordWithItsExtensions) {
    site({"DA0558"}, {{"RB_INSTAL", "YES"}, {"PR_INSTAL", "YES"}});
    table_case c{"stock", kStock, 1734, 343,
                 [](record& r, const char* k) { r.raw(0, "W1").text(2, std::string("PROD-") + k); },
                 "W1PROD-K1", kModel, 0, 24, kReservation, 329, 24};
    expect_clean(run([&] { round_trip(c); }));
}

TEST_F(ExtensionEngine, NominalTransactionFindsItsExtensionsByItsKeyFunction) {
    site({"DA0659", "DA0789"});
    table_case c{"nltran", kNominal, 403, 60,
                 [](record& r, const char* k) {
                     r.text(0, "26NL-CODE       01").raw(371, "GROUP00001").text(381, std::string("00000000") + k);
                 },
                 "26NL-CODE       01  GROUP0000100000000K1", kSecondRef, 40, 41, kNominalRates, 0, 41};
    expect_clean(run([&] { round_trip(c); }));
}

// A base table whose own row has a column named like one of an extension
// table's: the invoice's payment method beside the letters' category of
// four characters, the supplier letter's reference beside the longer one
// of the letters' project, the asset's two-digit-year dates beside their
// century forms. The two are different fields; each keeps its own value
// whole, in its own row, also for a program that reads them afresh.
TEST_F(ExtensionEngine, AColumnOfTheBaseRowNamedLikeAnExtensionColumnKeepsItsOwnValue) {
    struct own_column_case {
        const char* what;
        int file, row_length, x_size;
        const char* key;
        size_t own_at;
        const char* own;
        int ext_file;
        size_t x_at, row_at;
        const char* wider;
    };
    const own_column_case cases[] = {
        {"slinv.m payment_category", 156, 1376, 362, "SI0081C0000001INV0000001/001", 1205, "PC", 266, 10, 30, "BE01"},
        {"cmpllet.m supplier_ref", 579, 266, 41, "L00001", 7, "SUPPLIER-REF-18CHR", 580, 0, 7, "SUPPLIER-REF-20-CHRS"},
        {"famast.m entry_date", 149, 642, 158, "ASSET1", 376, "01/02/09", 1125, 82, 16, "01/02/2009"},
    };
    site({"DA0417"}, {{"FACENTURY", "YES"}});
    for (const own_column_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_clean(run([&] {
            record base(static_cast<size_t>(c.row_length));
            base.text(0, c.key).text(c.own_at, c.own);
            record x(static_cast<size_t>(c.x_size));
            x.text(c.x_at, c.wider);
            FXMarkColumns(c.file, -1);
            ASSERT_EQ(FileWritex(c.file, 2, -1, base.data(), x.data(), 0, 0, c.x_size), 1) << errcode;
            EXPECT_FALSE(FileHasRolledColumns(c.file));
            EXPECT_EQ(text_in(stored(c.file, c.key), c.own_at), c.own);
            EXPECT_EQ(text_in(stored(c.ext_file, c.key), c.row_at), c.wider);

            // Read as a program started now reads it.
            FileCloseAll();
            FileExtensionsForget();
            record read(static_cast<size_t>(c.row_length));
            record got(static_cast<size_t>(c.x_size));
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", c.key);
            FXMarkColumns(c.file, -1);
            ASSERT_EQ(FileReadx(c.file, 1, -1, 'D', 1, key, 0, read.data(), got.data(), 0, 0, c.x_size), 1) << errcode;
            EXPECT_EQ(read.text_at(c.own_at), c.own);
            EXPECT_EQ(got.text_at(c.x_at), c.wider);
        }));
    }
}

// ---------------------------------------------------------------- reads

record order(const char* number) {
    record r(1059);
    r.text(0, number).text(22, "CUST1");
    return r;
}

TEST_F(ExtensionEngine, ReadsOnlyWhatIsSelectedAndMissingRowsReadAsDefaults) {
    site({"DA0370", "DA0740"}, {{"OP_INSTAL", "YES"}, {"OPPARTREL", "YES"}});
    expect_clean(run([] {
        record base = order("SO1");
        ASSERT_EQ(FileWrite(kOrderHeader, 2, base.data(), 0), 1);  // no extension rows
        record x(522);
        char key[RECORD_KEY_MAX + 1] = "SO1";
        record read(1059);

        // Nothing selected: the base row alone, the struct zeroed.
        x.bytes.assign(522, '\x55');
        ASSERT_EQ(FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 522), 1);
        EXPECT_EQ(x.bytes, std::string(522, '\0'));
        EXPECT_EQ(read.text_at(22), "CUST1");

        // Selected but missing: zero, or the item's defaults.
        x.bytes.assign(522, '\x55');
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 522), 1);
        EXPECT_EQ(x.text_at(0), "N");  // partial release
        EXPECT_EQ(x.bytes.substr(2, 4), std::string(4, '\0'));
        EXPECT_EQ(x.bytes.substr(248, 10), std::string(10, '\0'));

        // One table selected; the marks last for one call only.
        record full(522);
        full.text(2, "VR1").text(248, "01/02/26");
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileRewritex(kOrderHeader, 2, -1, read.data(), full.data(), nullptr, 0, 522), 0);
        EXPECT_LT(errcode, 0);  // no row was read with this handle
        ASSERT_EQ(FileRead(kOrderHeader, 2, 'D', 1, key, 1, read.data(), 0), 1);
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileRewritex(kOrderHeader, 2, -1, read.data(), full.data(), nullptr, 0, 522), 1);
        FXMarkColumns(kOrderHeader, kVatRegister);
        x.bytes.assign(522, '\x55');
        ASSERT_EQ(FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 522), 1);
        EXPECT_EQ(x.text_at(2), "VR1");
        EXPECT_EQ(x.text_at(248), "");
        x.bytes.assign(522, '\x55');
        ASSERT_EQ(FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 522), 1);
        EXPECT_EQ(x.text_at(2), "");

        // A plain read of the file clears the marks too.
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileRead(kOrderHeader, 1, 'D', 1, key, 0, read.data(), 0), 1);
        ASSERT_EQ(FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 522), 1);
        EXPECT_EQ(x.text_at(248), "");

        // The clear-down mark reads every installed table, in slot 0.
        ASSERT_EQ(FileReadx(kOrderHeader, 0, -1, 'D', 1, key, 0, read.data(), x.data(), 1, 0, 0), 1);
        EXPECT_EQ(x.text_at(2), "VR1");
        EXPECT_EQ(x.text_at(248), "01/02/26");
        EXPECT_GE(FileEntry(kVatRegister, "test").handles[0], 0);
    }));
}

TEST_F(ExtensionEngine, WaitingAndKeyedReadsTakeTheStruct) {
    site({"DA0370", "DA0740"});
    expect_clean(run([] {
        record base = order("SO2");
        record x(522);
        x.text(2, "VR2").text(248, "02/03/26");
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileWritex(kOrderHeader, 2, -1, base.data(), x.data(), 0, 0, 522), 1);
        record read(1059), got(522);
        char key[RECORD_KEY_MAX + 1] = "SO2";
        FXMarkColumns(kOrderHeader, kCalcDate);
        ASSERT_EQ(FileReadRetry(kOrderHeader, 2, key, read.data(), got.data(), 0, 0), 1);
        EXPECT_EQ(got.text_at(248), "02/03/26");
        EXPECT_EQ(got.text_at(2), "");
        FileUnlock(kOrderHeader, 2);
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileReadKey(kOrderHeader, 1, key, read.data(), got.data(), 0, 0), 1);
        EXPECT_EQ(got.text_at(2), "VR2");
        EXPECT_EQ(read.text_at(22), "CUST1");
    }));
}

TEST_F(ExtensionEngine, AStructOfAnotherSizeEndsTheProgramNamingTheTable) {
    site({"DA0370"});
    struct call {
        const char* routine;
        std::function<void()> body;
    };
    const call calls[] = {
        {"readx", [] {
             char key[RECORD_KEY_MAX + 1] = "SO3";
             record read(1059), x(600);
             FXMarkColumns(kOrderHeader, -1);
             FileReadx(kOrderHeader, 1, -1, 'D', 1, key, 0, read.data(), x.data(), 0, 0, 521);
         }},
        {"writex", [] {
             record base = order("SO4"), x(600);
             FXMarkColumns(kOrderHeader, -1);
             FileWritex(kOrderHeader, 2, -1, base.data(), x.data(), 0, 0, 523);
         }},
        {"rewritex", [] {
             char key[RECORD_KEY_MAX + 1] = "SO3";
             record read(1059), x(600);
             FileRead(kOrderHeader, 2, 'D', 1, key, 1, read.data(), 0);
             FXMarkColumns(kOrderHeader, -1);
             FileRewritex(kOrderHeader, 2, -1, read.data(), x.data(), nullptr, 0, 100);
         }},
    };
    {
        const child_run setup = run([] {
            record base = order("SO3"), x(522);
            FXMarkColumns(kOrderHeader, -1);
            ASSERT_EQ(FileWritex(kOrderHeader, 2, -1, base.data(), x.data(), 0, 0, 0), 1);  // 0: not tested
        });
        expect_clean(setup);
    }
    for (const call& c : calls) {
        const child_run r = run([&] {
            c.body();
            note("went on");
        });
        EXPECT_EQ(r.status, 1) << c.routine;
        EXPECT_NE(r.out.find(std::string(c.routine) + " : size of x struct differs from definition for ophead.m"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("went on"), std::string::npos);
    }
}

// ---------------------------------------------------------------- writes, rewrites, erasures

TEST_F(ExtensionEngine, FailedBaseChangesLeaveTheExtensionRows) {
    site({"DA0370"});
    expect_clean(run([] {
        record x(522);
        for (const char* number : {"SO5", "SO6"}) {
            record base = order(number);
            x.text(2, std::string("V") + number);
            FXMarkColumns(kOrderHeader, -1);
            ASSERT_EQ(FileWritex(kOrderHeader, 2, -1, base.data(), x.data(), 0, 0, 522), 1);
        }
        // A write refused for its key writes no extension row.
        record again = order("SO5");
        x.text(2, "NEW");
        FXMarkColumns(kOrderHeader, -1);
        EXPECT_EQ(FileWritex(kOrderHeader, 2, -1, again.data(), x.data(), 0, 0, 522), 0);
        EXPECT_EQ(errcode, DUPLICATE);
        EXPECT_EQ(text_in(stored(kVatRegister, "SO5"), 12), "VSO5");

        // A rewrite refused (the new key is taken) rewrites none either.
        char key[RECORD_KEY_MAX + 1] = "SO5";
        record read(1059);
        ASSERT_EQ(FileRead(kOrderHeader, 2, 'D', 1, key, 1, read.data(), 0), 1);
        read.text(0, "SO6");
        FXMarkColumns(kOrderHeader, -1);
        EXPECT_EQ(FileRewritex(kOrderHeader, 2, -1, read.data(), x.data(), "SO5", 0, 522), 0);
        EXPECT_EQ(errcode, DUPLICATE);
        EXPECT_EQ(text_in(stored(kVatRegister, "SO5"), 12), "VSO5");
        EXPECT_EQ(text_in(stored(kVatRegister, "SO6"), 12), "VSO6");
        FileUnlock(kOrderHeader, 2);

        // An erasure whose base row cannot be erased (the handle read no
        // row) keeps the extension rows.
        EXPECT_EQ(FileErasex(kOrderHeader, 4, -1, "SO5", 1), 0);
        EXPECT_EQ(text_in(stored(kVatRegister, "SO5"), 12), "VSO5");
        EXPECT_NE(stored(kOrderHeader, "SO5"), "");
    }));
}

TEST_F(ExtensionEngine, RewritesAddMissingRowsAndFollowAKeyChange) {
    site({"DA0370", "DA0740"});
    expect_clean(run([] {
        record base = order("SO7");
        ASSERT_EQ(FileWrite(kOrderHeader, 2, base.data(), 0), 1);
        char key[RECORD_KEY_MAX + 1] = "SO7";
        record read(1059), x(522);
        ASSERT_EQ(FileRead(kOrderHeader, 2, 'D', 1, key, 1, read.data(), 0), 1);
        x.text(2, "VR7").text(248, "07/07/26");
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileRewritex(kOrderHeader, 2, -1, read.data(), x.data(), nullptr, 0, 522), 1);
        EXPECT_EQ(text_in(stored(kVatRegister, "SO7"), 12), "VR7");
        EXPECT_EQ(text_in(stored(kCalcDate, "SO7"), 12), "07/07/26");

        // A new order number: the rows found by the old key move to it.
        ASSERT_EQ(FileRead(kOrderHeader, 2, 'D', 1, key, 1, read.data(), 0), 1);
        read.text(0, "SO8");
        x.text(2, "VR8");
        FXMarkColumns(kOrderHeader, -1);
        ASSERT_EQ(FileRewritex(kOrderHeader, 2, -1, read.data(), x.data(), "SO7", 0, 522), 1);
        EXPECT_EQ(stored(kVatRegister, "SO7"), "");
        EXPECT_EQ(text_in(stored(kVatRegister, "SO8"), 12), "VR8");
        EXPECT_EQ(text_in(stored(kCalcDate, "SO8"), 12), "07/07/26");
    }));
}

TEST_F(ExtensionEngine, AnErasureWithoutKeySaysSoAndKeepsTheRows) {
    site({"DA0370"});
    const child_run r = run(
        [] {
            record base = order("SO9"), x(522);
            x.text(2, "VR9");
            FXMarkColumns(kOrderHeader, -1);
            ASSERT_EQ(FileWritex(kOrderHeader, 2, -1, base.data(), x.data(), 0, 0, 522), 1);
            EXPECT_EQ(FileErasex(kOrderHeader, 2, -1, nullptr, 0), 1);
            EXPECT_EQ(text_in(stored(kVatRegister, "SO9"), 12), "VR9");
        },
        "ENTER\n");
    expect_clean(r);
    EXPECT_NE(r.transcript.find("fx_no_key_erase"), std::string::npos) << r.transcript;
}

// stock.m and astock.m keep the project reservation of a product in the
// one table stockrv.m, each under its own stock key.
TEST_F(ExtensionEngine, SharedTableRowsOfOneBaseAreNeverTakenByTheOther) {
    site({"DA0558"}, {{"PR_INSTAL", "YES"}});
    const child_run r = run(
        [] {
            record stock(1734), x(343);
            stock.raw(0, "W1").text(2, "PROD-A");
            x.number(329, 5.0);
            FXMarkColumns(kStock, -1);
            ASSERT_EQ(FileWritex(kStock, 2, -1, stock.data(), x.data(), 0, 0, 343), 1);

            // The archive's row of the same key may not overwrite it.
            x.number(329, 7.0);
            FXMarkColumns(kArchiveStock, -1);
            ASSERT_EQ(FileWritex(kArchiveStock, 2, -1, stock.data(), x.data(), 0, 0, 343), 1);
            EXPECT_EQ(number_in(stored(kReservation, "W1PROD-A"), 24), 5.0);

            // Erasing the archive's row leaves the row the stock row holds.
            char key[RECORD_KEY_MAX + 1] = "W1PROD-A";
            record read(1734);
            ASSERT_EQ(FileRead(kArchiveStock, 2, 'D', 1, key, 1, read.data(), 0), 1);
            ASSERT_EQ(FileErase(kArchiveStock, 2), 1);
            EXPECT_EQ(number_in(stored(kReservation, "W1PROD-A"), 24), 5.0);

            // With the archive holding the key again, the stock row's move
            // to a new key copies the row and leaves the archive's in place.
            FXMarkColumns(kArchiveStock, -1);
            ASSERT_EQ(FileWritex(kArchiveStock, 2, -1, stock.data(), nullptr, 0, 0, 343), 1);
            ASSERT_EQ(FileRead(kStock, 2, 'D', 1, key, 1, read.data(), 0), 1);
            read.text(2, "PROD-B");
            x.number(329, 9.0);
            FXMarkColumns(kStock, -1);
            ASSERT_EQ(FileRewritex(kStock, 2, -1, read.data(), x.data(), "W1PROD-A", 0, 343), 1);
            EXPECT_EQ(number_in(stored(kReservation, "W1PROD-A"), 24), 5.0);
            EXPECT_EQ(number_in(stored(kReservation, "W1PROD-B"), 24), 9.0);

            // A row no other table holds goes with its base row.
            char key_b[RECORD_KEY_MAX + 1] = "W1PROD-B";
            ASSERT_EQ(FileRead(kStock, 2, 'D', 1, key_b, 1, read.data(), 0), 1);
            ASSERT_EQ(FileErase(kStock, 2), 1);
            EXPECT_EQ(stored(kReservation, "W1PROD-B"), "");
            EXPECT_NE(stored(kReservation, "W1PROD-A"), "");
        },
        "ENTER\n");
    expect_clean(r);
    EXPECT_NE(r.transcript.find("write_ext_failed"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- row-key mode

// The 417-byte record of a sales analysis row: key fields, its own
// columns from 47, opsadetpg.m's from 365.
record analysis(const char* customer, int32_t date, const char* sequence) {
    record m(417);
    m.text(0, customer).text(10, "K1").text(14, "PROD-A").text(40, sequence);
    std::memcpy(m.data() + 36, &date, sizeof date);
    m.text(47, "INV1").number(59, 3.0).text(365, "AN-D");
    return m;
}

TEST_F(ExtensionEngine, RowKeyTablesAreReadAndWrittenThroughTheMemoryRecord) {
    site({"DA0512"});
    expect_clean(run([] {
        EXPECT_TRUE(FileRowKeyMode(kSalesDetail));
        EXPECT_TRUE(FileRowKeyNoCopy(kSalesDetail));
        EXPECT_EQ(FXTableCount(kSalesDetail), 1);
        record m = analysis("C1", 260101, "000001");
        FXMarkColumns(kSalesDetail, -1);
        ASSERT_EQ(FileWrite(kSalesDetail, 2, m.data(), 0), 1) << errcode;
        const std::string key = "C1      K1PROD-A              260101000001";
        const std::string row = stored(kSalesDetail, key);
        ASSERT_NE(row, "");
        EXPECT_EQ(std::string(row.c_str()), key);
        EXPECT_EQ(text_in(row, 43), "INV1");
        EXPECT_EQ(number_in(row, 55), 3.0);
        EXPECT_EQ(text_in(stored(kAnalysis, key), 43), "AN-D");

        // An equal read without a key looks for the key of the record's
        // fields; the handle API fills the whole record and no more.
        record back(417);
        back.text(0, "C1").text(10, "K1").text(14, "PROD-A").text(40, "000001");
        const int32_t date = 260101;
        std::memcpy(back.data() + 36, &date, sizeof date);
        FXMarkColumns(kSalesDetail, -1);
        ASSERT_EQ(FileRead(kSalesDetail, 1, 'D', 1, nullptr, 0, back.data(), 0), 1) << errcode;
        EXPECT_EQ(back.text_at(47), "INV1");
        EXPECT_EQ(back.text_at(365), "AN-D");
        EXPECT_EQ(back.text_at(14), "PROD-A              ");

        std::string guarded(417 + 16, '\x7f');
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        const int h = FileOpen(kSalesDetail, 1);
        ASSERT_EQ(HandleFileNumber(h), kSalesDetail);
        ASSERT_GE(ARead(h, 1, k, 1, 0, guarded.data(), 100), 0);
        EXPECT_EQ(std::string(guarded.c_str() + 47), "INV1");
        EXPECT_EQ(guarded.substr(417), std::string(16, '\x7f'));

        // Rewrite and erase through the slot.
        ASSERT_EQ(FileRead(kSalesDetail, 2, 'D', 1, nullptr, 1, back.data(), 0), 1);
        back.text(47, "INV2").text(365, "AN-E");
        FXMarkColumns(kSalesDetail, -1);
        ASSERT_EQ(FileRewrite(kSalesDetail, 2, back.data()), 1) << errcode;
        EXPECT_EQ(text_in(stored(kSalesDetail, key), 43), "INV2");
        EXPECT_EQ(text_in(stored(kAnalysis, key), 43), "AN-E");
        ASSERT_EQ(FileRead(kSalesDetail, 2, 'D', 1, nullptr, 1, back.data(), 0), 1);
        ASSERT_EQ(FileErase(kSalesDetail, 2), 1);
        EXPECT_EQ(stored(kSalesDetail, key), "");
        EXPECT_EQ(stored(kAnalysis, key), "");
    }));
}

// ---------------------------------------------------------------- opening

TEST_F(ExtensionEngine, OpeningABaseTableOpensItsInstalledExtensionTables) {
    site({"DA0370", "DA0740"});
    expect_clean(run([] {
        auto slots_of = [](int file) {
            std::string s;
            for (int h : FileEntry(file, "test").handles) s += h >= 0 ? 'o' : '-';
            return s;
        };
        ASSERT_GE(FileOpenx(kOrderHeader, 3, 1), 0);
        EXPECT_EQ(slots_of(kOrderHeader), "---o-");
        EXPECT_EQ(slots_of(kVatRegister), "--o--");
        EXPECT_EQ(slots_of(kCalcDate), "--o--");
        EXPECT_EQ(slots_of(kPartRelease), "-----");  // not installed
        EXPECT_EQ(FileClosex(kOrderHeader, 3), 0);
        EXPECT_EQ(slots_of(kOrderHeader) + slots_of(kVatRegister) + slots_of(kCalcDate), "---------------");
        ASSERT_GE(FileOpenxSlot0(kOrderHeader, 1), 0);
        EXPECT_EQ(slots_of(kOrderHeader) + slots_of(kVatRegister), "o----o----");
    }));
}

TEST_F(ExtensionEngine, AnExtensionTableThatCannotOpenClosesTheBaseAgain) {
    site({"DA0370"});
    const child_run r = run(
        [] {
            // Another process holds opheadg.m for itself.
            int ready[2], done[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(done), 0);
            const std::string path = std::string(FilePrefix(kVatRegister)) + FileName(kVatRegister);
            const pid_t holder = fork();
            if (holder == 0) {
                close(ready[0]);
                close(done[1]);
                dbi_close(-1, 0);
                const int h = dbi_open(path.c_str(), DBI_EXCLUSIVE, 0, 1);
                const char c = h >= 0 ? 'y' : 'n';
                if (write(ready[1], &c, 1) != 1) _exit(2);
                char w;
                (void)!read(done[0], &w, 1);  // returns when the test's end closes
                _exit(0);
            }
            close(ready[1]);
            close(done[0]);
            char c = 0;
            const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
            close(ready[0]);
            if (!held) {
                close(done[1]);
                waitpid(holder, nullptr, 0);
                FAIL() << "the holder could not open the table for itself";
            }
            EXPECT_EQ(FileOpenx(kOrderHeader, 3, 1), FLOCKED);
            EXPECT_EQ(errcode, FLOCKED);
            EXPECT_LT(FileEntry(kOrderHeader, "test").handles[3], 0);
            close(done[1]);
            waitpid(holder, nullptr, 0);
        },
        "ENTER\n");
    expect_clean(r);
}

// ---------------------------------------------------------------- building the contexts

TEST_F(ExtensionEngine, DefinitionsAreBuiltByTheRegistryProtocol) {
    site({});
    expect_clean(run([] {
        EXPECT_EQ(fx_define(kSysdir, nullptr), 0);
        EXPECT_EQ(fx_define(kCustomer, nullptr), 1);
        // Nothing installed at this site: every item there, no column.
        fx_definition c;
        c.file = kCustomer;
        ASSERT_EQ(fx_define(kCustomer, &c), 1);
        EXPECT_EQ(c.item_count, 18);
        EXPECT_EQ(c.items.size(), 18u);
        EXPECT_EQ(c.struct_size, 749);
        EXPECT_EQ(c.base_row_length, 1302);
        EXPECT_EQ(c.installed_count, 0);
        for (const fx_item& item : c.items) EXPECT_TRUE(item.columns.empty()) << item.file;
        EXPECT_EQ(FXTableCount(kOrderHeader), 0);
        EXPECT_FALSE(FileHasRolledColumns(kOrderHeader));
    }));
    const child_run none = run([] {
        fx_definition c;
        fx_define(kSysdir, &c);
        note("went on");
    });
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("No file extension definition specified for sysdir.m"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("went on"), std::string::npos);
}

TEST_F(ExtensionEngine, ColumnsAreKeptInNameOrderAndNamedOnce) {
    site({"DA0370", "DA0659"});
    expect_clean(run([] {
        EXPECT_EQ(FXTableCount(kOrderHeader), 2);
        const fx_definition* c = Fxi(kOrderHeader);
        std::string names;
        for (const fx_item& item : c->items)
            if (item.file == 895)
                for (const fx_column& col : item.columns) names += std::string(col.name.data()) + " ";
        EXPECT_EQ(names, "alt_currcode alt_op1 alt_op2 alt_rate1 alt_rate2 ");
        EXPECT_EQ(FXExtKey(c, order("SO10").data()), std::string("SO10"));
    }));
    const child_run twice = run([] {
        fx_definition c;
        c.item_count = 1;
        ll_list columns{};
        FXInit(&c, 10, 10, &columns);
        FXAddColumn(&columns, "vat_register", 2, 0, 12, 0, 4, kVatRegister);
        FXAddColumn(&columns, "vat_register", 6, 0, 16, 0, 4, kVatRegister);
        note("went on");
    });
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("Extension file 207 : duplicate column name vat_register"), std::string::npos) << twice.out;
    EXPECT_EQ(twice.out.find("went on"), std::string::npos);
}

TEST_F(ExtensionEngine, TheStockAuditFormChoosesTheBaseRowLength) {
    site({});
    for (const char* form : {"CONVERTED", "OLD"}) {
        set_key("t", "STAUDITNT", form);
        const child_run r = run([] {
            fx_definition c;
            c.file = kStockAudit;
            fx_define(kStockAudit, &c);
            note("length", c.base_row_length);
            note("struct", c.struct_size);
        });
        expect_clean(r);
        EXPECT_EQ(child_value(r.out, "length"), std::string(form) == "CONVERTED" ? "1902" : "2459");
        EXPECT_EQ(child_value(r.out, "struct"), "401");
    }
}

}  // namespace
