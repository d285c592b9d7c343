// The functions that extension definitions name: row-key functions,
// the conversion audit's move function and the nominal transactions' key.
#include "records/extensions/fx_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A record of the given size filled with 0x7f, so that what a function
// writes and what it leaves stand apart.
std::string untouched(size_t size) { return std::string(size, '\x7f'); }

// Copies the terminator too, so a text of n characters takes n + 1 bytes from at and the record
// must have room for them.
void put_text(std::string& record, size_t at, const char* text) {
    std::memcpy(&record[at], text, std::strlen(text) + 1);
}

// Reads up to the first NUL. In a record filled with 0x7f that NUL has to come from the function
// under test, so a missing terminator shows up as trailing 0x7f characters.
std::string text_at(const std::string& record, size_t at) { return std::string(record.c_str() + at); }

// Takes off the blank padding that unpacking leaves in a field, so that "STOCK" padded to 20
// compares equal to "STOCK".
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The key packs the fields without terminators or gaps: 8 + 2 + 20 + 6 + 6 = 42 characters, with
// the number 42 written as 000042.
TEST(FxFunctions, KeysSADBuildsTheKeyOfItsFiveFields) {
    std::string record = untouched(417);
    put_text(record, 0, "AB");
    put_text(record, 10, "W1");
    put_text(record, 14, "P1");
    const int32_t number = 42;
    // The number goes in as four raw bytes through memcpy, which needs no alignment of the
    // string's buffer.
    std::memcpy(&record[36], &number, sizeof number);
    put_text(record, 40, "123456");
    std::string row = untouched(361);
    char* key = KeysSAD(row.data(), record.data(), 'O', 1);
    EXPECT_EQ(key, row.data());
    EXPECT_EQ(std::string(key), "AB      W1P1                  000042123456");
    EXPECT_EQ(std::strlen(key), 42u);
    // The terminator stands at row[42], so row[43] is the first byte that must keep its fill.
    EXPECT_EQ(row[43], '\x7f');  // nothing past the key's terminator

    // Unpacking into a fresh record proves that the values come from the row and not from the
    // record that built it.
    std::string back = untouched(417);
    EXPECT_EQ(KeysSAD(row.data(), back.data(), 'I', 0), nullptr);
    EXPECT_EQ(text_at(back, 0), "AB      ");
    EXPECT_EQ(text_at(back, 10), "W1");
    EXPECT_EQ(text_at(back, 14), "P1                  ");
    int32_t read_number = 0;
    std::memcpy(&read_number, &back[36], sizeof read_number);
    EXPECT_EQ(read_number, 42);
    EXPECT_EQ(text_at(back, 40), "123456");
}

TEST(FxFunctions, KeysSADRefusesAnUnknownIndex) {
    std::string record(417, '\0');
    put_text(record, 0, "AB");
    std::string row(361, '\0');
    // EXPECT_EXIT runs the call in a child process, so the write made before the exit does not
    // reach this row. It is still zeroed when the next call builds the key with index 0.
    EXPECT_EXIT(KeysSAD(row.data(), record.data(), 'O', 2), ::testing::ExitedWithCode(1), "Invalid index for KeysSAD");
    KeysSAD(row.data(), record.data(), 'O', 0);
    EXPECT_EQ(std::string(row.c_str(), 8), "AB      ");
}

// The key is 1 + 8 + 10 + 3 = 22 characters, while the record keeps a terminator after each field.
// Fields shorter than their width come back padded with blanks.
TEST(FxFunctions, KeysCMILTRoundTrip) {
    std::string record = untouched(127);
    put_text(record, 0, "L");
    put_text(record, 2, "CUST1");
    put_text(record, 12, "REF");
    put_text(record, 24, "EUR");
    std::string row = untouched(82);
    EXPECT_EQ(std::string(KeysCMILT(row.data(), record.data(), 'O', 0)), "LCUST1   REF       EUR");
    std::string back = untouched(127);
    KeysCMILT(row.data(), back.data(), 'I', 1);
    EXPECT_EQ(text_at(back, 0), "L");
    EXPECT_EQ(text_at(back, 2), "CUST1   ");
    EXPECT_EQ(text_at(back, 12), "REF       ");
    EXPECT_EQ(text_at(back, 24), "EUR");
    // The mode is a valid one here, so the exit shows that the index is checked when unpacking as
    // well as when building.
    EXPECT_EXIT(KeysCMILT(row.data(), back.data(), 'I', 3), ::testing::ExitedWithCode(1), "Invalid index for KeysCMILT");
}

