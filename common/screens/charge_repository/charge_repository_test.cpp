/*
 * Exercises the charge repository against the cgrepos master of a temporary company and against
 * in-memory lists. entry() builds records, put() stores them in the master, and master_keys() and
 * master_values() read the table back in key-1 order, so a test can compare the whole table after
 * an operation. Tests that touch the master use the ChargeRepository fixture, which empties the
 * table first; the key and list tests work in memory and use plain TEST. Calls expected to raise a
 * pop-up run through in_process with a scripted ENTER, and the transcript is searched for the
 * message.
 */
#include "common/screens/charge_repository/charge_repository.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "platform/db/dbi.h"
#include "records/lists/linked_list.h"
#include "tables/charge_repository.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the call is made before the first test body opens the master.
TempCompanyEnvironment* const company = temp_company();

// Builds a record whose three keys agree on entity and scheme. The qualifier is fixed to OPORD,
// and key 2 differs between records by scheme alone. The key functions return static buffers, so
// each text is copied into the record at once. An empty seq leaves four blanks for
// CGListAddNextSequence to fill.
cgrepos_row entry(char flag, const char* cls, const char* entity, const char* seq, double value = 0,
                  const char* scheme = "SCH1") {
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey(flag, cls, "OPORD", entity, seq));
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2026", "11", scheme, "R1", "CODE1"));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme));
    std::snprintf(r.chg_type, sizeof r.chg_type, "AMT");
    // The amount serves as a tag: it tells a test which source record ended up under a renumbered
    // key.
    r.trancurrval = value;
    return r;
}

// The assertions return from this helper and not from the calling test: after a failed write the
// test is marked failed but runs on with the row absent.
void put(const cgrepos_row& r) {
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &r, 0)) << r.repos_key1;
    ASSERT_EQ(errcode, 0);
}

// Every key 1 of the master in key order, without trailing blanks.
std::vector<std::string> master_keys() {
    std::vector<std::string> keys;
    // The key buffer is handed to both the first and the next read, so it has to outlive the loop.
    char key[RECORD_KEY_MAX + 1] = {};
    cgrepos_row r{};
    // Reads through slot 4, apart from slots 1 and 2 that the tests use and slot 3 of
    // CGRepLoadToList, so the scan does not share a handle with them. It ends at the first read
    // that fails or sets errcode. Flag N sorts before Y, so inactive rows head the result.
    for (int ok = FileRead(CG_REPOS_FILE, 4, 'F', 1, key, 0, &r, 0); ok && errcode == 0;
         ok = FileRead(CG_REPOS_FILE, 4, 'N', 1, key, 0, &r, 0))
        keys.emplace_back(rtrim(field_text(r.repos_key1)));
    return keys;
}

// The expected form of an entry of master_keys(), trimmed the same way. The string copy is needed
// because several k1 calls stand in one initialiser list and CGRepKey reuses its buffer.
std::string k1(char flag, const char* cls, const char* entity, const char* seq) {
    return std::string(rtrim(CGRepKey(flag, cls, "OPORD", entity, seq)));
}

// The caller owns the list and releases it with CGListFree. CGListAdd drops a repeated code, so
// the result holds distinct classes.
ll_list* classes_of(std::initializer_list<const char*> codes) {
    ll_list* l = CGCodeListNew();
    for (const char* c : codes) CGListAdd(l, c);
    return l;
}

class ChargeRepository : public ::testing::Test {
protected:
    // Erases the first record over and over until no first record is left, so rows written by an
    // earlier test cannot shift sequences or counts in the next one.
    void SetUp() override {
        char key[RECORD_KEY_MAX + 1] = {};
        cgrepos_row r{};
        while (FileRead(CG_REPOS_FILE, 2, 'F', 1, key, 1, &r, 0) && errcode == 0) FileErase(CG_REPOS_FILE, 2);
        // The loop ends on an unsuccessful read, whose status would otherwise still stand in
        // errcode when the test body starts.
        errcode = 0;
    }
};

