// The non-stock archive run as a clerk runs it (vestras nonstock_archive
// under a script): products of a code moved with their side rows into the
// archive tables or kept live by what still refers to them, the report
// and the log, a record held by another user, a failed archive write, and
// a run killed at each of its commit points.
#include "stock/nonstock_archive/archive_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "stock/nonstock_archive/archive_test_support.h"

namespace fs = std::filesystem;

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

std::string key_of(const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    return key;
}

// Where the product stands: "live" with its side rows in the live tables,
// "archived" with them in the archive tables, else what is wrong.
std::string where(const stkcr_company& co, const char* product) {
    const std::string k = key_of(product);
    char page[26], unit[37];
    std::snprintf(page, sizeof page, "%s001", k.c_str());
    std::snprintf(unit, sizeof unit, "%sBOX   EACH  ", k.c_str());
    const bool live = co.has_row("st/stock.m", k.c_str()) && co.has_row("st/sttech.m", page) &&
                      co.has_row("st/stunitp.m", unit);
    const bool gone = !co.has_row("st/stock.m", k.c_str()) && !co.has_row("st/sttech.m", page) &&
                      !co.has_row("st/stunitp.m", unit);
    const bool archived = co.has_row("st/astock.m", k.c_str()) && co.has_row("st/atech.m", page) &&
                          co.has_row("st/astocku.m", unit);
    const bool unarchived = !co.has_row("st/astock.m", k.c_str()) && !co.has_row("st/atech.m", page) &&
                            !co.has_row("st/astocku.m", unit);
    if (live && unarchived) return "live";
    if (gone && archived) return "archived";
    return "half";
}

std::string archive_date(const char* code, const char* product) {
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%s", code, key_of(product).c_str());
    const int h = dbi_open("st/stnsref.m", 0, 0, 0);
    stnsref_row r{};
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? std::string(rtrim(field_text(r.archive_date, 8))) : "<none>";
}

struct archive_company : stkcr_company {
    explicit archive_company(bool postgres = false) : stkcr_company(postgres) { set_projects({"DA0551"}); }
};

// The runs that read and write through the back end run on both.
class ArchiveRunOn : public stkcr_backend_test {};
STKCR_BACKEND_TESTS(ArchiveRunOn);

// The code, every product not yet archived (F12), the levels, then out.
std::string archive_all(const char* code, const char* rep = "L", const char* log = "A") {
    return std::string("=") + code + "\nF9\nF12\n=" + rep + "\nTAB\n=" + log + "\nF9\n";
}

