// The contract systems a despatch makes of the models it sends: the real
// vestrad confirming orders on a company of its own, and the systems,
// components, covered rows and order lines it leaves.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/orders/order_records/order_records.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_equipment.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

std::string text(const std::string& row, int offset, int width) {
    return std::string(rtrim(field_text(row.data() + offset, static_cast<size_t>(width))));
}
bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// The rows of a contract-billing table of the open company, in key order.
std::vector<std::string> rows(const char* path, int length) {
    std::vector<std::string> out;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return out;
    std::string r(static_cast<size_t>(length) + 1, '\0');
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, r.data(), length) >= 0; mode = DBI_NEXT)
        out.push_back(r);
    dbi_close(h, 0);
    return out;
}
void put_row(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    EXPECT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << path << " " << dbi_errmsg();
    dbi_close(h, 0);
}
std::string blank_row(int length, const std::string& key) {
    std::string r(static_cast<size_t>(length), '\0');
    std::memcpy(r.data(), key.data(), key.size());
    return r;
}

// A line of an order that sells equipment under contract K1 group G1.
struct equipment_line {
    int number;
    char kind;          // contracted flag: 'E', 'S', 'C' or 'N'
    const char* system;  // temporary system number
    char main;          // 'Y' or 'N'
    double qty;         // ordered and allocated
    const char* product = "MODEL1";
};

class equipment_company : public despatch_test::program_company {
public:
    equipment_company() : program_company("eq", "Equipment tests", "Customer C1", true) {
        set_key("RB_INSTAL", "YES");
        set_key("RBFORMSYS", "S#####");
        set_key("RBLASTSYS", "S00010");
        set_key("RBSYSBUILD", "NO");
        std::string contract = blank_row(433, "K1             ");
        std::memcpy(contract.data() + 88, "C1      ", 8);
        contract[285] = 'A';
        put_row("rb/rbconth.m", contract);
        std::string coverage = blank_row(71, "K1             G1        ");
        const int32_t from = 8000;
        std::memcpy(coverage.data() + 42, &from, sizeof from);
        put_row("rb/rbcontc.m", coverage);
        put_row("rb/rbcovgp.m", blank_row(108, "K1             G1        "));
    }

    void order(const char* number, const std::vector<equipment_line>& lines) {
        ophead_row h{};
        ophead_x hx{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
        std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "%-8.8s", "C1");
        std::snprintf(h.statement_account, sizeof h.statement_account, "%-8.8s", "C1");
        h.status[0] = '6';
        std::snprintf(h.date_received, sizeof h.date_received, "15/01/24");
        std::snprintf(h.date_entered, sizeof h.date_entered, "15/01/24");
        ASSERT_TRUE(ophead_write(FileOpen(OPHEAD_FILE, 1), h, hx)) << errcode;
        for (const equipment_line& l : lines) {
            opdet_row row{};
            opdet_x x{};
            ASSERT_EQ(opdet_new_line(row, x, number, l.number, "EACH"), 0);
            row.line_type[0] = 'P';
            std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
            std::snprintf(row.product, sizeof row.product, "%s", l.product);
            std::snprintf(row.description, sizeof row.description, "Copier %d", l.number);
            row.ordered_qty = row.sell_ordered_qty = l.qty;
            row.allocated_qty = row.sell_allocated_qty = l.qty;
            row.net_price = row.sell_net_price = 10;
            x.contracted[0] = l.kind;
            std::snprintf(x.contract_number, sizeof x.contract_number, "K1");
            std::snprintf(x.coverage_group, sizeof x.coverage_group, "G1");
            std::snprintf(x.temp_system_number, sizeof x.temp_system_number, "%s", l.system);
            x.main_component[0] = l.main;
            ASSERT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << errcode;
        }
    }

    opdet_x line_x(const char* number, int line) const {
        opdet_row row{};
        opdet_x x{};
        opdet_read(FileOpen(OPDET_FILE, 1), number, line, 0, row, x);
        return x;
    }