// The widths add up as 1 + 4 + 5 + 40 + 4 = 54, so the entity starts at offset 10 and the sequence
// at 50. The 14-character entity is therefore followed by 26 blanks.
TEST(ChargeRepositoryKeys, KeyTextsHaveTheirWidthsAndTheSequenceSortsFirstWhenEmpty) {
    const std::string key = CGRepKey('Y', "DISC", "OPORD", "00000001  0001", "");
    ASSERT_EQ(key.size(), 54u);
    EXPECT_EQ(key.substr(0, 10), "YDISCOPORD");
    EXPECT_EQ(key.substr(10, 40), std::string("00000001  0001") + std::string(26, ' '));
    EXPECT_EQ(key.substr(50), "    ");
    EXPECT_LT(key, std::string(CGRepKey('Y', "DISC", "OPORD", "00000001  0001", "0001")));
    // The sequence is padded on the left, not with zeros: "7" gives three blanks and 7, which is a
    // different key from "0007". Zero padding comes from CGRepSeqText.
    EXPECT_EQ(std::string(CGRepKey('Y', "DISC", "OPORD", "A", "7")).substr(50), "   7");

    // The last pair shows the cut at four characters: 12345 keeps its leading digits and gives
    // "1234", so distinct texts end at 9999.
    struct { int n; const char* text; } seqs[] = {{1, "0001"}, {42, "0042"}, {9999, "9999"}, {12345, "1234"}};
    for (const auto& s : seqs) EXPECT_STREQ(CGRepSeqText(s.n), s.text) << s.n;

    // Key 2 is 4 + 2 + 4 + 4 + 8 = 22 characters with each field padded on the right, so period
    // "3" becomes "3 " and not "03".
    EXPECT_EQ(std::string(CGRepPeriodKey("2026", "3", "SC", "R", "CODE")), "20263 SC  R   CODE    ");
    const std::string entity = CGEntityKey("OPORD", "0000000123~~~~", "SC");
    ASSERT_EQ(entity.size(), 49u);
    // In key 3 the scheme follows 5 characters of qualifier and 40 of entity, hence offset 45.
    EXPECT_EQ(entity.substr(45), "SC  ");
}

// Each row varies one criterion against the same two records. An empty or null criterion accepts
// anything, while a given one must equal the whole field: ORDER and ORDER12 both fail against
// ORDER1.
TEST(ChargeRepositoryKeys, MismatchFollowsFlagClassQualifierAndEntity) {
    const cgrepos_row active = entry('Y', "DISC", "ORDER1", "0001");
    const cgrepos_row inactive = entry('N', "DISC", "ORDER1", "0002");
    struct {
        char flag;
        const char *cls, *qual, *ent;
        const cgrepos_row* row;
        int want;
    } cases[] = {
        {' ', "", "OPORD", "ORDER1", &active, 0},     // blank flag, empty class: every record of the entity
        {' ', "", "OPORD", "ORDER1", &inactive, 0},
        {'\0', nullptr, nullptr, nullptr, &inactive, 0},
        {'Y', "DISC", "OPORD", "ORDER1", &active, 0},
        {'Y', "DISC", "OPORD", "ORDER1", &inactive, -1},  // "Y" skips inactive records
        {'Y', "DISC ", "OPORD", "ORDER1   ", &active, 0}, // trailing blanks ignored
        {'Y', "FRT", "OPORD", "ORDER1", &active, -1},
        {'Y', "DISC", "POORD", "ORDER1", &active, -1},
        {'Y', "DISC", "OPORD", "ORDER12", &active, -1},
        {'Y', "DISC", "OPORD", "ORDER", &active, -1},     // a prefix is not the entity
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGRepMismatch(c.flag, c.cls, c.qual, c.ent, *c.row), c.want)
            << "flag '" << c.flag << "' class " << (c.cls ? c.cls : "null") << " entity " << (c.ent ? c.ent : "null")
            << " row " << c.row->repos_key1;
}