TEST_P(ArchiveRunOn, AProductTwoCodesHoldMovesOnlyUnderTheLast) {
    archive_company co(pg());
    put_product(co, "P1");
    put_archive(co, "ARC1");
    put_archive(co, "ARC2");
    put_reference(co, "ARC1", "01P1");
    put_reference(co, "ARC2", "01P1");
    stkcr_run r = co.run_entry("nonstock_archive", {}, archive_all("ARC1") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(where(co, "P1"), "live");
    EXPECT_EQ(archive_date("ARC1", "P1"), "15/01/24");
    std::string spool = co.newest_spool();
    EXPECT_NE(spool.find("Dated only"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Products processed 1"), std::string::npos) << spool;

    r = co.run_entry("nonstock_archive", {}, archive_all("ARC2") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(where(co, "P1"), "archived");
    char fdesc[40];
    std::snprintf(fdesc, sizeof fdesc, "%sFR", key_of("P1").c_str());
    EXPECT_TRUE(co.has_row("st/afdesc.m", fdesc));
    EXPECT_FALSE(co.has_row("st/stfdesc.m", fdesc));
    EXPECT_EQ(archive_date("ARC2", "P1"), "15/01/24");
    spool = co.newest_spool();
    EXPECT_NE(spool.find("Moved to the archive"), std::string::npos) << spool;
    EXPECT_NE(r.log.find("Products processed 1"), std::string::npos) << r.log;
    // The list shows it as archived stock now; F11 hides the archived
    // rows, which leaves nothing to show; the code opened again shows all.
    r = co.run_entry("nonstock_archive", {}, "=ARC2\nF9\nF11\nENTER\n=ARC2\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(count_of(r.transcript, "Archived stock"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_records"), std::string::npos) << r.transcript;
}

TEST_P(ArchiveRunOn, WhatKeepsAProductLive) {
    archive_company co(pg());
    put_product(co, "QTY", 0.01);        // stock at two decimals
    put_product(co, "DUST", 0.0000001);  // far below the last decimal
    put_product(co, "ORDERED");
    put_product(co, "ELSEWHERE");
    put_archive(co, "ARC1");
    for (const char* p : {"QTY", "DUST", "ORDERED", "ELSEWHERE"}) {
        const std::string k = "01" + std::string(p);
        put_reference(co, "ARC1", k.c_str());
    }
    // Order lines of ORDERED in warehouse 01 and of ELSEWHERE in 02.
    for (auto [n, wh, product] : {std::tuple{1, "01", "ORDERED"}, std::tuple{2, "02", "ELSEWHERE"}}) {
        char line[899] = {};
        std::snprintf(line, 16, "%06d   1", n);
        std::memcpy(line + 18, wh, 2);
        std::snprintf(line + 22, 21, "%s", product);
        co.put_row("op/opdet.m", line, sizeof line);
    }
    // All at once, report lines only for the products kept live.
    const stkcr_run r = co.run_entry("nonstock_archive", {}, archive_all("ARC1", "L", "F") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(where(co, "QTY"), "live");
    EXPECT_EQ(where(co, "ORDERED"), "live");
    EXPECT_EQ(where(co, "DUST"), "archived");
    EXPECT_EQ(where(co, "ELSEWHERE"), "archived");
    const std::string spool = co.newest_spool();
    EXPECT_NE(spool.find("still has stock"), std::string::npos) << spool;
    EXPECT_NE(spool.find("An order line of the warehouse"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Moved to the archive"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Products processed 4"), std::string::npos) << spool;
    // Every product has its log line.
    for (const char* p : {"01QTY", "01DUST", "01ORDERED", "01ELSEWHERE"})
        EXPECT_NE(r.log.find(p), std::string::npos) << p << r.log;
}

TEST(ArchiveRun, ProductsPassedOverOneByOne) {
    archive_company co;
    put_product(co, "P1");
    put_product(co, "P2");
    put_archive(co, "ARC1");
    put_reference(co, "ARC1", "01P1");
    put_reference(co, "ARC1", "01P2");
    // Marked one by one, each passed over with F9.
    const stkcr_run r =
        co.run_entry("nonstock_archive", {}, "=ARC1\nF9\nSPACE\nDOWN\nSPACE\nF9\n=I\nTAB\n=A\nF9\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(where(co, "P1"), "live");
    EXPECT_EQ(where(co, "P2"), "live");
    const std::string spool = co.newest_spool();
    EXPECT_EQ(count_of(spool, "Not archived"), 2) << spool;
    EXPECT_NE(spool.find("No product was processed"), std::string::npos) << spool;
    EXPECT_NE(r.log.find("Products processed 0"), std::string::npos) << r.log;
    EXPECT_EQ(r.transcript.find("invalid_rep_level"), std::string::npos) << r.transcript;
}

TEST(ArchiveRun, AHeldRecordAndAFailedArchiveWriteKeepTheProductLive) {
    archive_company co;
    put_product(co, "HELD");
    put_product(co, "TAKEN");
    put_archive(co, "ARC1");
    put_reference(co, "ARC1", "01HELD");
    put_reference(co, "ARC1", "01TAKEN");
    // An archived record of the same key is already there.
    const stock_row taken = *co.stock("01", "TAKEN");
    co.put_row("st/astock.m", &taken, sizeof taken);
    co.with_row_locked("st/stock.m", key_of("HELD").c_str(), [&] {
        const stkcr_run r = co.run_entry("nonstock_archive", {}, archive_all("ARC1") + "F1\nF1\n");
        EXPECT_RAN(r);
    });
    EXPECT_EQ(where(co, "HELD"), "live");
    const std::string k = key_of("TAKEN");
    char page[26];
    std::snprintf(page, sizeof page, "%s001", k.c_str());
    EXPECT_TRUE(co.has_row("st/stock.m", k.c_str()));
    EXPECT_TRUE(co.has_row("st/sttech.m", page));
    EXPECT_FALSE(co.has_row("st/atech.m", page));
    EXPECT_EQ(archive_date("ARC1", "HELD"), "");
    EXPECT_EQ(archive_date("ARC1", "TAKEN"), "");
    const std::string spool = co.newest_spool();
    EXPECT_NE(spool.find("in use by another user"), std::string::npos) << spool;
    EXPECT_NE(spool.find("could not be written to the archive"), std::string::npos) << spool;
}

TEST(ArchiveRun, ARunKilledAtAnyCommitLeavesEachProductWhole) {
    for (int at = 1;; ++at) {
        archive_company co;
        for (const char* p : {"P1", "P2"}) {
            put_product(co, p);
            put_reference(co, "ARC1", ("01" + std::string(p)).c_str());
        }
        put_archive(co, "ARC1");
        const fs::path script = co.dir() / "crash-script.txt";
        std::ofstream(script) << archive_all("ARC1") << "F1\nF1\n";
        std::vector<std::string> env = co.environment();
        env.push_back("VESTRA_SCRIPT=" + script.string());
        env.push_back("VESTRA_TRANSCRIPT=" + (co.dir() / "crash-transcript.txt").string());
        env.push_back("VESTRA_CRASH_AT=" + std::to_string(at));
        dbi_shutdown();
        const int status = run_program({stkcr_bundle_path(), "nonstock_archive"}, env, co.dir() / "crash-err.txt");
        db_company_open("sm");
        for (const char* p : {"P1", "P2"}) {
            const std::string w = where(co, p);
            EXPECT_NE(w, "half") << p << " at commit " << at;
            EXPECT_EQ(archive_date("ARC1", p).empty(), w == "live") << p << " at commit " << at;
        }
        // A rerun archives what is left.
        const stkcr_run again = co.run_entry("nonstock_archive", {}, archive_all("ARC1") + "F1\nF1\n");
        EXPECT_RAN(again);
        EXPECT_EQ(where(co, "P1"), "archived") << "at commit " << at;
        EXPECT_EQ(where(co, "P2"), "archived") << "at commit " << at;
        if (status == 0 || at > 60) break;  // the run got through: every point was tried
    }
}

}  // namespace
