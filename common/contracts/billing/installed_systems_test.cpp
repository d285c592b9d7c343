// Installed systems on a temporary company with contract billing
// installed: a free number for a new system and the covered-equipment
// checks that stand before deleting a system or a component.
#include <cstdio>
#include <string>

#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/installed_systems.h"
#include "common/contracts/billing/maint_context.h"
#include "platform/base/strings.h"
#include "records/services/services_test_support.h"

namespace {

std::string system_row(const char* number) {
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    return row_of(369, key);
}

// Covered equipment of contract on system (blank component: the system
// as a whole).
std::string covered(const char* contract, const char* system, const char* component) {
    char key[64];
    std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s", contract, "CUST1", "G1", system,
                  component);
    return row_of(241, key);
}

class InstalledSystems : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
    }
};

// F6 takes the next number of the series; a number on file is refused
// with "system_used" and asked again; F1 gives none.
TEST_F(InstalledSystems, AnotherNumberMustBeFree) {
    set_key("c1", "RBLASTSYS", "S00007");
    set_key("c1", "RBFORMSYS", "S#####");
    put_rows("c1", "rb/rbinsys.m", {system_row("S00008"), system_row("TAKEN")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            note("first", RBEnterAnotherSystemNumber(&c));
            note("number", std::string(rtrim(c.system)));
            note("typed", RBEnterAnotherSystemNumber(&c));
            note("number", std::string(rtrim(c.system)));
            note("abandoned", RBEnterAnotherSystemNumber(&c));
            note("kept", std::string(rtrim(c.system)));
        },
        "F6\nENTER\nF6\n=TAKEN\nF9\nENTER\n=FREE1\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP system_used (\"S00008\")"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP system_used (\"TAKEN\")"), std::string::npos) << run.transcript;
    const auto lines = child_lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0].second, "1");
    EXPECT_EQ(lines[1].second, "S00009");
    EXPECT_EQ(lines[2].second, "1");
    EXPECT_EQ(lines[3].second, "FREE1");
    EXPECT_EQ(lines[4].second, "0");
    EXPECT_EQ(lines[5].second, "FREE1");
}

// A system covered as a whole, or through any of its components, is
// reported with the contract; one component only through itself; another
// system with a longer number that starts alike is not this one's.
TEST_F(InstalledSystems, CoveredEquipmentIsFoundForTheSystemOrItsComponent) {
    put_rows("c1", "rb/rbcoveq.m",
             {covered("K1", "SYS1", ""), covered("K2", "SYS2", "00002"), covered("K3", "SYS22", "")});
    struct Case {
        const char* system;
        const char* component;
        char mode;
        const char* popup;  // "" none
    } cases[] = {
        {"SYS1", "", 'S', "POPUP system_covered (\"K1\")"},
        {"SYS1", "00001", 'C', "POPUP system_covered (\"K1\")"},
        {"SYS2", "", 'S', "POPUP component_covered (\"K2\", \"00002\")"},
        {"SYS2", "00002", 'C', "POPUP component_covered (\"K2\", \"00002\")"},
        {"SYS2", "00001", 'C', ""},
        {"SYS3", "", 'S', ""},
    };
    for (const Case& k : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c;
                RBClearMaintContext(&c);
                std::snprintf(c.system, sizeof c.system, "%s", k.system);
                std::snprintf(c.component, sizeof c.component, "%s", k.component);
                note("covered", RBCheckEquipmentCovered(&c, k.mode) ? 1 : 0);
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        const std::string what = std::string(k.system) + "/" + k.component + "/" + k.mode;
        EXPECT_EQ(child_value(run.out, "covered"), *k.popup ? "1" : "0") << what;
        if (*k.popup)
            EXPECT_NE(run.transcript.find(k.popup), std::string::npos) << what << "\n" << run.transcript;
        else
            EXPECT_EQ(run.transcript.find("POPUP"), std::string::npos) << what << "\n" << run.transcript;
    }
}

}  // namespace