// The file number chooses the layout, so the same extractor reads the scheme from key 2 under 621
// and from key 3 under -1. Fields come back at full width, as "R1  " shows, which is why the
// 40-character entity key is trimmed before comparing.
TEST(ChargeRepositoryKeys, ExtractorsReadTheirLayoutsAndRefuseOtherFiles) {
    const cgrepos_row r = entry('Y', "DISC", "0000000123  0002", "0005", 0, "SCH9");
    EXPECT_EQ(CGExtractActive(r.repos_key1, 621), 'Y');
    EXPECT_STREQ(CGExtractChargeClass(r.repos_key1, 621), "DISC");
    EXPECT_STREQ(CGExtractEntityQualifier(r.repos_key1, 621), "OPORD");
    EXPECT_EQ(rtrim(CGExtractEntityKey(r.repos_key1, 621)), "0000000123  0002");
    EXPECT_STREQ(CGExtractRepSequence(r.repos_key1, 621), "0005");
    EXPECT_STREQ(CGExtractYear(r.repos_key2, 621), "2026");
    EXPECT_STREQ(CGExtractPeriod(r.repos_key2, 621), "11");
    EXPECT_STREQ(CGExtractChargeScheme(r.repos_key2, 621), "SCH9");
    EXPECT_STREQ(CGExtractSchemeRule(r.repos_key2, 621), "R1  ");
    EXPECT_STREQ(CGExtractChargeCode(r.repos_key2, 621), "CODE1   ");
    EXPECT_STREQ(CGExtractChargeScheme(r.repos_key3, -1), "SCH9");
    EXPECT_STREQ(CGExtractEntityQualifier(r.repos_key3, -1), "OPORD");
    EXPECT_EQ(rtrim(CGExtractEntityKey(r.repos_key3, -1)), "0000000123  0002");
    // File 611 is a further layout for the charge code: the text begins with it, and the extractor
    // cuts after eight characters.
    EXPECT_STREQ(CGExtractChargeCode("CHARGE01xxxx", 611), "CHARGE01");

    // File 608 is not handled for the scheme, so the call shows a pop-up and gives an empty text.
    // The transcript must contain both the message and the extractor's name as its caption.
    const child_result refused = in_process(
        [] {
            const cgrepos_row row = entry('Y', "DISC", "X", "0001");
            EXPECT_STREQ(CGExtractChargeScheme(row.repos_key3, 608), "");
        },
        "ENTER\n");
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.transcript.find("File not defined"), std::string::npos) << refused.transcript;
    EXPECT_NE(refused.transcript.find("CGExtractChargeScheme"), std::string::npos) << refused.transcript;
}

// The sequence is counted over the first 50 characters of key 1, so a change of class or entity
// starts a new count. The chosen sequence is also written back into the caller's record, which is
// where the test reads it.
TEST(ChargeRepositoryLists, NextSequenceCountsPerPrefixAndTheIteratorStaysOnItsEntity) {
    ll_list* list = CGRepListNew();
    ASSERT_NE(list, nullptr);
    cgrepos_row a = entry('Y', "DISC", "ORDER1", "");
    ASSERT_EQ(CGListAddNextSequence(list, &a), -1);
    EXPECT_EQ(k1('Y', "DISC", "ORDER1", "0001"), std::string(rtrim(a.repos_key1)));
    cgrepos_row b = entry('Y', "DISC", "ORDER1", "");
    CGListAddNextSequence(list, &b);
    EXPECT_EQ(std::string(CGExtractRepSequence(b.repos_key1, 621)), "0002");
    // Another class of the same entity counts from 0001 again.
    cgrepos_row c = entry('Y', "FRT", "ORDER1", "");
    CGListAddNextSequence(list, &c);
    EXPECT_EQ(std::string(CGExtractRepSequence(c.repos_key1, 621)), "0001");
    cgrepos_row other = entry('Y', "DISC", "ORDER2", "");
    CGListAddNextSequence(list, &other);
    EXPECT_EQ(list->count, 4);

    std::vector<std::string> seen;
    int first = 1;
    cgrepos_row r{};
    // Matching records are neighbours in key-1 order, so the iterator can end at the first
    // mismatch. It then sets first back to 1, which makes the same variable ready for another
    // pass.
    while (CGListNextMatching(list, 'Y', "DISC", "OPORD", "ORDER1", &r, &first))
        seen.emplace_back(CGExtractRepSequence(r.repos_key1, 621));
    EXPECT_EQ(seen, (std::vector<std::string>{"0001", "0002"}));
    EXPECT_EQ(first, 1);

    ll_list* classes = classes_of({"DISC", "FRT"});
    // Two DISC records and one FRT record of ORDER1 make 3; the ORDER2 record is the one that
    // remains.
    EXPECT_EQ(CGListDeleteMatchingClasses(list, 'Y', classes, "OPORD", "ORDER1"), 3);
    EXPECT_EQ(list->count, 1);
    CGListFree(classes);
    CGRepListFree(list);
}