    // Confirms the order in mode "N" (no clerk): its exit status.
    int despatch(const char* number, const std::string& name) const {
        return run_vestrad({"vstr_opdent", "N", number}, "", name);
    }
    std::string key(const char* name) const {
        const int h = dbi_open("sysdir.m", 0, 0, 0);
        sysdir_rec row{};
        char k[16];
        std::snprintf(k, sizeof k, "%s", name);
        const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) == 0;
        if (h >= 0) dbi_close(h, 0);
        return found ? std::string(rtrim(field_text(row.value))) : "<missing>";
    }
    std::string run_log() const { return read_file(dir() / code() / "log" / "system.log"); }
};

std::vector<std::string> systems() { return rows("rb/rbinsys.m", 369); }
std::vector<std::string> components() { return rows("rb/rbincom.m", 415); }
std::vector<std::string> covered() { return rows("rb/rbcoveq.m", 241); }

// The components of each system: system -> component numbers.
std::map<std::string, std::vector<std::string>> components_by_system() {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& c : components()) out[text(c, 0, 10)].push_back(text(c, 10, 10));
    return out;
}


// The build for the order in this process, as the despatch calls it
// after the order was confirmed (lines' despatched quantities stored).
opdent_equipment_counts build_here(const char* number, bool queues) {
    opdent_state& r = opdent_current();
    r.s = opdent_settings{};
    r.s.mode = opdent_mode::unattended;
    r.s.lifo_fifo = queues;
    r.s.today = today();
    r.o = opdent_order{};
    r.ascii = nullptr;
    std::snprintf(r.o.number, sizeof r.o.number, "%s", number);
    ophead_x hx{};
    EXPECT_TRUE(ophead_read(FileOpen(OPHEAD_FILE, 1), number, 0, r.o.header, hx));
    opdent_build_equipment_systems(r, false);
    return opdent_equipment_last_counts();
}

// Sets the despatched quantity of the order's line as a confirmation does.
void despatched(const char* number, int line, double qty) {
    opdet_row row{};
    opdet_x x{};
    const int h = FileOpen(OPDET_FILE, 1);
    ASSERT_TRUE(opdet_read(h, number, line, 1, row, x));
    row.despatched_qty = row.sell_despatched_qty = qty;
    row.line_state[0] = 'D';
    ASSERT_TRUE(opdet_rewrite(h, row, x));
}

// An issue of the line from a queue layer that carries serial.
void issued_serial(const char* line_key, int n, const char* serial) {
    char layer_key[32];
    std::snprintf(layer_key, sizeof layer_key, "W1%-20.20s%06d", "MODEL1", n);
    stque_row q{};
    std::memcpy(q.stock_key, layer_key, 22);
    std::snprintf(q.sequence, sizeof q.sequence, "%06d", n);
    std::snprintf(q.serial_number, sizeof q.serial_number, "%s", serial);
    const int qh = dbi_open("st/stque.m", 1, 0, 1);
    ASSERT_GE(qh, 0) << dbi_errmsg();
    EXPECT_GE(dbi_write(qh, &q, sizeof q, 0), 0) << dbi_errmsg();
    dbi_close(qh, 0);
    opmem_row m{};
    std::memcpy(m.layer_key, layer_key, 28);
    std::snprintf(m.memo_number, sizeof m.memo_number, "%6d", n);
    std::snprintf(m.document_number, sizeof m.document_number, "%-14.14s", line_key);
    const int mh = dbi_open("op/opmem.m", 1, 0, 1);
    ASSERT_GE(mh, 0) << dbi_errmsg();
    EXPECT_GE(dbi_write(mh, &m, sizeof m, 0), 0) << dbi_errmsg();
    dbi_close(mh, 0);
}

