#include "records/catalogue/clear_down.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_tables.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"

namespace {

TempCompanyEnvironment* const company = temp_company();

constexpr int kHistory = 127;  // rbihist.m, archive prefix "rbih"
constexpr int kRow = 67;

std::string history_row(const char* key, const char* text) {
    std::string row(kRow, '\0');
    std::snprintf(row.data(), 12, "%s", key);
    std::snprintf(row.data() + 12, 30, "%s", text);
    return row;
}

std::string key_of(const std::string& row) { return std::string(row.c_str()); }

// The history table holds six rows H01 ... H06 at the start of each test.
class ClearDown : public ::testing::Test {
protected:
    void SetUp() override {
        define_test_table(kHistory, "test_history", kRow,
                          {{"history_key", DB_TEXT, 0, 12}, {"history_text", DB_TEXT, 12, 30}}, {"history_key"});
        std::vector<std::string> rows;
        for (const char* k : {"H01", "H02", "H03", "H04", "H05", "H06"}) rows.push_back(history_row(k, "some text"));
        test_put_rows(path().c_str(), rows);
        // Archives of an earlier test in this process are not this one's.
        test_empty_table(control_path().c_str());
        archive_dir_ = "archives";  // of the company
    }
    static std::string path() { return std::string(FilePrefix(kHistory)) + FileName(kHistory); }
    static std::string control_path() { return std::string(FilePrefix(187)) + FileName(187); }
    static std::vector<std::string> keys_left() {
        std::vector<std::string> keys;
        for (const std::string& r : test_rows(path().c_str(), kRow)) keys.push_back(key_of(r));
        return keys;
    }
    // Reads every row through the clear-down and keeps those asked.
    static void pass_rows(const std::vector<std::string>& keep, bool archive_the_rest) {
        char key[RECORD_KEY_MAX + 1] = {};
        char row[kRow];
        while (FileRead(kHistory, 0, 'N', 1, key, 0, row, 1)) {
            EXPECT_EQ(PendingClrDwn(kHistory), 1);
            const bool kept = std::find(keep.begin(), keep.end(), std::string(row)) != keep.end();
            if (kept) EXPECT_TRUE(KeepClrDwnDisk(kHistory, 1));
            else if (archive_the_rest) WriteArchiveDisk(kHistory);
            SetPendingClrDwn(kHistory, 0);
        }
    }
    static std::vector<archive_control_record> archives() {
        std::vector<archive_control_record> all;
        char key[RECORD_KEY_MAX + 1] = {};
        archive_control_record r;
        for (bool ok = FileRead(187, 2, 'F', 1, key, 0, &r, 0); ok; ok = FileRead(187, 2, 'N', 1, key, 0, &r, 0))
            all.push_back(r);
        return all;
    }
    std::string archive_dir_;
};

TEST_F(ClearDown, KeepsExactlyTheChosenRows) {
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, "", ""));
    pass_rows({"H02", "H05"}, false);
    EXPECT_TRUE(EndClrDwnDisk(kHistory, 1));
    EXPECT_GE(errcode, 0);
    EXPECT_EQ(keys_left(), (std::vector<std::string>{"H02", "H05"}));
    EXPECT_TRUE(archives().empty());
}

TEST_F(ClearDown, AnAbandonedClearDownChangesNothing) {
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, "rbihwork.t", 1, "", ""));
    pass_rows({"H01"}, false);
    EXPECT_TRUE(EndClrDwnDisk(kHistory, 0));
    EXPECT_EQ(keys_left(), (std::vector<std::string>{"H01", "H02", "H03", "H04", "H05", "H06"}));
    // The slot is free again and the table reads as usual.
    char key[RECORD_KEY_MAX + 1] = "H03";
    char row[kRow];
    EXPECT_TRUE(FileRead(kHistory, 0, 'D', 1, key, 0, row, 0));
}

TEST_F(ClearDown, RowsThatGoAreArchivedAndTheArchiveRecorded) {
    gettime();
    const long today = datchk(sysdate);
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "A1"));
    pass_rows({"H03"}, true);
    ASSERT_TRUE(EndClrDwnDisk(kHistory, 1));
    EXPECT_EQ(keys_left(), (std::vector<std::string>{"H03"}));

    const std::vector<std::string> archived = test_rows((archive_dir_ + "/rbihA1r").c_str(), kRow);
    ASSERT_EQ(archived.size(), 5u);
    EXPECT_EQ(key_of(archived.front()), "H01");
    EXPECT_EQ(key_of(archived.back()), "H06");

    std::vector<archive_control_record> all = archives();
    ASSERT_EQ(all.size(), 1u);
    const archive_control_record& r = all.front();
    EXPECT_EQ(rtrim(r.name), "A1");
    EXPECT_STREQ(r.sequence, "     1");  // the first archive ever
    EXPECT_EQ(rtrim(r.table), "test_history");
    EXPECT_STREQ(r.file, "rbihA1r");
    EXPECT_STREQ(r.archive_path, "archives");
    EXPECT_STREQ(r.completed, "Y");
    int32_t written, missed, date;
    std::memcpy(&written, r.rows_written, 4);
    std::memcpy(&missed, r.rows_missed, 4);
    std::memcpy(&date, r.date, 4);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(date, today);

    // The next archive takes the next number; a row already archived
    // under the same name fails its write and is counted as missed.
    test_put_rows(path().c_str(), {history_row("H01", "again")});
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "A1"));
    pass_rows({}, true);
    ASSERT_TRUE(EndClrDwnDisk(kHistory, 1));
    EXPECT_TRUE(keys_left().empty());
    all = archives();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all.back().sequence, "     2");
    std::memcpy(&written, all.back().rows_written, 4);
    std::memcpy(&missed, all.back().rows_missed, 4);
    EXPECT_EQ(written, 1);  // H03
    EXPECT_EQ(missed, 1);   // H01 lies in the archive table already
}