// The list's sequences 0003 and 0007 are closed up to 0001 and 0002 in the master, in place of the
// two rows there. ORDER2 lies outside the entity and keeps its row.
TEST_F(ChargeRepository, CopyToMasterReplacesTheEntityAndRenumbersWithoutGaps) {
    put(entry('Y', "DISC", "ORDER1", "0001", 1));
    put(entry('Y', "DISC", "ORDER1", "0002", 2));
    put(entry('Y', "DISC", "ORDER2", "0001", 3));
    ll_list* list = CGRepListNew();
    cgrepos_row three = entry('Y', "DISC", "ORDER1", "0003", 30);
    cgrepos_row seven = entry('Y', "DISC", "ORDER1", "0007", 70);
    ll_write(list, &three);
    ll_write(list, &seven);
    ll_list* classes = classes_of({"DISC"});
    // The final 1 asks for the list to be emptied after the copy, which the count below confirms.
    EXPECT_EQ(CGRepCopyToMaster(list, 'Y', classes, "OPORD", "ORDER1", 1), 2);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(master_keys(), (std::vector<std::string>{k1('Y', "DISC", "ORDER1", "0001"),
                                                       k1('Y', "DISC", "ORDER1", "0002"),
                                                       k1('Y', "DISC", "ORDER2", "0001")}));
    // The values are the list's: 30 became 0001 and 70 0002.
    ll_list* loaded = CGRepListNew();
    // Keys alone could not show the replacement, since the old rows had the same two keys. The
    // values can: 1 and 2 were there before, 30 and 70 must be there now.
    EXPECT_EQ(CGRepLoadToList(loaded, 'Y', classes, "OPORD", "ORDER1"), 2);
    cgrepos_row r{};
    ASSERT_TRUE(ll_read0(loaded, 'F', &r));
    EXPECT_EQ(+(r.trancurrval), 30);
    ASSERT_TRUE(ll_read0(loaded, 'N', &r));
    EXPECT_EQ(+(r.trancurrval), 70);
    CGRepListFree(loaded);
    CGRepListFree(list);
    CGListFree(classes);
}