TEST(DespatchEquipment, AMainComponentDespatchedThreeBuildsSystemsAsRbsysbuildSays) {
    struct build_case {
        const char* sysbuild;
        std::map<std::string, std::vector<std::string>> made;
        const char* first;
        const char* last;
    };
    const build_case cases[] = {
        {"NO",
         {{"S00011", {"00001"}}, {"S00012", {"00001"}}, {"S00013", {"00001"}}},
         "S00011",
         "S00013"},
        {"YES", {{"S00011", {"00001", "00002", "00003"}}}, "S00011", "S00011"},
    };
    for (const build_case& c : cases) {
        SCOPED_TRACE(c.sysbuild);
        equipment_company co;
        co.set_key("RBSYSBUILD", c.sysbuild);
        co.order("E1", {{1, 'E', "T1", 'Y', 3}});
        EXPECT_EQ(co.despatch("E1", "build"), 0) << co.stderr_text("build") << co.run_log();
        EXPECT_EQ(components_by_system(), c.made) << co.run_log();
        // Every system of an equipment line is covered under its contract
        // for the order's customer, and belongs to the order.
        ASSERT_EQ(systems().size(), c.made.size());
        ASSERT_EQ(covered().size(), c.made.size());
        for (const std::string& s : systems()) EXPECT_EQ(text(s, 210, 10), "E1");
        for (const std::string& r : covered()) {
            EXPECT_EQ(text(r, 0, 15), "K1");
            EXPECT_EQ(text(r, 15, 8), "C1");
            EXPECT_EQ(text(r, 23, 10), "G1");
            EXPECT_TRUE(c.made.count(text(r, 33, 10))) << text(r, 33, 10);
        }
        for (const std::string& comp : components()) {
            EXPECT_EQ(text(comp, 112, 20), "MODEL1");
            EXPECT_EQ(text(comp, 133, 1), "A");
        }
        const opdet_x x = co.line_x("E1", 1);
        EXPECT_EQ(std::string(rtrim(field_text(x.system_number))), c.first);
        EXPECT_EQ(std::string(rtrim(field_text(x.to_system_number))), c.last);
        EXPECT_EQ(co.key("RBLASTSYS"), c.last);
    }
}

// The other lines of a system go into the main component's systems; a
// system without a main component is not built and says so.
TEST(DespatchEquipment, LinesOfOneSystemAndASystemWithoutMainComponent) {
    equipment_company co;
    co.order("E2", {{1, 'E', "T1", 'Y', 1}, {2, 'E', "T1", 'N', 2, "PART9"}, {3, 'E', "T2", 'N', 1}});
    EXPECT_EQ(co.despatch("E2", "mixed"), 0) << co.stderr_text("mixed");
    EXPECT_EQ(components_by_system(), (std::map<std::string, std::vector<std::string>>{{"S00011", {"00001", "00002"}}}))
        << co.run_log();
    EXPECT_TRUE(has(co.run_log(), "no main component despatched")) << co.run_log();
    EXPECT_TRUE(has(co.run_log(), "T2")) << co.run_log();
    EXPECT_EQ(std::string(rtrim(field_text(co.line_x("E2", 2).system_number))), "S00011");
    EXPECT_EQ(std::string(rtrim(field_text(co.line_x("E2", 3).system_number))), "");
}

// Without the contract's coverage nothing is built.
TEST(DespatchEquipment, AContractWithoutTheCoverageGroupBuildsNothing) {
    equipment_company co;
    co.order("E3", {{1, 'E', "T1", 'Y', 2}});
    {
        opdet_row row{};
        opdet_x x{};
        const int h = FileOpen(OPDET_FILE, 1);
        ASSERT_TRUE(opdet_read(h, "E3", 1, 1, row, x));
        std::snprintf(x.coverage_group, sizeof x.coverage_group, "NOGROUP");
        ASSERT_TRUE(opdet_rewrite(h, row, x));
    }
    EXPECT_EQ(co.despatch("E3", "nocover"), 0) << co.stderr_text("nocover");
    EXPECT_TRUE(systems().empty());
    EXPECT_TRUE(has(co.run_log(), "NOGROUP")) << co.run_log();
    EXPECT_EQ(co.key("RBLASTSYS"), "S00010");
}

