// Size and colour code maintenance at a real terminal: the bundle runs in
// a tmux pane of 80 by 24 and gets the keys a clerk would press; a second
// clerk, scripted, works on the same table at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/screen/test_programs.h"
#include "sales/sizcol/sizcol_test_support.h"

namespace {

// The pane of the tests, starting vstr_sizcol with the company's
// environment.
class pane : public terminal_pane {
public:
    using terminal_pane::terminal_pane;
    bool start(const sizcol_company& co, const std::string& parameter) const {
        return terminal_pane::start(co.environment(), {sizcol_bundle_path(), "vstr_sizcol", parameter});
    }
};

class SizeColourTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmux = terminal_pane::find_tmux();
        if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<pane>(tmux, co_.dir());
    }

    sizcol_company co_;
    std::unique_ptr<pane> pane_;
};

TEST_F(SizeColourTerminal, AClerkAddsAmendsListsAndDeletesSizes) {
    co_.add('S', "001", "0001", "Small");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    EXPECT_NE(pane_->screen().find("F6 Next code"), std::string::npos) << pane_->screen();

    // F6 proposes 002 and opens it with its sequence.
    pane_->keys({"F6"});
    ASSERT_TRUE(pane_->wait_for("0002")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("Medium");
    pane_->keys({"Enter"});
    pane_->type("Medium size");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();

    // A code of the wrong length is refused with the field kept.
    pane_->type("1");
    pane_->keys({"Enter"});
    ASSERT_TRUE(pane_->wait_for("is not a size code")) << pane_->screen();
    pane_->keys({"Enter"});

    // Amend 001, then delete 002.
    pane_->type("001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("Petite");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    pane_->type("002");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    pane_->keys({"F5"});
    ASSERT_TRUE(pane_->wait_for("Delete 002?")) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();

    // The list, then the end.
    pane_->keys({"F10"});
    ASSERT_TRUE(pane_->wait_for("1 sizes listed in spool job")) << pane_->screen();
    pane_->keys({"Enter"});
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();

    const auto rows = co_.rows('S');
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(sizcol_text(rows[0].code), "001");
    EXPECT_EQ(sizcol_text(rows[0].description), "Petite");
    EXPECT_NE(co_.last_spool_job().find("001         0001  Petite"), std::string::npos) << co_.last_spool_job();
}

TEST_F(SizeColourTerminal, ACodeBeingEditedIsRefusedToASecondClerk) {
    co_.add('S', "001", "0001", "Small");
    co_.add('S', "002", "0002", "Medium");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    pane_->type("001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();

    // While the first clerk edits 001, the second gets 001 refused and
    // may edit 002.
    const sizcol_run second = co_.run("S", "=001\nF9\nENTER\n=002\nF9\nTAB\n=Mid\nF9\nF1\n");
    EXPECT_EQ(second.status, 0) << second.transcript << second.err;
    EXPECT_NE(second.transcript.find("POPUP record_locked (\"001\")"), std::string::npos) << second.transcript;
    EXPECT_EQ(sizcol_text(co_.row('S', "002")->description), "Mid");

    // Once the first clerk has saved, 001 is free again.
    pane_->keys({"Tab"});
    pane_->type("Tiny");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    const sizcol_run third = co_.run("S", "=001\nF9\nTAB\n=Little\nF9\nF1\n");
    EXPECT_EQ(third.transcript.find("record_locked"), std::string::npos) << third.transcript;
    EXPECT_EQ(sizcol_text(co_.row('S', "001")->description), "Little");
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

TEST_F(SizeColourTerminal, AClerkTypesDescriptionsInHisOwnLanguage) {
    const std::string groesse = "Gr\xc3\xb6\xc3\x9f" "e";
    const std::string pound = "\xc2\xa3" "12 f\xc3\xbc" "r Kinder";
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    pane_->type("012");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("0012")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type(groesse);
    pane_->keys({"BSpace"});  // one character goes, not one byte
    pane_->type("e");
    pane_->keys({"Tab"});
    pane_->type(pound);
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    // Opened again, the texts show as typed.
    pane_->type("012");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    EXPECT_NE(pane_->screen().find(groesse), std::string::npos) << pane_->screen();
    EXPECT_NE(pane_->screen().find(pound), std::string::npos) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto row = co_.row('S', "012");
    ASSERT_TRUE(row);
    EXPECT_EQ(sizcol_text(row->description), groesse);
    EXPECT_EQ(sizcol_text(row->long_description), pound);
}

TEST_F(SizeColourTerminal, ATerminalSmallerThanTheFormsSaysWhatItNeedsAndWaits) {
    co_.add('S', "001", "0001", "Small");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    pane_->resize(20, 10);
    // The message is wrapped at 20 columns (the pane drops the blanks that
    // end a line): compared without blanks and line ends.
    auto joined = [&] {
        std::string t = pane_->screen();
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\n' || c == ' '; }), t.end());
        return t;
    };
    bool told = false;
    for (int i = 0; i < 100 && !told; ++i) {
        told = joined().find("needsaterminalofatleast65columnsby12lines(ithas20by10)") != std::string::npos;
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(told) << pane_->screen();
    EXPECT_EQ(pane_->screen().find("Size code"), std::string::npos) << pane_->screen();
    // Keys are not taken while it is too small.
    pane_->type("001");
    pane_->keys({"F9"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pane_->resize(80, 24);
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    EXPECT_EQ(pane_->screen().find("F5 Delete"), std::string::npos) << pane_->screen();
    pane_->type("001");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F5 Delete")) << pane_->screen();
    pane_->keys({"F1"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
}

TEST_F(SizeColourTerminal, AClerkCutOffWhileAddingACodeLeavesNoRow) {
    co_.add('S', "001", "0001", "Small");
    ASSERT_TRUE(pane_->start(co_, "S"));
    ASSERT_TRUE(pane_->wait_for("Size code maintenance")) << pane_->screen();
    pane_->type("012");
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("0012")) << pane_->screen();
    pane_->keys({"Tab"});
    pane_->type("Half made");
    // The terminal closes under the clerk.
    pane_.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(co_.row('S', "012"));
    EXPECT_EQ(co_.rows('S').size(), 1u);
    // The code is free to be added again, and then it exists once.
    const sizcol_run r = co_.run("S", "=012\nF9\nTAB\n=Medium\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(co_.row('S', "012")) << r.transcript;
    EXPECT_EQ(sizcol_text(co_.row('S', "012")->sequence), "0012");
}


// A field takes no more characters than its width: what is typed past it
// rings the bell and is not taken, so the clerk sees all that the field
// holds and nothing scrolls out of sight.
TEST_F(SizeColourTerminal, AFieldTakesNoMoreThanItsWidth) {
    co_.set_key("VXCOLCODE", "4");
    ASSERT_TRUE(pane_->start(co_, "C"));
    ASSERT_TRUE(pane_->wait_for("Colour code maintenance")) << pane_->screen();
    pane_->type("PURPLE");
    ASSERT_TRUE(pane_->wait_for("Colour code PURP")) << pane_->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pane_->screen().find("Colour code PURPL"), std::string::npos) << pane_->screen();
    pane_->keys({"F9"});
    ASSERT_TRUE(pane_->wait_for("F1 Abandon")) << pane_->screen();
    EXPECT_EQ(pane_->screen().find("At most"), std::string::npos) << pane_->screen();
    // The same for a description of ten characters.
    pane_->type("5");
    pane_->keys({"Tab"});
    pane_->type("Purple heather");
    ASSERT_TRUE(pane_->wait_for("Purple hea")) << pane_->screen();
    pane_->keys({"BSpace", "BSpace", "BSpace", "BSpace", "F9"});
    ASSERT_TRUE(pane_->wait_for("F10 Print")) << pane_->screen();
    pane_->keys({"F1"});
    EXPECT_EQ(pane_->status(), "exit=0\n") << pane_->screen();
    const auto row = co_.row('C', "PURP");
    ASSERT_TRUE(row) << pane_->screen();
    EXPECT_EQ(sizcol_text(row->description), "Purple");
    EXPECT_EQ(co_.rows('C').size(), 1u);
}

// Two clerks at their terminals, each with a new code open and the same
// sequence typed, press F9 at the same moment, on a table long enough that
// a check of the sequence takes a while: one stores it, the other is told.
TEST_F(SizeColourTerminal, TwoClerksSavingOneSequenceAtOnceStoreItOnce) {
    sizcol_company& co = co_;
    co.set_key("VXSIZCODE", "4");
    for (int n = 1; n <= 3000; ++n) {
        char code[8];
        std::snprintf(code, sizeof code, "%c%03d", 'B' + n / 1000, n % 1000);
        co.add('S', code, std::to_string(n).c_str());
    }
    const std::string tmux = terminal_pane::find_tmux();
    for (int round = 0; round < 4; ++round) {
        const std::filesystem::path second_dir = co.dir() / ("second" + std::to_string(round));
        std::filesystem::create_directories(second_dir);
        auto first = std::make_unique<pane>(tmux, co.dir() / ("first" + std::to_string(round)));
        std::filesystem::create_directories(co.dir() / ("first" + std::to_string(round)));
        auto second = std::make_unique<pane>(tmux, second_dir);
        const std::string sequence = std::to_string(9000 + round);
        int n = 0;
        for (pane* p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->start(co, "S"));
            ASSERT_TRUE(p->wait_for("Size code maintenance")) << p->screen();
            p->type("A" + std::to_string(round) + "0" + std::to_string(n++));
            p->keys({"F9"});
            ASSERT_TRUE(p->wait_for("F1 Abandon, F9 Accept")) << p->screen();
            p->type(sequence);
        }
        std::thread a([&] { first->keys({"F9"}); });
        std::thread b([&] { second->keys({"F9"}); });
        a.join();
        b.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const bool first_told = first->screen().find("is taken by size") != std::string::npos;
        int stored = 0;
        for (const sizcol_row& row : co.rows('S')) stored += sizcol_text(row.sequence) == sequence;
        EXPECT_EQ(stored, 1) << "round " << round << "\n" << first->screen() << second->screen();
        const bool second_told = second->screen().find("is taken by size") != std::string::npos;
        EXPECT_NE(first_told, second_told) << "round " << round << "\n" << first->screen() << second->screen();
    }
}

}  // namespace
