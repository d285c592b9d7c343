/*
 * Exercises the record layer against a real calendar table and against work tables made on the
 * spot. Most calendar tests share a fixture that empties the table and writes three known periods,
 * so the reads can rely on exact keys and neighbours. File-number calls are checked by their 1 or
 * 0 result plus errcode, handle calls by the status they return. The remaining tests open tables
 * by path, arm refused changes, look up dictionary names and provoke the calls that end the
 * program.
 */
#include "records/access/record_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/change_faults.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/temp_company.h"

namespace {

// Every catalogue handle of this program is associated, so that the record
// layer's own paths (current row, length rules) are exercised.
const bool adi_all = (setenv("ADI_ALL", "1", 1), true);
TempCompanyEnvironment* const company = temp_company();

constexpr int kCalendar = 296;  // cecaldr.m, 63-byte rows
constexpr int kRow = 63;

// A calendar row of calendar c, year y, period p starting on date d.
std::string calendar_row(const char* c, const char* y, const char* p, const char* d) {
    // One byte longer than the row, since snprintf also writes a terminator.
    char row[kRow + 1];
    std::memset(row, ' ', kRow);
    // The fields take 10 + 4 + 2 + 1 + 10 + 8 = 35 bytes. The %c puts a zero byte at offset 16,
    // between the period and the repeated calendar code, and snprintf's own terminator lands at
    // offset 35.
    std::snprintf(row, sizeof row, "%-10.10s%-4.4s%-2.2s%c%-10.10s%-8.8s", c, y, p, '\0', c, d);
    // Turns the terminator back into the blank that the memset put there. The string is then built
    // with an explicit length, because the zero byte at offset 16 would otherwise cut it to 16
    // characters.
    row[35] = ' ';
    return std::string(row, kRow);
}

// Gives its tests a calendar table holding exactly periods 01 to 03 of MAIN 2026, whatever an
// earlier test left behind.
class RecordAccess : public ::testing::Test {
protected:
    void SetUp() override {
        const int h = FileOpen(kCalendar, 2);
        ASSERT_GE(h, 0) << dbi_errmsg();
        // Each erase makes the next row the first one, so repeated first reads drain the table
        // until a read returns a negative status.
        char key[32] = "";
        while (dbi_read(h, DBI_FIRST, key, 1, 0, nullptr, 0) >= 0) dbi_erase(h, 1);
        // Period 03 has to stay the highest key, as the end-of-file check reads past it.
        for (const auto& r : {calendar_row("MAIN", "2026", "01", "20260101"),
                              calendar_row("MAIN", "2026", "02", "20260201"),
                              calendar_row("MAIN", "2026", "03", "20260301")})
            ASSERT_TRUE(FileWrite(kCalendar, 2, r.data(), 0)) << errcode;
    }
};

TEST_F(RecordAccess, EqualReadKeepsTheKeyAndPositionalReadsReturnIt) {
    char row[kRow];
    // Key 1 is the calendar padded to 10 characters, then year and period, 16 characters in all.
    char key[RECORD_KEY_MAX + 1] = "MAIN      202602";
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0), 1);
    EXPECT_STREQ(key, "MAIN      202602");
    EXPECT_EQ(std::string(row + 10, 6), "202602");
    // Continues from the row the equal read found, so both calls must use the same slot.
    EXPECT_EQ(FileRead(kCalendar, 1, 'N', 1, key, 0, row, 0), 1);
    EXPECT_EQ(std::string(key, 16), "MAIN      202603");
    EXPECT_EQ(FileRead(kCalendar, 1, 'N', 1, key, 0, row, 0), 0);
    EXPECT_EQ(errcode, ENDFILE);
    EXPECT_EQ(std::string(key, 16), "MAIN      202603");  // a failed read leaves it
    std::strcpy(key, "MAIN      202699");
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, row, 0), 0);
    EXPECT_EQ(errcode, MISSING);
}

