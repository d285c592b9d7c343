#include "records/access/table_clear.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/catalogue/clear_down.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

constexpr int kHistory = 127;    // rbihist.m, archive prefix "rbih"
constexpr int kHistoryExt = 909;  // rbihise.m, its extension (project DA0659)
constexpr int kPlain = 296;      // cecaldr.m, no archive prefix
constexpr int kRow = 67;

std::string history_row(const char* key) {
    std::string row(kRow, '\0');
    std::snprintf(row.data(), 12, "%s", key);
    std::snprintf(row.data() + 12, 30, "text of %s", key);
    return row;
}

std::vector<std::string> keys_in(const std::string& path, int reclen) {
    std::vector<std::string> keys;
    for (const std::string& r : test_rows(path.c_str(), reclen)) keys.push_back(std::string(r.c_str()));
    return keys;
}

std::string table_path(int file) { return std::string(FilePrefix(file)) + FileName(file); }

class TableClear : public ::testing::Test {
protected:
    void SetUp() override {
        define_test_table(kHistory, "test_history", kRow,
                          {{"history_key", DB_TEXT, 0, 12}, {"history_text", DB_TEXT, 12, 30}}, {"history_key"});
        std::vector<std::string> rows;
        for (const char* k : {"H01", "H02", "H03"}) rows.push_back(history_row(k));
        test_put_rows(table_path(kHistory).c_str(), rows);
        // A directory of the company (an archive directory holds at most
        // 30 characters).
        archive_dir_ = "arch";
    }
    std::string archive_dir_;
};

