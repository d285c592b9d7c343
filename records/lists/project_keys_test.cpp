/*
 * Checks the composite-key converters, the named pairs and the two generic ones, by building a
 * key-field record, packing it to a flat key and comparing the text, or by going the other way.
 * Records come from field_list, which puts the texts at the same offsets the converters use, and
 * expected keys are joined from padded pieces. Buffers that unpack writes to are mostly filled
 * with '#' first, so a blank or NUL found there was written by the converter.
 */
#include "records/lists/project_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pack_fn = int (*)(char*, const char*);
using unpack_fn = int (*)(const char*, char*);

// A key-field record of the widths with the texts at their places.
std::vector<char> field_list(const std::vector<int>& widths, const std::vector<std::string>& texts) {
    size_t size = 0;
    for (int w : widths) size += static_cast<size_t>(w) + 1;
    // The record starts as all NULs, so a field without a text is empty and each shorter text is
    // already ended.
    std::vector<char> record(size, '\0');
    size_t at = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // The copy is not cut to the width: a text longer than widths[i] would run into the next
        // field, so callers must pass texts that fit.
        if (i < texts.size()) std::memcpy(record.data() + at, texts[i].data(), texts[i].size());
        at += static_cast<size_t>(widths[i]) + 1;
    }
    return record;
}

// s must not be longer than w: the unsigned subtraction would wrap to a huge count and the string
// constructor would throw.
std::string pad(const std::string& s, size_t w) { return s + std::string(w - s.size(), ' '); }

TEST(ProjectKeys, PairTwoLaysItsFieldsOutAsGiven) {
    // 20+10+20+6+10: record fields at 0, 21, 32, 53, 60; key fields at 0,
    // 20, 30, 50, 56; 66 characters.
    const std::vector<int> w = {20, 10, 20, 6, 10};
    auto record = field_list(w, {"PROJECT-A", "GRP", "EXPENSE", "P01", "REF"});
    // The 66 characters of the widths plus one NUL for each of the five fields.
    ASSERT_EQ(record.size(), 71u);
    EXPECT_STREQ(record.data() + 21, "GRP");
    EXPECT_STREQ(record.data() + 32, "EXPENSE");
    EXPECT_STREQ(record.data() + 53, "P01");
    EXPECT_STREQ(record.data() + 60, "REF");
    char key[67];
    EXPECT_EQ(keyb_pack_02(key, record.data()), 66);
    EXPECT_EQ(std::string(key), pad("PROJECT-A", 20) + pad("GRP", 10) + pad("EXPENSE", 20) + pad("P01", 6) +
                                     pad("REF", 10));
    EXPECT_EQ(std::string(key, 66).substr(56), pad("REF", 10));
}

TEST(ProjectKeys, PairFortyHasItsFourFields) {
    // prid.m: 4+1+20+20, record fields at 0, 5, 7, 28; key of 45 characters.
    auto record = field_list({4, 1, 20, 20}, {"AB", "X", "ITEM", "DESCR"});
    // The one-character field sits at 4 + 1 = 5, with its NUL at 6, so the next field starts at 7.
    EXPECT_EQ(record[5], 'X');
    EXPECT_STREQ(record.data() + 7, "ITEM");
    EXPECT_STREQ(record.data() + 28, "DESCR");
    char key[46];
    EXPECT_EQ(prid_key_pack(key, record.data()), 45);
    EXPECT_EQ(std::string(key), pad("AB", 4) + "X" + pad("ITEM", 20) + pad("DESCR", 20));
    std::vector<char> back(record.size(), '#');
    prid_key_unpack(key, back.data());
    EXPECT_EQ(std::string(back.data() + 0), "AB  ");
    EXPECT_EQ(std::string(back.data() + 5), "X");
    EXPECT_EQ(std::string(back.data() + 7), pad("ITEM", 20));
    EXPECT_EQ(std::string(back.data() + 28), pad("DESCR", 20));
}