// The currency-conversion control tables: fields of the record, the key
// their building makes, and the function's name in its abort texts.
struct curr_case {
    const char* name;
    fx_row_key_fn fn;
    // Pairs of record offset and text; put_text writes them and the round trip reads them back at
    // the same offsets.
    std::vector<std::pair<size_t, const char*>> fields;
    // The whole key with its blank padding, as the building mode must return it.
    const char* key;
};

TEST(FxFunctions, CurrencyControlKeysRoundTrip) {
    // The 20-character fields lie 21 bytes apart in the record, which leaves room for the
    // terminator, but adjoin in the key. For KeysCURRJ, offsets 0, 21 and 42 become key positions
    // 0, 20 and 40, and "X" is padded to 3.
    const curr_case cases[] = {
        {"KeysCURRTB", KeysCURRTB, {{0, "STOCK"}}, "STOCK               "},
        {"KeysCURRD", KeysCURRD, {{0, "FN1"}}, "FN1                 "},
        {"KeysCURRC", KeysCURRC, {{0, "STOCK"}, {21, "COST"}}, "STOCK               COST                "},
        {"KeysCURRBH", KeysCURRBH, {{0, "SLCUST"}, {21, "A1"}}, "SLCUST              A1 "},
        {"KeysCURRJ", KeysCURRJ, {{0, "T1"}, {21, "T2"}, {42, "X"}}, "T1                  T2                  X  "},
        {"KeysCURRF", KeysCURRF, {{0, "T1"}, {21, "C1"}, {42, "AB"}}, "T1                  C1                  AB "},
        {"KeysCURRBD", KeysCURRBD, {{0, "T1"}, {21, "S1"}, {42, "ABC"}}, "T1                  S1                  ABC"},
    };
    for (const curr_case& c : cases) {
        // Names the function in a failure message, since the cases share the same assertions.
        SCOPED_TRACE(c.name);
        std::string record = untouched(120);
        for (const auto& [at, text] : c.fields) put_text(record, at, text);
        std::string row = untouched(120);
        EXPECT_EQ(std::string(c.fn(row.data(), record.data(), 'O', 1)), c.key);
        std::string back = untouched(120);
        EXPECT_EQ(c.fn(row.data(), back.data(), 'I', 0), nullptr);
        for (const auto& [at, text] : c.fields) EXPECT_EQ(trimmed(text_at(back, at)), text);
        // One argument is wrong at a time: a valid mode with index 2 here, then index 0 with mode
        // 'X', so each message can be tied to its own check.
        EXPECT_EXIT(c.fn(row.data(), back.data(), 'O', 2), ::testing::ExitedWithCode(1),
                    std::string("Invalid index for ") + c.name);
        EXPECT_EXIT(c.fn(row.data(), back.data(), 'X', 0), ::testing::ExitedWithCode(1),
                    std::string("Invalid mode for ") + c.name);
    }
}