TEST_F(RecordAccess, WriteRewriteEraseBySlot) {
    std::string r = calendar_row("MAIN", "2026", "04", "20260401");
    EXPECT_EQ(FileWrite(kCalendar, 2, r.data(), 0), 1);
    // The same row a second time collides on its key.
    EXPECT_EQ(FileWrite(kCalendar, 2, r.data(), 0), 0);
    EXPECT_EQ(errcode, DUPLICATE);
    char key[RECORD_KEY_MAX + 1] = "MAIN      202604";
    char row[kRow];
    // FileRewrite and FileErase take no key, so the row must first be read, here with the lock
    // argument set, through the same slot.
    ASSERT_EQ(FileRead(kCalendar, 2, 'D', 1, key, 1, row, 0), 1);
    // Offset 35 is the first byte after the formatted fields, so neither key changes.
    std::memcpy(row + 35, "CHANGED", 7);
    EXPECT_EQ(FileRewrite(kCalendar, 2, row), 1);
    char again[kRow];
    // Reads through slot 1 to show that the change made through slot 2 reached the table.
    ASSERT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, again, 0), 1);
    EXPECT_EQ(std::string(again + 35, 7), "CHANGED");
    ASSERT_EQ(FileRead(kCalendar, 2, 'D', 1, key, 1, row, 0), 1);
    EXPECT_EQ(FileErase(kCalendar, 2), 1);
    EXPECT_EQ(FileRead(kCalendar, 1, 'D', 1, key, 0, again, 0), 0);
}

TEST_F(RecordAccess, KeySearchReturnsTheKeyWithoutTheRow) {
    char key[RECORD_KEY_MAX + 1] = "MAIN";
    EXPECT_EQ(FileFindKey(kCalendar, 1, 'D', 1, key), 0);  // a partial key positions
    EXPECT_STREQ(key, "MAIN");
    // Depends on the failed search before it: next from the position of the bare "MAIN" is the
    // first period, 202601.
    EXPECT_EQ(FileFindKey(kCalendar, 1, 'N', 1, key), 1);
    EXPECT_EQ(std::string(key, 16), "MAIN      202601");
    // Key 2: calendar and start date.
    char key2[RECORD_KEY_MAX + 1] = "MAIN      20260201";
    EXPECT_EQ(FileFindKey(kCalendar, 1, 'D', 2, key2), 1);
}

TEST_F(RecordAccess, HandleApiOnAssociatedHandles) {
    const int h = FileOpen(kCalendar, 4);
    ASSERT_GE(h, 0);
    EXPECT_EQ(HandleFileNumber(h), kCalendar);
    char row[kRow];
    // The filler shows which bytes the read leaves alone: with length 10, row[10] must still be
    // 'x'.
    std::memset(row, 'x', sizeof row);
    char key[RECORD_KEY_MAX + 1] = "MAIN      202601";
    // Only the length given is copied.
    EXPECT_EQ(ARead(h, 1, key, 1, 0, row, 10), 0);
    EXPECT_EQ(std::string(row, 10), "MAIN      ");
    EXPECT_EQ(row[10], 'x');
    // The current row holds the whole row read.
    const char* current = HandleCurrentRow(h, "test");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current + 10, 6), "202601");
    // Re-associating with the same file keeps it; another file starts it anew.
    AssociateHandle(h, kCalendar);
    EXPECT_EQ(std::string(HandleCurrentRow(h, "test") + 10, 6), "202601");
    // Without a record buffer, ARead only searches the key.
    char k2[RECORD_KEY_MAX + 1] = "";
    EXPECT_EQ(ARead(h, 4, k2, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(k2, 16), "MAIN      202601");
    // Closing the slot also ends the association, so the file number falls back to -1. The null
    // caller name below makes the missing row come back as null instead of ending the program.
    FileClose(kCalendar, 4);
    EXPECT_EQ(HandleFileNumber(h), -1);
    EXPECT_EQ(HandleCurrentRow(h, nullptr), nullptr);
}