// A run killed during the build leaves each system with its component,
// its covered row and the line's note of it, or leaves it out; running
// the build again makes the rest and installs nothing twice.
TEST(DespatchEquipment, ABuildKilledMidwayLeavesWholeSystemsAndTheNextBuildMakesTheRest) {
    // Enough units that the build is still running when the first systems
    // stand, even on a loaded machine.
    constexpr int UNITS = 600;
    equipment_company co;
    co.order("E4", {{1, 'E', "T1", 'Y', UNITS}});
    const int pid = co.start_vestrad({"vstr_opdent", "N", "E4"}, "", "killed");
    ASSERT_GT(pid, 0);
    // Killed once the first systems stand.
    for (int i = 0; i < 3000 && systems().size() < 3; ++i) usleep(5 * 1000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto consistent = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto made = components_by_system();
        std::set<std::string> system_numbers;
        for (const std::string& s : systems()) system_numbers.insert(text(s, 0, 10));
        std::set<std::string> covered_numbers;
        for (const std::string& r : covered()) covered_numbers.insert(text(r, 33, 10));
        EXPECT_EQ(system_numbers, covered_numbers);
        EXPECT_EQ(made.size(), system_numbers.size());
        for (const auto& [system, list] : made) EXPECT_EQ(list, std::vector<std::string>{"00001"}) << system;
        const opdet_x x = co.line_x("E4", 1);
        if (!system_numbers.empty()) {
            EXPECT_EQ(std::string(rtrim(field_text(x.system_number))), *system_numbers.begin());
            EXPECT_EQ(std::string(rtrim(field_text(x.to_system_number))), *system_numbers.rbegin());
        }
        return system_numbers.size();
    };
    const size_t after_kill = consistent("after the kill");
    EXPECT_LT(after_kill, static_cast<size_t>(UNITS)) << "the kill came after the build";
    // The despatch itself was stored before the build began; the build
    // runs again for the order.
    const double despatched = despatch_test::line_of("E4", 1).despatched_qty;
    ASSERT_EQ(despatched, UNITS);
    opdent_state& r = opdent_current();
    r.s = opdent_settings{};
    r.s.mode = opdent_mode::unattended;
    r.s.today = today();
    r.o = opdent_order{};
    std::snprintf(r.o.number, sizeof r.o.number, "E4");
    ophead_x hx{};
    ASSERT_TRUE(ophead_read(FileOpen(OPHEAD_FILE, 1), "E4", 0, r.o.header, hx));
    opdent_build_equipment_systems(r, false);
    EXPECT_EQ(opdent_equipment_last_counts().errors, 0) << co.run_log();
    EXPECT_EQ(consistent("after the second build"), static_cast<size_t>(UNITS)) << co.run_log();
}

// The serials issued to the line go to its components in issue order; a
// serial another component holds makes no component (with RBSYSBUILD YES
// the units after it wait for the next build), the others are made with
// their model serial and history rows.
TEST(DespatchEquipment, IssuedSerialsGoToTheComponentsAndAnInstalledOneIsRefused) {
    struct serial_case {
        const char* sysbuild;
        std::map<std::string, std::string> made;  // system/component -> serial
    };
    const serial_case cases[] = {
        {"NO", {{"S00011/00001", "SER1"}, {"S00013/00001", "SER3"}}},
        {"YES", {{"S00011/00001", "SER1"}}},
    };
    for (const serial_case& c : cases) {
        SCOPED_TRACE(c.sysbuild);
        equipment_company co;
        co.set_key("RBSYSBUILD", c.sysbuild);
        co.order("E5", {{1, 'E', "T1", 'Y', 3}});
        despatched("E5", 1, 3);
        std::string held = blank_row(415, "S00001    00001     ");
        std::memcpy(held.data() + 73, "SER2", 4);
        held[133] = 'A';
        put_row("rb/rbincom.m", held);
        const std::string line_key = despatch_test::line_key("E5", 1);
        issued_serial(line_key.c_str(), 1, "SER1");
        issued_serial(line_key.c_str(), 2, "SER2");
        issued_serial(line_key.c_str(), 3, "SER3");
        const opdent_equipment_counts counts = build_here("E5", true);
        EXPECT_EQ(counts.errors, 1);
        EXPECT_EQ(counts.components, static_cast<int>(c.made.size()));
        std::map<std::string, std::string> made;
        for (const std::string& comp : components())
            if (text(comp, 0, 10) != "S00001") made[text(comp, 0, 10) + "/" + text(comp, 10, 10)] = text(comp, 73, 20);
        EXPECT_EQ(made, c.made);
        EXPECT_TRUE(has(co.run_log(), "serial_installed S00001 00001")) << co.run_log();
        std::map<std::string, std::string> model_serials, history;
        for (const std::string& m : rows("rb/rbmodsr.m", 31)) model_serials[text(m, 10, 20)] = "";
        for (const std::string& h : rows("rb/rbcomph.m", 74))
            history[text(h, 0, 10) + "/" + text(h, 10, 10)] = text(h, 43, 20);
        EXPECT_EQ(history, c.made);
        EXPECT_EQ(model_serials.size(), c.made.size());
        for (const auto& [key, serial] : c.made) EXPECT_TRUE(model_serials.count(serial)) << serial;
    }
}

