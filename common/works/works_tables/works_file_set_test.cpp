// The works scheduling table set and its open-table counter on a temporary
// company: the set prepared for a run in both storages, tables opened and
// closed through the counter, and the program's end when the counter is
// misused.
#include "common/works/works_tables/works_file_set.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/works_test_support.h"
#include "common/works/works_tables/works_lines.h"
#include "platform/base/strings.h"

namespace {

using common_test::in_child;

const auto* env = temp_company();

// The tables of the set that the works orders lay out, made here so that
// they can be opened.
void make_set_tables() {
    for (const char* t : {"ws/wsmc.m", "ws/wswc.m", "ws/wsem.m", "ws/wssk.m", "ws/wsxref.m", "ws/wsroutd.m", "ws/wswop.m"})
        works_test::make_table(t, 260, 20);
}

// True when the table exists (it is gone afterwards).
bool existed(const char* path) { return dbi_drop(path, 0, 0) >= 0; }

struct WorksFileSet : ::testing::Test {
    void SetUp() override {
        works_test::use_projects({});
        make_set_tables();
    }
    void TearDown() override { works_test::use_projects({}); }
};

// The tables that ws_file_set opens and that a definition creates on their
// first open: dropped first, they are there again after it.
const char* const kRemade[] = {"ws/wsrouth.m", "ws/wsroutx.m", "ws/wspatt.m", "ws/wswox.m"};

void expect_set_ready(bool combined) {
    EXPECT_EQ(ws_open_count(), 0);
    for (int t = 0; t < WS_SET_COUNT; ++t) EXPECT_EQ(*ws_set_handle(static_cast<ws_set_table>(t)), -1) << t;
    EXPECT_STREQ(ws_set_path(WS_SET_MC), "ws/wsmc.m");
    EXPECT_STREQ(ws_set_path(WS_SET_WOP), "ws/wswop.m");
    EXPECT_STREQ(ws_set_path(WS_SET_WOX), combined ? "ws/wswox.m" : "");
}

TEST_F(WorksFileSet, PreparingTheSetOpensAndClosesEightTablesOrElevenWhenCombined) {
    for (const bool combined : {true, false}) {
        works_test::use_projects(combined ? std::initializer_list<const char*>{}
                                           : std::initializer_list<const char*>{"DA0459"});
        for (const char* t : kRemade) existed(t);
        const auto r = in_child([combined] {
            if (!combined) works_test::see_projects();
            ASSERT_EQ(ws_combined_tables() != 0, combined);
            ws_file_set(ws_files_dir());
            expect_set_ready(combined);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(existed("ws/wsrouth.m")) << combined;
        for (const char* t : {"ws/wsroutx.m", "ws/wspatt.m", "ws/wswox.m"}) EXPECT_EQ(existed(t), combined) << t;
    }
}

TEST_F(WorksFileSet, TheCounterCountsOpenTablesOnly) {
    const auto r = in_child([] {
        ws_file_set("ws");
        int* wop = ws_set_handle(WS_SET_WOP);
        EXPECT_GE(ws_filchk("+", "C", ws_set_path(WS_SET_WOP), 1, wop), 0);
        const int opened = *wop;
        EXPECT_GE(opened, 0);
        EXPECT_EQ(ws_open_count(), 1);
        // Open already: neither opened again nor counted.
        EXPECT_EQ(ws_filchk("+", "C", ws_set_path(WS_SET_WOP), 1, wop), opened);
        EXPECT_EQ(ws_open_count(), 1);
        // A table that cannot be opened is not counted and stays closed.
        int missing = -1;
        EXPECT_EQ(ws_filchk("+", "C", "ws/nosuch.m", 0, &missing), -1);
        EXPECT_EQ(missing, -1);
        EXPECT_LT(errcode, 0);
        EXPECT_EQ(ws_open_count(), 1);
        EXPECT_EQ(ws_filchk("-", "A", ws_set_path(WS_SET_WOP), 1, wop), -1);
        EXPECT_EQ(*wop, -1);
        EXPECT_EQ(ws_open_count(), 0);
        // Closed already: nothing, also with nothing counted.
        EXPECT_EQ(ws_filchk("-", "A", ws_set_path(WS_SET_WOP), 1, wop), -1);
        EXPECT_EQ(ws_open_count(), 0);
        // Preparing the set again starts the count from nothing open.
        int h[3] = {-1, -1, -1};
        for (int& x : h) ws_filchk("+", "C", "ws/wswoe.m", 0, &x);
        EXPECT_EQ(ws_open_count(), 3);
        ws_file_set("ws");
        EXPECT_EQ(ws_open_count(), 0);
        for (int& x : h) dbi_close(x, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Seven opens through the counter, then an eighth.
void open_eight() {
    ws_file_set("ws");
    int h[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 7; ++i)
        if (ws_filchk("+", "C", "ws/wswoe.m", 0, &h[i]) < 0) std::_Exit(3);
    if (ws_open_count() != 7) std::_Exit(4);
    ws_filchk("+", "C", "ws/wswoe.m", 0, &h[7]);
    std::_Exit(0);
}

// A close of a table opened past the counter, with nothing counted.
void close_uncounted() {
    ws_file_set("ws");
    int h = dbi_open("ws/wswoe.m", 0, 0, 0);
    ws_filchk("-", "A", "ws/wswoe.m", 0, &h);
    std::_Exit(0);
}

void unknown_operation() {
    int h = -1;
    ws_filchk("?", "C", "ws/wswoe.m", 0, &h);
    std::_Exit(0);
}

TEST_F(WorksFileSet, SevenTablesMayBeOpenAndAnEighthEndsTheProgram) {
    EXPECT_EXIT(open_eight(), ::testing::ExitedWithCode(1), "more than seven works scheduling tables");
}

TEST_F(WorksFileSet, ClosingMoreThanWasOpenedOrAnUnknownOperationEndsTheProgram) {
    EXPECT_EXIT(close_uncounted(), ::testing::ExitedWithCode(1), "closed that was not open");
    EXPECT_EXIT(unknown_operation(), ::testing::ExitedWithCode(1), "neither opens nor closes");
}

TEST_F(WorksFileSet, SystemKeysOfTheWorksDirectoryAndReadOnce) {
    EXPECT_EQ(rtrim(ws_files_dir()), "ws");
    common_test::set_key("WSRATEFACT", "1.5");
    char value[32] = "unread";
    int done = 0;
    EXPECT_STREQ(ws_syskey_once("WSRATEFACT", value, &done), "1.5");
    EXPECT_EQ(done, -1);
    common_test::set_key("WSRATEFACT", "2");
    EXPECT_STREQ(ws_syskey_once("WSRATEFACT", value, &done), "1.5");
    done = 0;
    EXPECT_STREQ(ws_syskey_once("WSRATEFACT", value, &done), "2");
    common_test::set_key("WSRATEFACT", nullptr);
}

}  // namespace