TEST_F(RecordAccess, HandleApiOnPlainHandlesGoesStraightToTheRuntime) {
    char path[256];
    buildpath(path, "WORKDD", "plain.t");
    // Removes a table left by an interrupted run; the status is ignored because there is usually
    // nothing to drop.
    dbi_drop(path, 0, 0);
    ASSERT_EQ(dbi_create(path, 0, 20, -1, 1, {{0, 4}}), 0) << dbi_errmsg();
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(HandleFileNumber(h), -1);
    // 19 characters and the terminator fill the 20-byte row exactly, which lets the row read back
    // be compared as a string.
    char row[20] = "AAAArest of the row";
    EXPECT_EQ(AWrite(h, row, 20, 0), 0);
    EXPECT_EQ(AWrite(h, row, 19, 0), DBI_ERROR);  // the runtime checks the length
    char key[8] = "AAAA";
    char got[20] = {};
    EXPECT_EQ(ARead(h, 1, key, 1, 1, got, 20), 0);
    EXPECT_STREQ(got, "AAAArest of the row");
    got[5] = 'E';
    EXPECT_EQ(ARewrite(h, got, 20, 1), 0);
    EXPECT_EQ(AErase(h), 0);
    EXPECT_EQ(ARead(h, 1, key, 1, 0, got, 20), MISSING);
    dbi_close(h, 0);
    dbi_drop(path, 0, 0);
}

TEST(RecordAccessCatalogue, AOpenAssociatesByTheTableName) {
    // The same table by its path with and without the dot of its name.
    for (const char* name : {"cecaldr.m", "cecaldrm"}) {
        char path[256];
        buildpath(path, "CEFILESDD", name);
        int h = -1;
        ASSERT_GE(AOpen(path, nullptr, 1, &h, 1, 0), 0) << path << " " << dbi_errmsg();
        EXPECT_EQ(HandleFileNumber(h), kCalendar) << name;
        dbi_close(h, 0);
        // Closing through the runtime directly drops the association as well.
        EXPECT_EQ(HandleFileNumber(h), -1);
    }
    // A table outside the catalogue is not associated.
    char work[256];
    buildpath(work, "WORKDD", "notlisted.t");
    dbi_drop(work, 0, 0);
    ASSERT_EQ(dbi_create(work, 0, 10, -1, 1, {{0, 4}}), 0);
    int h = -1;
    ASSERT_GE(AOpen(work, nullptr, 1, &h, 1, 0), 0);
    EXPECT_EQ(HandleFileNumber(h), -1);
    dbi_close(h, 0);
    dbi_drop(work, 0, 0);
}

// The fault switch of the tests finds a table outside the catalogue by its
// file name: the nth change through a handle AOpen opened after arming
// fails with the status armed, and only that one; a handle opened before,
// or another table, goes through.
TEST(RecordAccessCatalogue, ATableOutsideTheCatalogueIsRefusedByItsName) {
    char work[256], other[256];
    buildpath(work, "WORKDD", "refused.t");
    buildpath(other, "WORKDD", "spared.t");
    for (const char* path : {work, other}) {
        dbi_drop(path, 0, 0);
        ASSERT_EQ(dbi_create(path, 0, 10, -1, 1, {{0, 4}}), 0);
    }
    // Opened before the fault is armed, so its write is not counted.
    int before = -1;
    ASSERT_GE(AOpen(work, nullptr, 1, &before, 1, 0), 0);
    // Through h the write is change 1, the rewrite change 2 and the erase change 3, which is
    // refused.
    TableFailChange("refused.t", 3, DBI_ERROR);
    int h = -1, spared = -1;
    ASSERT_GE(AOpen(work, nullptr, 1, &h, 1, 0), 0);
    ASSERT_GE(AOpen(other, nullptr, 1, &spared, 1, 0), 0);
    char row[10] = "AAAArow1";
    EXPECT_EQ(AWrite(h, row, 10, 0), 0);
    EXPECT_EQ(AWrite(spared, row, 10, 0), 0);
    char second[10] = "BBBBrow2";
    EXPECT_EQ(AWrite(before, second, 10, 0), 0);
    char key[8] = "AAAA";
    ASSERT_EQ(ARead(h, DBI_EQUAL, key, 1, 1, row, 10), 0);
    row[5] = 'X';
    EXPECT_EQ(ARewrite(h, row, 10, 0), 0);
    EXPECT_EQ(AErase(h), DBI_ERROR);
    EXPECT_EQ(errcode, DBI_ERROR);
    std::snprintf(key, sizeof key, "AAAA");
    EXPECT_EQ(ARead(h, DBI_EQUAL, key, 1, 0, row, 10), 0) << "the refused erase left the row";
    EXPECT_EQ(row[5], 'X');
    // The fourth change through h, acting on the row just read again.
    EXPECT_EQ(AErase(h), 0) << "only the nth change fails";
    // Disarms the fault so that it cannot reach later tests.
    FileFailChangesClear();
    for (int* handle : {&before, &h, &spared}) dbi_close(*handle, 0);
    for (const char* path : {work, other}) dbi_drop(path, 0, 0);
}