// From a despatch file the COMPONENT records of an equipment line number
// its components in file order.
TEST(DespatchEquipment, ComponentRecordsOfADespatchFileNumberTheComponents) {
    equipment_company co;
    co.install_projects("DA0414\n");
    co.set_key("OPALLOCSER", "IN");
    co.set_key("RBSYSBUILD", "YES");
    co.order("E6", {{1, 'E', "T1", 'Y', 2}});
    const std::filesystem::path file = co.dir() / co.code() / "desp.txt";
    std::ofstream(file) << "HEADER\n" << despatch_test::field("order_number", "E6") << "\nDETAIL\n"
                        << despatch_test::field("order_line_no", "   1") << "\n"
                        << despatch_test::field("despatched_qty", "2") << "\nCOMPONENT\n"
                        << despatch_test::field("component_number", "C0009") << "\nCOMPONENT\n"
                        << despatch_test::field("component_number", "C0003") << "\n";
    const int status = co.run_vestrad({"vstr_opdent", "A", "", file.string()}, "", "file");
    EXPECT_NE(status, 1) << co.stderr_text("file");
    std::vector<std::string> made;
    for (const std::string& c : components()) made.push_back(text(c, 0, 10) + "/" + text(c, 10, 10));
    EXPECT_EQ(made, (std::vector<std::string>{"S00011/C0003", "S00011/C0009"}))
        << co.stderr_text("file") << read_file(co.dir() / co.code() / "work" / "opdent.tmp");
    const double despatched = despatch_test::line_of("E6", 1).despatched_qty;
    EXPECT_EQ(despatched, 2);
}

// A despatched contract-usage line writes one usage row with the next
// sequence of its key; building again writes no second one.
TEST(DespatchEquipment, AContractUsageLineWritesOneUsageRowWithTheNextSequence) {
    equipment_company co;
    std::string type = blank_row(77, "U1         ");
    type[61] = 'S';
    type[75] = 'N';
    put_row("rb/rbutype.m", type);
    put_row("rb/rbuhist.m", blank_row(240, "K1             C1      G1                            U1             4"));
    co.order("E7", {{1, 'C', "", 'N', 2}});
    {
        opdet_row row{};
        opdet_x x{};
        const int h = FileOpen(OPDET_FILE, 1);
        ASSERT_TRUE(opdet_read(h, "E7", 1, 1, row, x));
        std::snprintf(x.usage_type, sizeof x.usage_type, "U1");
        ASSERT_TRUE(opdet_rewrite(h, row, x));
    }
    despatched("E7", 1, 2);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(build_here("E7", false).errors, 0) << co.run_log();
        const std::vector<std::string> usage = rows("rb/rbuhist.m", 240);
        ASSERT_EQ(usage.size(), 2u) << "pass " << pass;
        EXPECT_EQ(usage[1].substr(0, 69), "K1             C1      G1                            U1             5");
        EXPECT_EQ(text(usage[1], 190, 10), "E7");
        EXPECT_EQ(text(usage[1], 201, 15), despatch_test::line_key("E7", 1));
        double used = 0;
        std::memcpy(&used, usage[1].data() + 90, sizeof used);
        EXPECT_EQ(used, 2);
    }
    EXPECT_TRUE(systems().empty());
}

}  // namespace