TEST_F(TableClear, WithoutAuditOrArchiveTheTableIsDropped) {
    EXPECT_GE(I_Clear(kHistory, "", ""), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
    // It can be used again at once.
    test_put_rows(table_path(kHistory).c_str(), {history_row("H09")});
    EXPECT_EQ(keys_in(table_path(kHistory), kRow), std::vector<std::string>{"H09"});
}

TEST_F(TableClear, WithAnArchiveEveryRowIsArchivedFirst) {
    EXPECT_GE(I_Clear(kHistory, archive_dir_.c_str(), "C1"), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
    EXPECT_EQ(keys_in(ArchiveTablePath(kHistory, archive_dir_.c_str(), "C1"), kRow),
              (std::vector<std::string>{"H01", "H02", "H03"}));
    EXPECT_STREQ(ArchiveTablePath(kHistory, "arch   ", " C1 "), "arch/rbihC1r");
    EXPECT_STREQ(ArchiveTablePath(kHistory, "", "C1"), "rbihC1r");
    int handle = -1;
    EXPECT_TRUE(ArchiveOpenDisk(kHistory, archive_dir_.c_str(), "C1", 0, &handle, 0));
    dbi_close(handle, 0);

    // A bad archive name changes nothing.
    test_put_rows(table_path(kHistory).c_str(), {history_row("H04")});
    test_popups shown("ENTER\n");
    EXPECT_LT(I_Clear(kHistory, archive_dir_.c_str(), "../C2"), 0);
    EXPECT_EQ(keys_in(table_path(kHistory), kRow), std::vector<std::string>{"H04"});
    EXPECT_NE(shown.shown().find("POPLIST"), std::string::npos) << shown.shown();
}

TEST_F(TableClear, ATableWithoutArchivePrefixIsClearedWithoutArchive) {
    test_financial_calendar();
    EXPECT_GE(I_Clear(kPlain, archive_dir_.c_str(), "C3"), 0);
    EXPECT_TRUE(test_rows("ce/cecaldr.m", 63).empty());
    EXPECT_TRUE(test_rows("arch/C3r", 63).empty());
}

TEST_F(TableClear, StepsOfAClearDown) {
    // A drop step after a read that failed does nothing and succeeds.
    ASSERT_TRUE(ClrDwnOp('B', kHistory, nullptr, 1, "", ""));
    char key[RECORD_KEY_MAX + 1] = "NONE";
    char row[kRow];
    EXPECT_FALSE(FileRead(kHistory, 0, 'D', 1, key, 0, row, 1));
    EXPECT_EQ(PendingClrDwn(kHistory), 0);
    EXPECT_TRUE(ClrDwnOp('D', kHistory, nullptr, 1, nullptr, nullptr));
    // Keep H02, drop the others.
    key[0] = '\0';
    for (bool ok = FileRead(kHistory, 0, 'F', 1, key, 0, row, 1); ok; ok = FileRead(kHistory, 0, 'N', 1, key, 0, row, 1)) {
        EXPECT_EQ(PendingClrDwn(kHistory), 1);
        ClrDwnOp(std::string(row) == "H02" ? 'K' : 'D', kHistory, nullptr, 1, nullptr, nullptr);
        EXPECT_EQ(PendingClrDwn(kHistory), 0);
    }
    EXPECT_TRUE(ClrDwnOp('X', kHistory, nullptr, 1, nullptr, nullptr));  // no such step
    EXPECT_TRUE(ClrDwnOp('E', kHistory, nullptr, 1, nullptr, nullptr));
    EXPECT_EQ(keys_in(table_path(kHistory), kRow), std::vector<std::string>{"H02"});

    // The same in the company itself named by its code.
    EXPECT_TRUE(ClrDwnBeginCompany(_wdname, kHistory, nullptr, 1, "", ""));
    EXPECT_TRUE(ClrDwnOp('E', kHistory, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(keys_in(table_path(kHistory), kRow), std::vector<std::string>{"H02"});
    EXPECT_GE(I_ClearCompany("", kHistory, "", ""), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
}

TEST_F(TableClear, ExtensionTablesAreClearedWithTheirBase) {
    // The installed extensions are asked once a run (ctest runs each test
    // in a process of its own).
    if (FileEntry(kHistory, "test").extensions_defined)
        GTEST_SKIP() << "the history's extensions were asked before this test in this process; run it on its own";
    // Installed when project DA0659 is: the extension rows share the base
    // row's key.
    std::ofstream((company->root() / "t1" / "projects").string()) << "DA0659\n";
    const std::string ext = table_path(kHistoryExt);
    std::vector<std::string> ext_rows;
    for (const char* k : {"H01", "H02", "H03"}) {
        std::string r(47, '\0');
        std::snprintf(r.data(), 12, "%s", k);
        ext_rows.push_back(r);
    }
    test_put_rows(ext.c_str(), ext_rows);
    ASSERT_GT(FXTableCount(kHistory), 0) << "the extension table of the history is not installed";
    EXPECT_GE(I_Clear(kHistory, "", ""), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
    EXPECT_TRUE(keys_in(ext, 47).empty());

    // Through a clear-down with an archive: the base rows go to the base's
    // archive, the extension rows to the extension's.
    std::string ext_row(47, '\0');
    std::snprintf(ext_row.data(), 12, "H05");
    test_put_rows(table_path(kHistory).c_str(), {history_row("H05")});
    test_put_rows(ext.c_str(), {ext_row});
    EXPECT_GE(I_Clear(kHistory, archive_dir_.c_str(), "C4"), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
    EXPECT_TRUE(keys_in(ext, 47).empty());
    EXPECT_EQ(keys_in(archive_dir_ + "/rbihC4r", kRow), std::vector<std::string>{"H05"});
    EXPECT_EQ(keys_in(archive_dir_ + "/rbieC4r", 47), std::vector<std::string>{"H05"});
}

// An audited table: the clear writes one clear event, an event per row
// that carries its reference, and closes the parent event at the end.
TEST_F(TableClear, AnAuditedTableWritesItsClearEvents) {
    test_put_key("AU_ON", "YES");
    if (!AuditOn()) GTEST_SKIP() << "audit was asked before this test in this process; run it on its own";
    put_control("test_history", "ALL", "NNNE");
    LoadAuditControl(kHistory);
    ASSERT_TRUE(FileAuditedOnClear(kHistory));
    const std::string before = last_reference();
    EXPECT_GE(I_Clear(kHistory, "", ""), 0);
    EXPECT_TRUE(keys_in(table_path(kHistory), kRow).empty());
    const std::vector<audit_event_row> events = audit_events_after(before);
    ASSERT_EQ(events.size(), 4u);
    const std::string parent = events[0].reference;
    EXPECT_EQ(events[0].action, 'B');
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].action, 'B');
        EXPECT_EQ(std::string(events[i].parent), parent);
    }
    EXPECT_EQ(SuperAuditRef(kHistory), nullptr);  // closed at the end
    // The key rows of the row events name the rows cleared.
    std::vector<std::string> cleared;
    for (size_t i = 1; i < events.size(); ++i)
        for (const std::string& k : stored_rows_from("au/ceaukon.m", 63, "test_history"))
            if (k.find(events[i].reference) != std::string::npos) cleared.push_back(k.substr(20, 3));
    EXPECT_EQ(cleared, (std::vector<std::string>{"H01", "H02", "H03"}));
}

}  // namespace