TEST(RecordAccessCatalogue, TableFileByDictionaryName) {
    EXPECT_EQ(TableFile("ce_fin_calendar", 0), kCalendar);
    EXPECT_EQ(TableFile("ce_fin_calendar     ", 0), kCalendar);  // cached, blanks ignored
    // 0 is a valid file number, which is why an unknown name gives -1.
    EXPECT_EQ(TableFile("system_directory", 0), 0);
    EXPECT_EQ(TableFile("no_such_table", 0), -1);
    EXPECT_EXIT(TableFile("no_such_table", 1), ::testing::ExitedWithCode(1),
                "Invalid table name passed to TableFile");
}

TEST(RecordAccessServices, SlotModesAndModeLetters) {
    const int modes[] = {2, 0, 1, 0, 1};
    for (int s = 0; s < 5; ++s) EXPECT_EQ(FileSlotMode(s), modes[s]);
    EXPECT_EQ(FileModeNumber('D'), 1);
    EXPECT_EQ(FileModeNumber('N'), 2);
    EXPECT_EQ(FileModeNumber('P'), 3);
    EXPECT_EQ(FileModeNumber('F'), 4);
    EXPECT_EQ(FileModeNumber('L'), 5);
    EXPECT_EQ(FileModeNumber('X'), 0);
    char p[256] = "dir";
    PathEndSlash(p);
    // The second call must add nothing, since the slash is already there.
    EXPECT_STREQ(p, "dir/");
    PathEndSlash(p);
    EXPECT_STREQ(p, "dir/");
    char empty[256] = "";
    PathEndSlash(empty);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(FileRecLen(kCalendar), kRow);
    EXPECT_EQ(FileRecLen(0), 96);
}

// EXPECT_EXIT runs its statement in a child process and matches the message on stderr, so the test
// program itself survives.
TEST(RecordAccessDeathTest, InvalidModesEndTheProgram) {
    char key[RECORD_KEY_MAX + 1] = "";
    char row[kRow];
    // The message names FileReadDisk because the letter is rejected there, below the FileRead that
    // was called.
    EXPECT_EXIT(FileRead(kCalendar, 1, 'X', 1, key, 0, row, 0), ::testing::ExitedWithCode(1),
                "FileReadDisk : Invalid Mode");
    EXPECT_EXIT(FileFindKey(kCalendar, 1, 'Q', 1, key), ::testing::ExitedWithCode(1),
                "HandleFileFindKey : Invalid Mode");
    // No file is associated with 12345, hence file -1 in the message.
    EXPECT_EXIT(HandleCurrentRow(12345, "caller"), ::testing::ExitedWithCode(1),
                "caller error : no current row for file -1 handle 12345");
}

TEST(RecordAccessOtherCompany, OwnCompanyCodeOpensTheOwnTable) {
    const int h = FileOpenCompany(_wdname, kCalendar, 3, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(HandleOtherCompany(h), 0);
    EXPECT_EQ(OtherCompanyActive(), 0);
}

}  // namespace