// Adding ignores the sequences the records carry in the list. ORDER1 already has 0001 and 0002 in
// the master, so its two records become 0003 and 0004; ORDER3 has none, so its 0009 becomes 0001.
TEST_F(ChargeRepository, AddToMasterContinuesBehindTheSequencesThere) {
    put(entry('Y', "DISC", "ORDER1", "0001"));
    put(entry('Y', "DISC", "ORDER1", "0002"));
    EXPECT_EQ(CGRepNextSequence(CGRepKey('Y', "DISC", "OPORD", "ORDER1", ""), 2), 3);
    // A prefix without any master record starts at 1, not at 0.
    EXPECT_EQ(CGRepNextSequence(CGRepKey('Y', "DISC", "OPORD", "ORDER9", ""), 2), 1);
    ll_list* list = CGRepListNew();
    cgrepos_row a = entry('Y', "DISC", "ORDER1", "0001", 5);
    cgrepos_row b = entry('Y', "DISC", "ORDER1", "0002", 6);
    cgrepos_row c = entry('Y', "DISC", "ORDER3", "0009", 7);
    ll_write(list, &a);
    ll_write(list, &b);
    ll_write(list, &c);
    EXPECT_EQ(CGRepAddToMaster(list, 0), 3);
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(master_keys(), (std::vector<std::string>{
                                 k1('Y', "DISC", "ORDER1", "0001"), k1('Y', "DISC", "ORDER1", "0002"),
                                 k1('Y', "DISC", "ORDER1", "0003"), k1('Y', "DISC", "ORDER1", "0004"),
                                 k1('Y', "DISC", "ORDER3", "0001")}));

    // The same records (by their key 1 in the list) are erased again.
    ll_list* gone = CGRepListNew();
    // Deletion goes by the full key 1, so these records carry the sequences given out in the
    // master, 0003 and 0004, and not the 0001 and 0002 they had in the list.
    cgrepos_row g1 = entry('Y', "DISC", "ORDER1", "0003");
    cgrepos_row g2 = entry('Y', "DISC", "ORDER1", "0004");
    ll_write(gone, &g1);
    ll_write(gone, &g2);
    cgrepos_row fresh = entry('Y', "DISC", "ORDER5", "0001");
    ll_list* added = CGRepListNew();
    ll_write(added, &fresh);
    // The result adds both halves: two records erased and one written give 3. Both clear flags are
    // set.
    EXPECT_EQ(CGRepReplaceMaster(gone, added, 1, 1), 3);
    EXPECT_EQ(master_keys(), (std::vector<std::string>{
                                 k1('Y', "DISC", "ORDER1", "0001"), k1('Y', "DISC", "ORDER1", "0002"),
                                 k1('Y', "DISC", "ORDER3", "0001"), k1('Y', "DISC", "ORDER5", "0001")}));
    CGRepListFree(gone);
    CGRepListFree(added);
    CGRepListFree(list);
}