// Abandoned with an archive: the rows stay in the table, the archive holds
// only what earlier archives put there and no archive is recorded.
TEST_F(ClearDown, AnAbandonedArchiveTakesNothing) {
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "U1"));
    pass_rows({"H01", "H02", "H03", "H04", "H05"}, true);  // H06 archived
    ASSERT_TRUE(EndClrDwnDisk(kHistory, 1));
    ASSERT_EQ(keys_left().size(), 5u);
    ASSERT_EQ(archives().size(), 1u);

    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "U1"));
    pass_rows({"H05"}, true);
    EXPECT_TRUE(EndClrDwnDisk(kHistory, 0));
    EXPECT_EQ(keys_left(), (std::vector<std::string>{"H01", "H02", "H03", "H04", "H05"}));
    std::vector<std::string> archived;
    for (const std::string& row : test_rows((archive_dir_ + "/rbihU1r").c_str(), kRow)) archived.push_back(key_of(row));
    EXPECT_EQ(archived, std::vector<std::string>{"H06"});
    const std::vector<archive_control_record> all = archives();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all.front().sequence, "     1");

    // The same rows archived for good afterwards.
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "U1"));
    pass_rows({}, true);
    ASSERT_TRUE(EndClrDwnDisk(kHistory, 1));
    EXPECT_TRUE(keys_left().empty());
    EXPECT_EQ(test_rows((archive_dir_ + "/rbihU1r").c_str(), kRow).size(), 6u);
    int32_t missed = -1;
    std::memcpy(&missed, archives().back().rows_missed, 4);
    EXPECT_EQ(missed, 0);
}

// The archive numbers are a series of six digits that wraps from 999999
// to 1; numbers still held by older archives are passed over.
TEST_F(ClearDown, ArchiveNumbersWrapAndSkipNumbersInUse) {
    archive_control_record old{};
    std::snprintf(old.name, sizeof old.name, "OLD");
    std::snprintf(old.completed, sizeof old.completed, "Y");
    for (const char* number : {"     1", "999999"}) {
        std::snprintf(old.sequence, sizeof old.sequence, "%s", number);
        ASSERT_TRUE(FileWrite(187, 2, &old, 0)) << number;
    }
    ASSERT_TRUE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), "W1"));
    pass_rows({}, true);
    ASSERT_TRUE(EndClrDwnDisk(kHistory, 1));
    const std::vector<archive_control_record> all = archives();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_STREQ(all[0].sequence, "     1");
    EXPECT_EQ(rtrim(all[0].name), "OLD");
    EXPECT_STREQ(all[1].sequence, "     2");
    EXPECT_EQ(rtrim(all[1].name), "W1");
    EXPECT_STREQ(all[1].completed, "Y");
    EXPECT_EQ(rtrim(all[2].name), "OLD");  // the last one untouched
    EXPECT_STREQ(all[2].completed, "Y");
}

TEST_F(ClearDown, ArchiveOnlyForTablesWithAPrefixAndPlainNames) {
    EXPECT_EQ(ArchivePrefix(kHistory), std::string("rbih"));
    EXPECT_EQ(ArchivePrefix(296), nullptr);
    // A table without archive prefix is cleared down without archive.
    ASSERT_TRUE(GenBeginClrDwnDisk(296, nullptr, 1, archive_dir_.c_str(), "A2"));
    EXPECT_TRUE(EndClrDwnDisk(296, 1));
    EXPECT_TRUE(archives().empty());

    // An archive name that is not a plain short name is refused and
    // nothing begins.
    test_popups shown("ENTER\nENTER\nENTER\nENTER\nENTER\n");
    for (const char* bad : {"../x", "A/B", "TOOLONGNAME", "a.b"}) {
        EXPECT_FALSE(GenBeginClrDwnDisk(kHistory, nullptr, 1, archive_dir_.c_str(), bad)) << bad;
        EXPECT_LT(errcode, 0) << bad;
        EXPECT_LT(FileEntry(kHistory, "test").handles[0], 0);
    }
    // The archive directory is recorded in 30 characters.
    EXPECT_FALSE(GenBeginClrDwnDisk(kHistory, nullptr, 1, std::string(31, 'd').c_str(), "A3"));
    EXPECT_EQ(keys_left().size(), 6u);
    EXPECT_NE(shown.shown().find("TOOLONGNAME"), std::string::npos) << shown.shown();
}

}  // namespace