TEST(ProjectKeys, FieldsArePaddedOrCutToTheirWidth) {
    // A field whose text runs on without its NUL is cut at its width.
    std::vector<char> record(5 + 21 + 7, '\0');
    // The bytes 0 to 6 are filled, so 'E' takes the place of the first field's NUL at 4. The next
    // copy then overwrites "FG" at 5 and 6, which leaves the first field running straight into
    // "PROJ".
    std::memcpy(record.data(), "ABCDEFG", 7);  // 4-wide field overrun into the next
    std::memcpy(record.data() + 5, "PROJ", 4);
    char key[31];
    prbj_key_pack(key, record.data());
    EXPECT_EQ(std::string(key), "ABCD" + pad("PROJ", 20) + pad("", 6));
}

TEST(ProjectKeys, AnEmptyRecordPacksToBlanks) {
    // Two fields, 8 and 10 wide, each with its NUL; the key is their 18 characters and a NUL.
    const std::vector<char> record(8 + 1 + 10 + 1, '\0');
    char key[19];
    EXPECT_EQ(prusg_key_pack(key, record.data()), 18);
    EXPECT_EQ(std::string(key), std::string(18, ' '));
}

// Packing an unpacked key must give back each character, blanks inside and at the edges of fields
// included, since both directions copy blanks like other characters.
TEST(ProjectKeys, UnpackThenPackGivesTheSameKey) {
    struct pair_case {
        const char* name;
        pack_fn pack;
        unpack_fn unpack;
        int length;
    };
    const pair_case cases[] = {
        {"keyb_01", keyb_pack_01, keyb_unpack_01, 12},   {"keyb_07", keyb_pack_07, keyb_unpack_07, 118},
        {"prcb", prcb_key_pack, prcb_key_unpack, 32},    {"keyb_31", keyb_pack_31, keyb_unpack_31, 67},
        {"keyb_43", keyb_pack_43, keyb_unpack_43, 28},   {"prvt", prvt_key_pack, prvt_key_unpack, 41},
        {"prcpj", prcpj_key_pack, prcpj_key_unpack, 8},  {"keyb_70", keyb_pack_70, keyb_unpack_70, 31},
    };
    for (const auto& c : cases) {
        std::string key;
        // Gives " BC EF GH"-like text: a blank at each index divisible by 3, else a letter. It
        // holds no NUL, so no field ends early.
        for (int i = 0; i < c.length; ++i) key += static_cast<char>(i % 3 == 0 ? ' ' : 'A' + i % 26);
        // A field takes width + 1 bytes, which is at most twice its width, so double the key
        // length is enough however the key is divided.
        std::vector<char> record(2 * static_cast<size_t>(c.length) + 16, '#');
        c.unpack(key.c_str(), record.data());
        std::vector<char> again(static_cast<size_t>(c.length) + 1, '#');
        EXPECT_EQ(c.pack(again.data(), record.data()), c.length) << c.name;
        EXPECT_EQ(std::string(again.data()), key) << c.name;
    }
}

TEST(ProjectKeys, AShortKeyUnpacksTheMissingFieldsAsBlanks) {
    std::vector<char> record(21 + 11 + 21 + 7 + 11, '#');
    // The key ends inside the first field, so unpack stops advancing and fills the four later
    // fields with blanks instead of reading on.
    keyb_unpack_02("PROJ", record.data());
    EXPECT_EQ(std::string(record.data()), pad("PROJ", 20));
    EXPECT_EQ(std::string(record.data() + 21), pad("", 10));
    EXPECT_EQ(std::string(record.data() + 60), pad("", 10));
}

TEST(ProjectKeys, GenericConvertersReportWhatTheyWrote) {
    const int widths[] = {3, 5};
    char key[9];
    auto record = field_list({3, 5}, {"AB", "CDEFG"});
    EXPECT_EQ(key_fields_pack(key, record.data(), widths), 8);
    EXPECT_STREQ(key, "AB CDEFG");
    // Pack returns the total, 3 + 5 = 8, but unpack returns just the last width, 5.
    EXPECT_EQ(key_fields_unpack(key, record.data(), widths), 5);
    // The record held "AB" and a NUL before; after unpacking the field is filled to its width, so
    // it is no longer the same text.
    EXPECT_STREQ(record.data(), "AB ");
}

}  // namespace