// One unreadable record turns the whole result into -1, even though the other record is erased, so
// the caller cannot learn the number of erased rows from it.
TEST_F(ChargeRepository, DeletingAMissingListedRecordReportsItAndGoesOn) {
    put(entry('Y', "DISC", "ORDER1", "0001"));
    put(entry('Y', "DISC", "ORDER1", "0002"));
    const child_result r = in_process(
        [] {
            ll_list* list = CGRepListNew();
            cgrepos_row missing = entry('Y', "DISC", "ORDER1", "0001");
            cgrepos_row there = entry('Y', "DISC", "ORDER1", "0002");
            // Key 1 alone is replaced, by a sequence the master does not have. The record's other
            // keys still fit a stored row, yet the master's 0001 must survive, because the lookup
            // uses key 1.
            std::snprintf(missing.repos_key1, sizeof missing.repos_key1, "%s",
                          CGRepKey('Y', "DISC", "OPORD", "ORDER1", "0009"));
            ll_write(list, &missing);
            ll_write(list, &there);
            EXPECT_EQ(CGRepDeleteFromMasterUsingList(list, 1), -1);
            CGRepListFree(list);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("CGRepDeleteFromMasterUsingList - Read failed"), std::string::npos) << r.transcript;
    EXPECT_EQ(master_keys(), (std::vector<std::string>{k1('Y', "DISC", "ORDER1", "0001")}));
}

// The copy has to come before the deactivation: it is asked for flag Y, and once ORDER1 has been
// turned inactive no record of it would match.
TEST_F(ChargeRepository, InactiveCopiesAndCopiesToAnotherEntityKeepTheirSequences) {
    put(entry('Y', "DISC", "ORDER1", "0001"));
    put(entry('Y', "DISC", "ORDER1", "0002"));
    put(entry('Y', "FRT", "ORDER1", "0001"));
    put(entry('Y', "DISC", "ORDER2", "0001"));
    ll_list* classes = classes_of({"DISC", "FRT"});
    EXPECT_EQ(CGRepCopyMaster('Y', classes, "OPORD", "ORDER1", "OPORD", "ORDER7"), 3);
    // No inactive record of ORDER1 exists yet, so the rows can keep their sequences under flag N.
    EXPECT_EQ(CGRepMarkMasterInactive(classes, "OPORD", "ORDER1"), 3);
    EXPECT_EQ(master_keys(), (std::vector<std::string>{
                                 k1('N', "DISC", "ORDER1", "0001"), k1('N', "DISC", "ORDER1", "0002"),
                                 k1('N', "FRT", "ORDER1", "0001"), k1('Y', "DISC", "ORDER2", "0001"),
                                 k1('Y', "DISC", "ORDER7", "0001"), k1('Y', "DISC", "ORDER7", "0002"),
                                 k1('Y', "FRT", "ORDER7", "0001")}));
    // Deleting the active ones leaves the inactive history.
    EXPECT_EQ(CGRepDeleteMatching('Y', classes, "OPORD", "ORDER7"), 3);
    // The three rows of ORDER1 still exist but carry flag N, so a delete for Y finds nothing and
    // returns 0, not an error. With the ORDER2 row they make up the 4 left.
    EXPECT_EQ(CGRepDeleteMatching('Y', classes, "OPORD", "ORDER1"), 0);
    EXPECT_EQ(master_keys().size(), 4u);
    CGListFree(classes);
}

// ORDER12 is chosen because it begins with ORDER1 and directly follows it in key order; an
// iterator comparing by prefix would run on into it.
TEST_F(ChargeRepository, MasterIteratorsStopAtTheFirstRecordThatDoesNotMatch) {
    put(entry('Y', "DISC", "ORDER1", "0001", 1, "SCHA"));
    put(entry('Y', "DISC", "ORDER1", "0002", 2, "SCHB"));
    put(entry('Y', "DISC", "ORDER12", "0001", 3, "SCHA"));
    put(entry('N', "DISC", "ORDER1", "0003", 4, "SCHA"));

    auto by_key1 = [](char flag, const char* entity) {
        std::vector<double> values;
        // first must be 1 before the first call, or the iterator would try to continue a pass that
        // was not started.
        int first = 1;
        cgrepos_row r{};
        while (CGRepNext(1, flag, "DISC", "OPORD", entity, &r, &first)) values.push_back(+(r.trancurrval));
        return values;
    };
    EXPECT_EQ(by_key1('Y', "ORDER1"), (std::vector<double>{1, 2}));
    EXPECT_EQ(by_key1('Y', "ORDER12"), (std::vector<double>{3}));
    EXPECT_EQ(by_key1('N', "ORDER1"), (std::vector<double>{4}));
    EXPECT_EQ(by_key1('Y', "ORDER9"), (std::vector<double>{}));

    auto by_entity = [](const char* entity, const char* scheme) {
        std::vector<double> values;
        int first = 1;
        cgrepos_row r{};
        while (CGRepNextByEntity(1, "OPORD", entity, scheme, &r, &first)) values.push_back(+(r.trancurrval));
        return values;
    };
    // Values 1 and 4 have the same key 3, which holds no flag, so active and inactive rows come
    // together. They are expected in the order written; by key 1 the N row with value 4 would come
    // first.
    EXPECT_EQ(by_entity("ORDER1", "SCHA"), (std::vector<double>{1, 4}));
    EXPECT_EQ(by_entity("ORDER1", "SCHB"), (std::vector<double>{2}));
    // An empty scheme accepts both schemes, and key 3 puts SCHA before SCHB: 1 and 4, then 2.
    EXPECT_EQ(by_entity("ORDER1", ""), (std::vector<double>{1, 4, 2}));

    std::vector<double> by_period;
    int first = 1;
    cgrepos_row r{};
    while (CGRepNextByPeriod(1, "2026", "11", "SCHA", "", "", &r, &first)) by_period.push_back(+(r.trancurrval));
    // Three records have scheme SCHA, across two entities and both flags, since key 2 contains
    // neither. They share one key 2 text, and the test checks their number without relying on an
    // order.
    EXPECT_EQ(by_period.size(), 3u);
}

// Values of the master rows in key-1 order, to see that rows came back as
// they were, not only their keys.
std::vector<double> master_values() {
    // Scans exactly as master_keys() does, so position i in both results belongs to the same row.
    std::vector<double> values;
    char key[RECORD_KEY_MAX + 1] = {};
    cgrepos_row r{};
    for (int ok = FileRead(CG_REPOS_FILE, 4, 'F', 1, key, 0, &r, 0); ok && errcode == 0;
         ok = FileRead(CG_REPOS_FILE, 4, 'N', 1, key, 0, &r, 0))
        values.push_back(+(r.trancurrval));
    return values;
}

// The first pass leaves N 0001. In the second, Y 0001 cannot keep its number under flag N, so the
// two new rows go behind the earlier one as 0002 and 0003. The values 1, 2, 3 show that the older
// row was not overwritten.
TEST_F(ChargeRepository, ASecondDeactivationFollowsTheEarlierInactiveCopy) {
    ll_list* classes = classes_of({"DISC"});
    put(entry('Y', "DISC", "ORDER1", "0001", 1));
    EXPECT_EQ(CGRepMarkMasterInactive(classes, "OPORD", "ORDER1"), 1);
    put(entry('Y', "DISC", "ORDER1", "0001", 2));
    put(entry('Y', "DISC", "ORDER1", "0002", 3));
    EXPECT_EQ(CGRepMarkMasterInactive(classes, "OPORD", "ORDER1"), 2);
    EXPECT_EQ(master_keys(), (std::vector<std::string>{k1('N', "DISC", "ORDER1", "0001"),
                                                       k1('N', "DISC", "ORDER1", "0002"),
                                                       k1('N', "DISC", "ORDER1", "0003")}));
    EXPECT_EQ(master_values(), (std::vector<double>{1, 2, 3}));
    CGListFree(classes);
}

// A write that fails part-way (the list holds a charge of a class outside
// the class list whose key the master already has) leaves every master row
// of the entity as it was, whether the operation runs alone or inside the
// caller's transaction.
TEST_F(ChargeRepository, AFailedWriteLeavesTheEntityAsItWas) {
    put(entry('Y', "DISC", "ORDER1", "0001", 1));
    put(entry('Y', "DISC", "ORDER1", "0002", 2));
    put(entry('Y', "FRT", "ORDER1", "0001", 3));
    const std::vector<std::string> keys = master_keys();
    const std::vector<double> values = master_values();
    // The failure is told once the copy's writes are taken back: the clerk
    // reading it holds no write of the company.
    const std::string check = ::testing::TempDir() + "cgrep-idle-" + std::to_string(getpid());
    for (bool callers_transaction : {false, true}) {
        // Each pass starts without the file, so anything found in it afterwards comes from this
        // pass.
        std::remove(check.c_str());
        const idle_check_scope listed(check);
        const child_result r = in_process(
            [callers_transaction] {
                // FRT is left out of the class list on purpose: the copy removes the entity's DISC
                // rows but leaves FRT 0001 in the master, so writing the list's FRT record,
                // numbered 0001 for its own prefix, meets a key that is taken.
                ll_list* classes = classes_of({"DISC"});
                ll_list* list = CGRepListNew();
                cgrepos_row disc = entry('Y', "DISC", "ORDER1", "0001", 10);
                cgrepos_row frt = entry('Y', "FRT", "ORDER1", "0001", 30);
                ll_write(list, &disc);
                ll_write(list, &frt);
                if (callers_transaction) {
                    // The assertion returns from the lambda alone, so the checks after in_process
                    // still run.
                    ASSERT_EQ(dbi_beginx(), 0);
                }
                // Clearing is requested here as well, but it belongs to a successful copy; the
                // count of 2 below shows that the records are still there for another attempt.
                EXPECT_EQ(CGRepCopyToMaster(list, 'Y', classes, "OPORD", "ORDER1", 1), -1);
                if (callers_transaction) {
                    // The failed copy also spoils the surrounding transaction, so a caller must
                    // check the result of its commit and cannot keep work done earlier in it.
                    EXPECT_NE(dbi_commitx(), 0) << "the caller's level is aborted too";
                }
                EXPECT_EQ(list->count, 2) << "a failed copy keeps the list";
                CGRepListFree(list);
                CGListFree(classes);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("CGRepCopyToMaster - Write failed"), std::string::npos) << r.transcript;
        EXPECT_EQ(slurp(check), "") << callers_transaction;
        // Compared with the snapshots taken before the loop, so the second pass also proves that
        // the first left nothing behind.
        EXPECT_EQ(master_keys(), keys) << callers_transaction;
        EXPECT_EQ(master_values(), values) << callers_transaction;
    }
    std::remove(check.c_str());
}

TEST(ChargeRepositoryLists, CodeListsKeepInsertionOrderAndCopiesWhereAsked) {
    ll_list* list = CGCodeListNew();
    ASSERT_NE(list, nullptr);
    // Eight bytes leave room for the six that a read fills: five characters of code and the
    // terminator.
    char code[8] = "XX";
    EXPECT_EQ(CGListRead(list, 'D', code), 0) << "an empty list has no code";
    EXPECT_EQ(CGCodeListAdd(list, "SAUT"), -1);
    EXPECT_EQ(CGCodeListAdd(list, "DISC"), -1);
    EXPECT_EQ(CGCodeListAdd(list, "SAUT"), -1) << "a second copy is appended";
    EXPECT_EQ(CGListAdd(list, "DISC"), 0) << "CGListAdd keeps a class once";
    EXPECT_EQ(CGListAdd(list, "FRT"), -1);
    // Walks the whole list and trims each code, since entries are stored blank-padded to five
    // characters. The captured list is read anew on each call, so one lambda serves after every
    // change.
    auto codes = [&] {
        std::vector<std::string> out;
        char c[8] = {};
        int first = 1;
        while (CGListNextCode(list, c, &first)) out.emplace_back(rtrim(c));
        EXPECT_EQ(first, 1);
        return out;
    };
    EXPECT_EQ(codes(), (std::vector<std::string>{"SAUT", "DISC", "SAUT", "FRT"}));
    // Mode D takes its question from the buffer, so the code to look for has to be put there
    // first.
    std::snprintf(code, sizeof code, "DISC");
    EXPECT_EQ(CGListRead(list, 'D', code), -1);
    EXPECT_EQ(CGCodeListRemove(list, "SAUT"), -1);
    EXPECT_EQ(codes(), (std::vector<std::string>{"DISC", "SAUT", "FRT"})) << "only the first copy goes";
    EXPECT_EQ(CGCodeListRemove(list, "NONE"), 0);
    // The rewrite works on the entry read last. Reading with L makes that the final entry, FRT,
    // which then becomes CARR without changing its place.
    ASSERT_EQ(CGListRead(list, 'L', code), -1);
    EXPECT_EQ(CGCodeListRewrite(list, "CARR"), -1);
    EXPECT_EQ(codes(), (std::vector<std::string>{"DISC", "SAUT", "CARR"}));
    std::snprintf(code, sizeof code, "CARR");
    EXPECT_EQ(CGListRead(list, 'D', code), -1);
    CGCodeListClear(list);
    EXPECT_EQ(list->count, 0);
    CGListFree(list);
}

}  // namespace