TEST(FxFunctions, ConversionAuditHasTwoKeysAndItsMoveRestoresTheOverlappedText) {
    std::string record(305, '\0');
    put_text(record, 0, "A");
    put_text(record, 2, "B");
    put_text(record, 4, "USER");
    put_text(record, 21, "COLUMN");
    put_text(record, 42, "TABLE");
    put_text(record, 63, "123456");
    put_text(record, 70, "VALUE");
    put_text(record, 170, "the message of the conversion");
    std::string row(320, '\0');
    char* first = KeysCURRA(row.data(), record.data(), 'O', 0);
    EXPECT_EQ(first, row.data());
    // The first key fills row bytes 0 to 63 and its terminator byte 64, which is why the second
    // key starts at 65.
    EXPECT_EQ(std::strlen(first), 64u);
    char* second = KeysCURRA(row.data(), record.data(), 'O', 2);
    EXPECT_EQ(second, row.data() + 65);
    // This length must be taken before the move: the second key ends at 65 + 120 = 185, and the
    // move then writes the message over its terminator.
    EXPECT_EQ(std::strlen(second), 120u);
    EXPECT_EQ(std::string(second, 11), "COLUMN     ");
    MoveCURRA(row.data(), record.data(), 'O');
    EXPECT_EQ(text_at(row, 185), "the message of the conversion");

    std::string back(305, '\0');
    KeysCURRA(row.data(), back.data(), 'I', 0);
    EXPECT_EQ(text_at(back, 4), "USER            ");
    EXPECT_EQ(text_at(back, 63), "123456");
    // The second key's unpacking runs over offset 170; the move puts the
    // text back.
    EXPECT_NE(text_at(back, 170), "the message of the conversion");
    // The move has to follow the unpacking; run before it, the text it sets would be overwritten
    // again.
    MoveCURRA(row.data(), back.data(), 'I');
    EXPECT_EQ(text_at(back, 170), "the message of the conversion");
}

// Indexes 9 and 7 would end the program in the other key functions; here both calls return row.
// "EU" is padded to its width of 3 and keeps the blank when unpacked.
TEST(FxFunctions, CurrencyPairsTakeNoIndex) {
    std::string record(28, '\0');
    put_text(record, 0, "GBP");
    put_text(record, 4, "EU");
    std::string row(27, '\x7f');
    EXPECT_EQ(KeysCURRPAIR(row.data(), record.data(), 'O', 9), row.data());
    EXPECT_EQ(std::string(row.c_str()), "GBPEU ");
    std::string back(28, '\x7f');
    EXPECT_EQ(KeysCURRPAIR(row.data(), back.data(), 'I', 7), row.data());
    EXPECT_EQ(text_at(back, 0), "GBP");
    EXPECT_EQ(text_at(back, 4), "EU ");
}

TEST(FxFunctions, NominalTransactionKeyIsThreeFieldsOfTheRow) {
    std::string row(403, '\0');
    put_text(row, 0, "26NL-CODE       01");
    // Ten characters without a terminator, because the next field begins at 371 + 10 = 381. The
    // key function must therefore stop by width and not at a NUL.
    std::memcpy(&row[371], "GROUP00001", 10);
    put_text(row, 381, "0000000042");
    // The first field has 18 characters and gets two blanks, which makes the key 20 + 10 + 10 = 40
    // long.
    EXPECT_EQ(std::string(nltran_ext_key(row.data())), "26NL-CODE       01  GROUP000010000000042");
}

TEST(FxFunctions, NamesLookUpBuiltInAndRegisteredFunctions) {
    EXPECT_EQ(fx_row_key_function("KeysSAD"), &KeysSAD);
    EXPECT_EQ(fx_move_function("MoveCURRA"), &MoveCURRA);
    EXPECT_EQ(fx_key_function("nltran_ext_key"), &nltran_ext_key);
    // Has to come before the registration below, which makes the name known for the rest of the
    // process.
    EXPECT_EQ(fx_row_key_function("KeysNONE"), nullptr);
    fx_register_row_key("KeysNONE", KeysCURRD);
    // The function is found under the registered name, which need not be the function's own.
    EXPECT_EQ(fx_row_key_function("KeysNONE"), &KeysCURRD);
    fx_register_move("MoveNONE", MoveCURRA);
    EXPECT_EQ(fx_move_function("MoveNONE"), &MoveCURRA);
}

}  // namespace
