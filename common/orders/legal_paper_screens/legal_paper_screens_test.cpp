/*
 * Checks the legal paper helpers and forms against records written into one company's files,
 * comparing return codes, filled rows, lists and captured screen text. Small writer functions
 * store the rows a test depends on; the test then calls the code directly, or inside
 * screen_scripted, which feeds it key lines and gives back what was shown. The company and its
 * setting keys are shared by the tests, so a test puts the records it needs before it calls the
 * code. In the yes or no results -1 means yes and 0 means no. Rows and output variables are often
 * given odd starting values, so that a missing write or an unwanted one is noticed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "common/orders/legal_paper_screens/legal_paper_texts.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen_scripted.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/services/narrative_codes.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Set during static initialization, which is before the first test body or suite set-up runs.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The row type names its own file through Row::file, so a caller gives only the file number that
// selects the prefix. The temporary path string lives until put_row returns, which keeps the c_str
// pointer valid for the call.
template <class Row>
void put_in(int file, const Row& row) {
    put_row(path_of(file, Row::file).c_str(), row);
}

// Stores a comment of up to six lines under the code. The six slots are first filled with 42
// blanks and the texts are copied over them without a NUL, so a short line stays padded with
// blanks. Callers must pass at most six texts, none longer than 42 characters.
void comment(const char* code, std::initializer_list<const char*> lines) {
    opcomm_row r{};
    field_set(r.comment, code);
    char* slots[] = {r.line1, r.line2, r.line3, r.line4, r.line5, r.line6};
    for (char* s : slots) std::memset(s, ' ', 42);
    int i = 0;
    for (const char* l : lines) std::memcpy(slots[i++], l, std::strlen(l));
    put_in(23, r);
}

// Stores a narrative code of type 019. The code is padded with blanks or cut to exactly ten
// characters: "BOX" becomes BOX and seven blanks.
void package_code(const char* code, const char* description) {
    narr_code_row r{};
    std::memcpy(r.type, "019", 3);
    std::snprintf(r.code, sizeof r.code + 1, "%-10.10s", code);
    r.nul = 0;
    field_set(r.description, description);
    put_row(path_of(2, "cenacode.m").c_str(), r);
    char none[80];
    narr_code_read("000", "", none);  // forget the last look-up
}

// The state's name is simply its code again, as the tests look only at whether the state is known.
void state(const char* code) {
    cestate_row r{};
    field_set(r.statcode, code);
    field_set(r.state_name, code);
    put_in(84, r);
}

// Only the first character of transit is stored, so the pair "5" and "01" is one operation code.
// The default nature "Sale" is the text that the accepted details test later looks for on the
// form.
void op_code(const char* transit, const char* use, const char* nature = "Sale") {
    ceopcod_row r{};
    r.transit = transit[0];
    field_set(r.use_code, use);
    field_set(r.nature_of_op, nature);
    put_in(83, r);
}

// Owns a list for the length of a test. The destructor also runs when a failed ASSERT returns
// early from the test body, so the list is released on that path too. The single key is the first
// key_length bytes of an entry, so an entry type used here must begin with its key.
struct ListGuard {
    ll_list list{};
    explicit ListGuard(int size, int key_length) {
        list.data_size = size;
        list.dup_mode = 'U';
        list.key_count = 1;
        list.key_offset[0] = 0;
        list.key_length[0] = key_length;
        ll_create(&list);
    }
    ~ListGuard() { ll_destroy(&list); }
};

struct LegalPaperScreens : ::testing::Test {
    // Runs once, before the first test of the suite. The three state keys decide the expected
    // transit digits further down: SP is the local state, EX stands for export and IM for import,
    // and another code such as RJ counts as a different state.
    static void SetUpTestSuite() {
        set_key("LEGALPAPER", "COMMERCIAL");
        set_key("LPLOCSTATE", "SP");
        set_key("LPEXPORT", "EX");
        set_key("LPIMPORT", "IM");
    }
};

// ---------------------------------------------------------------- registration number

TEST_F(LegalPaperScreens, RegistrationNumberCheckDigits) {
    // The check looks at digits only: punctuation and even leading letters are skipped, but
    // exactly 14 digits must remain, so 13, 15 or none are refused. For 112223330001 the weighted
    // sum is 102, which leaves 3 modulo 11 and gives 11 - 3 = 8. With the 8 appended the sum is
    // 120, which leaves 10 and gives 1, so the number must end in 81. The endings 82 and 91 each
    // get one of the two digits wrong.
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"11.222.333/0001-81", -1}, {"11222333000181", -1},      {"11.222.333/0001-82", 0},
        {"11.222.333/0001-91", 0},  {"1122233300018", 0},        {"112223330001811", 0},
        {"", 0},                    {"00.000.000/0001-91", -1},  {"ab11222333000181", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(lp_cnpj_valid(c.text), c.valid) << c.text;
}

// ---------------------------------------------------------------- fitting texts

TEST_F(LegalPaperScreens, TextFitAppendsCutsOrStarsTheLine) {
    // A text is added after one blank, and the width may be filled exactly: "one two three" is 13
    // characters wide. If it does not all fit, it is cut at the last separator that does; a blank
    // is dropped at the cut, while a hyphen stays on the line, as in "well-". A word too long for
    // an empty line turns that line into stars and is handed back whole; on a line already in use
    // the line is left alone. Blanks around the old line are trimmed.
    const struct {
        const char* line;
        const char* text;
        int width;
        const char* separators;
        const char* line_after;
        const char* remainder;
        int all_in;
    } cases[] = {
        {"", "short text", 20, " ", "short text", "", -1},
        {"one", "two", 7, " ", "one two", "", -1},
        {"one", "two three four", 13, " ", "one two three", "four", 0},
        {"", "alpha beta gamma", 10, " ", "alpha beta", "gamma", 0},
        {"", "well-known words", 8, " -", "well-", "known words", 0},
        {"", "unbreakableword", 6, " ", "******", "unbreakableword", 0},
        {"taken", "unbreakableword", 8, " ", "taken", "unbreakableword", 0},
        {"  padded  ", "x", 20, " ", "padded x", "", -1},
    };
    for (const auto& c : cases) {
        // The remainder starts as "stale" to prove that the function empties it when the whole
        // text went in.
        std::string line = c.line, rest = "stale";
        EXPECT_EQ(lp_text_fit(line, c.text, rest, c.separators, c.width), c.all_in) << c.text;
        EXPECT_EQ(line, c.line_after) << c.text;
        EXPECT_EQ(rest, c.remainder) << c.text;
    }
}

// ---------------------------------------------------------------- lists

std::vector<std::string> comment_texts(ll_list* list) {
    std::vector<std::string> out;
    lp_comment_entry e{};
    // Reads the first entry with 'F' and then each next one with 'N' until the read gives 0, so
    // the result keeps the list's own order and not the order of adding. A blank reference shows
    // as nothing before the bar.
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok; ok = ll_read(list, 'N', 0, nullptr, &e))
        out.push_back(std::string(rtrim(field_text(e.reference))) + "|" + std::string(rtrim(field_text(e.text))));
    return out;
}

TEST_F(LegalPaperScreens, ACommentIsListedOncePerReferenceAndCutToWidth) {
    comment("EXIPI", {"Exempt from IPI", "under article twelve"});
    comment("LONG", {"A supercalifragilistic word"});
    // The list is keyed on the first 30 bytes of an entry.
    ListGuard comments(sizeof(lp_comment_entry), 30);
    int count = 0;
    EXPECT_EQ(lp_note_comment_add(-1, "EXIPI", &comments.list, &count, 241, "SP"), -1);
    // The same comment for the same reference is still a success, but it adds no entry and leaves
    // the count alone.
    EXPECT_EQ(lp_note_comment_add(-1, "EXIPI", &comments.list, &count, 241, "SP"), -1);
    // Another reference gives entries of its own. At width 20 the text is cut after "Exempt from
    // IPI", because " under" would make it 21 characters; the rest, "under article twelve", is
    // exactly 20.
    EXPECT_EQ(lp_note_comment_add(-1, "EXIPI", &comments.list, &count, 20, "RJ"), -1);
    // At width 10 the word of 20 letters cannot be broken. It becomes one entry of ten stars, and
    // the text goes on with "word" behind it.
    EXPECT_EQ(lp_note_comment_add(-1, "LONG", &comments.list, &count, 10, ""), -1);
    // A code without a comment record gives 0 and adds nothing.
    EXPECT_EQ(lp_note_comment_add(-1, "NONE", &comments.list, &count, 241, "SP"), 0);
    // RJ is listed before SP although it was added later, so the list's key sets the order. The
    // count of 6 is one entry for SP, two for RJ and three for LONG.
    EXPECT_EQ(comment_texts(&comments.list),
              (std::vector<std::string>{"RJ|Exempt from IPI", "RJ|under article twelve",
                                        "SP|Exempt from IPI under article twelve", "|A", "|**********", "|word"}));
    EXPECT_EQ(count, 6);
}

// Calls with the same code add their counts into one entry, here 3 + 4 = 7, and its number stays
// "001". A code without a narrative record gives 0 and creates no entry, so the list still holds
// one.
TEST_F(LegalPaperScreens, PackagesOfOneCodeAddIntoOneEntry) {
    package_code("BOX", "Cardboard box");
    ListGuard packages(sizeof(lp_package_entry), 10);
    int count = 0;
    EXPECT_EQ(lp_note_packages("BOX", &packages.list, &count, 3), -1);
    EXPECT_EQ(lp_note_packages("BOX", &packages.list, &count, 4), -1);
    EXPECT_EQ(lp_note_packages("CRATE", &packages.list, &count, 1), 0);
    ASSERT_EQ(packages.list.count, 1);
    lp_package_entry e{};
    ASSERT_TRUE(ll_read(&packages.list, 'F', 0, nullptr, &e));
    EXPECT_EQ(e.count, 7);
    EXPECT_STREQ(e.number, "001");
    EXPECT_STREQ(e.description, "Cardboard box");
    std::string line;
    // The line builder is given a package list here, and puts out the description without the
    // count.
    lp_comment_line(line, &packages.list);
    EXPECT_EQ(line, "Cardboard box");
}

TEST_F(LegalPaperScreens, CommentLinesOverflowIntoTheSecondLineThenStop) {
    ListGuard comments(sizeof(lp_comment_entry), 30);
    // Sixty characters make the widths easy to work out. A text with its number takes 62, so three
    // with two blanks between them take 188, and a fourth would need 188 + 1 + 60 = 249, more than
    // 241. In the second line three bare texts take 182, and one more would need 243.
    const std::string word(60, 'w');
    for (int i = 1; i <= 9; ++i) {
        lp_comment_entry e{};
        std::snprintf(e.key, sizeof e.key, "C%05d", i);
        // Stored with leading zeros, but shown without them: "001" appears in the line as 1.
        std::snprintf(e.number, sizeof e.number, "%03d", i);
        std::snprintf(e.text, sizeof e.text, "%s", word.c_str());
        ll_write(&comments.list, &e);
    }
    std::string line1, line2;
    lp_comment_lines(line1, line2, &comments.list);
    EXPECT_LE(line1.size(), 241u);
    EXPECT_LE(line2.size(), 241u);
    // Three texts with their numbers fill line 1; the fourth goes on into
    // line 2, which takes two more and then no more.
    EXPECT_EQ(line1, word + " 1 " + word + " 2 " + word + " 3");
    EXPECT_EQ(line2, word + " " + word + " " + word);
}

// ---------------------------------------------------------------- transit codes

TEST_F(LegalPaperScreens, TransitDigitFollowsTheDestinationState) {
    // The digit depends on the state and on the way the goods go: 5, 6 and 7 go out to the local
    // state, another state and abroad, and 1, 2 and 3 are the same places coming in. An incoming
    // digit is thus 4 less than its outgoing partner.
    const struct {
        const char* state;
        int incoming;
        char digit;
    } defaults[] = {{"SP", 0, '5'}, {"SP", 1, '1'}, {"EX", 0, '7'}, {"EX", 1, '3'}, {"RJ", 0, '6'}, {"RJ", 1, '2'}};
    for (const auto& c : defaults) {
        opheadl_row head{};
        field_set(head.del_state, c.state);
        EXPECT_EQ(lp_transit_default(&head, c.incoming), c.digit) << c.state << c.incoming;
    }
    // Either a direction of 0 or an incoming flag of -1 asks for an incoming digit. With direction
    // -1 the local state takes 5 and refuses 1, and with direction 0 it takes 1; for EX the digit
    // 3 passes with direction -1 because the incoming flag is set. The import state takes 3 coming
    // in, but 6 going out, like any other state. The last column is a word expected in the message
    // of a refusal.
    const struct {
        char digit;
        const char* state;
        int direction, incoming, valid;
        const char* shown;
    } checks[] = {
        {'5', "SP", -1, 0, -1, ""},     {'1', "SP", -1, 0, 0, "local"},  {'1', "SP", 0, 0, -1, ""},
        {'3', "IM", 0, 0, -1, ""},      {'6', "IM", -1, 0, -1, ""},      {'7', "EX", -1, 0, -1, ""},
        {'3', "EX", -1, -1, -1, ""},    {'6', "EX", -1, -1, 0, "export"}, {'2', "RJ", 0, 0, -1, ""},
        {'6', "RJ", -1, 0, -1, ""},     {'2', "RJ", -1, 0, 0, "OTHER"},
    };
    for (const auto& c : checks) {
        // Starts at 1, which no case expects, so a check that never ran cannot pass for an answer.
        // The scripted ENTER is there to answer the message of a refused digit.
        int valid = 1;
        const std::string shown =
            screen_scripted("ENTER\n", [&] { valid = lp_transit_check(c.digit, c.state, c.direction, c.incoming); });
        EXPECT_EQ(valid, c.valid) << c.digit << c.state;
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("invalid_transit_code"), std::string::npos) << shown;
        }
    }
}

// ---------------------------------------------------------------- details checks

struct Details {
    // Both rows start zeroed. Tests copy the whole struct before a call and compare the bytes
    // afterwards to see whether the rows were changed.
    ophead_row order{};
    opheadl_row head{};
};

// Details of an outgoing despatch to a local state that pass every check.
Details complete_details() {
    // The check looks up the state, the operation code and the carrier, so these records must be
    // in the files before the details can pass. Calling this function therefore writes to the
    // company's files as well as returning a value.
    state("SP");
    op_code("5", "01");
    plsupp_row carrier{};
    field_set(carrier.supplier, "CARR1");
    put_in(19, carrier);
    Details d;
    field_set(d.order.shipper1, "CARR1");
    field_set(d.order.vehicle_reference, "ABC1234");
    field_set(d.head.del_state, "SP");
    field_set(d.head.vehicle_state, "SP");
    d.head.transit_code[0] = '5';
    field_set(d.head.use_code, "01");
    field_set(d.head.surcharge, "1");
    field_set(d.head.doc_layout, "NF1");
    field_set(d.head.hour_of_ship, "9");
    field_set(d.head.min_of_ship, "30");
    return d;
}

TEST_F(LegalPaperScreens, DetailsCheckOfStrictAndIncomingKinds) {
    // Kinds 4 and 5 check the time of shipping, kind 8 lets a blank hour pass, and kind 16 ignores
    // the time but still checks surcharge and layout. The upper limits are inclusive: hour 24 and
    // minute 60 pass, while 25 and 61 are refused. A refusal puts the number of the offending
    // field in the field result, and a pass puts 0 there.
    const struct {
        const char* what;
        int kind;
        void (*change)(Details&);
        int valid, field;
        const char* shown;
    } cases[] = {
        {"complete", 5, [](Details&) {}, -1, 0, ""},
        {"blank hour, invoice", 4, [](Details& d) { field_set(d.head.hour_of_ship, ""); }, 0, LPD_HOUR_OF_SHIP,
         "hour_invalid"},
        {"blank hour, incoming", 8,
         [](Details& d) {
             // The digit has to change as well, since an incoming document for the local state
             // takes 1 and not 5.
             field_set(d.head.hour_of_ship, "");
             d.head.transit_code[0] = '1';
         },
         -1, 0, ""},
        {"hour 24", 5, [](Details& d) { field_set(d.head.hour_of_ship, "24"); }, -1, 0, ""},
        {"hour 25", 5, [](Details& d) { field_set(d.head.hour_of_ship, "25"); }, 0, LPD_HOUR_OF_SHIP, "hour_invalid"},
        {"minute 60", 5, [](Details& d) { field_set(d.head.min_of_ship, "60"); }, -1, 0, ""},
        {"minute 61", 4, [](Details& d) { field_set(d.head.min_of_ship, "61"); }, 0, LPD_MIN_OF_SHIP, "min_invalid"},
        {"order kind ignores time", 16, [](Details& d) { field_set(d.head.hour_of_ship, "99"); }, -1, 0, ""},
        {"surcharge 3", 16, [](Details& d) { field_set(d.head.surcharge, "3"); }, 0, LPD_SURCHARGE,
         "surcharge_invalid"},
        {"local outgoing 1", 5, [](Details& d) { d.head.transit_code[0] = '1'; }, 0, LPD_TRANSIT_CODE,
         "invalid_transit_code"},
        {"no such operation", 5, [](Details& d) { field_set(d.head.use_code, "99"); }, 0, LPD_USE_CODE,
         "invalid_op_code"},
        {"no licence", 4, [](Details& d) { field_set(d.order.vehicle_reference, ""); }, 0, LPD_LICENCE,
         "blank_vehicle_ref"},
        {"no layout", 16, [](Details& d) { field_set(d.head.doc_layout, ""); }, 0, LPD_DOC_LAYOUT,
         "blank_doc_layout"},
        {"unknown carrier", 5, [](Details& d) { field_set(d.order.shipper1, "NOBODY"); }, 0, LPD_FREIGHT_COMP,
         "invalid_freight_co"},
        {"vehicle state unknown", 5, [](Details& d) { field_set(d.head.vehicle_state, "ZZ"); }, 0, LPD_VEHICLE_STATE,
         "invalid_state_code"},
    };
    // The incoming case needs operation 1 with use 01 on file to pass. With that pair present, the
    // outgoing case with digit 1 is refused for its digit and not for an unknown operation.
    op_code("1", "01");
    for (const auto& c : cases) {
        Details d = complete_details();
        c.change(d);
        // Taken after the change of the case, so the byte comparison below shows whether the check
        // itself wrote to the head row.
        const Details before = d;
        int field = -5, valid = 1;
        const std::string shown = screen_scripted("ENTER\nENTER\n", [&] {
            valid = lp_details_check(&d.order, &d.head, &field, -1, -1, "ENTRY", c.kind);
        });
        EXPECT_EQ(valid, c.valid) << c.what << shown;
        EXPECT_EQ(field, c.field) << c.what;
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << shown;
        }
        EXPECT_EQ(std::memcmp(&before.head, &d.head, sizeof d.head), 0) << c.what;
    }
}


TEST_F(LegalPaperScreens, SecondDocumentDetailsAreCheckedInTheirOwnPlaces) {
    // A third party is looked up among the customers, so TP1 needs a customer record; "NOONE" has
    // none and is refused.
    slcust_row customer{};
    field_set(customer.customer, "TP1");
    put_in(18, customer);
    comment("C2", {"Second"});
    // Starts from details that pass as a first set and then fills the fields of the second set. A
    // case changes one field at a time, so a refusal can be put down to that field.
    const auto second_set = [] {
        Details d = complete_details();
        opheadl_row& h = d.head;
        field_set(h.third_party, "TP1");
        field_set(h.del_state2, "SP");
        h.transit_code2[0] = '5';
        field_set(h.use_code2, "01");
        field_set(h.surcharge2, "2");
        field_set(h.doc_layout2, "NF2");
        field_set(h.hour_of_ship2, "10");
        field_set(h.min_of_ship2, "0");
        field_set(h.vehicle_state2, "SP");
        field_set(h.freight_comp2, "CARR1");
        field_set(h.licence2, "XYZ9");
        // The first set is wrong everywhere: only the second one counts.
        field_set(h.surcharge, "9");
        field_set(h.hour_of_ship, "77");
        return d;
    };
    // Mode ENTRY2 makes the check read the second set. A missing licence is reported under the
    // same field number as in the first set, though it is read from licence2, while state and
    // comment have numbers of their own.
    const struct {
        const char* what;
        void (*change)(Details&);
        int valid, field;
        const char* shown;
    } cases[] = {
        {"complete", [](Details&) {}, -1, 0, ""},
        {"no third party", [](Details& d) { field_set(d.head.third_party, "NOONE"); }, 0, LPD_THIRD_PARTY,
         "invalid_third_party"},
        {"unknown comment", [](Details& d) { field_set(d.head.comment2, "ZZ"); }, 0, LPD_COMMENT2, "invalid_comment"},
        {"known comment", [](Details& d) { field_set(d.head.comment1, "C2"); }, -1, 0, ""},
        {"unknown state", [](Details& d) { field_set(d.head.del_state2, "QQ"); }, 0, LPD_DEL_STATE2,
         "invalid_state_code"},
        {"no licence", [](Details& d) { field_set(d.head.licence2, ""); }, 0, LPD_LICENCE, "blank_vehicle_ref"},
    };
    for (const auto& c : cases) {
        Details d = second_set();
        c.change(d);
        const Details before = d;
        int field = -5, valid = 1;
        const std::string shown = screen_scripted("ENTER\n", [&] {
            valid = lp_details_check(&d.order, &d.head, &field, -1, -1, "ENTRY2", 5);
        });
        EXPECT_EQ(valid, c.valid) << c.what << shown;
        EXPECT_EQ(field, c.field) << c.what;
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << shown;
        }
        EXPECT_EQ(std::memcmp(&before.head, &d.head, sizeof d.head), 0) << c.what;
        EXPECT_EQ(std::memcmp(&before.order, &d.order, sizeof d.order), 0) << c.what;
    }
}

// ---------------------------------------------------------------- details screen

// Details with every byte of both rows set, so that a restore that misses
// one shows.
Details patterned_details() {
    Details d = complete_details();
    Details p;
    std::memset(&p.order, 0x5a, sizeof p.order);
    std::memset(&p.head, 0x5a, sizeof p.head);
    // The carrier and the vehicle reference get real text back, and the rest of the order row
    // keeps the fill pattern, so a stray write elsewhere in that row is caught by the comparison.
    std::memcpy(p.order.shipper1, d.order.shipper1, sizeof d.order.shipper1);
    std::memcpy(p.order.vehicle_reference, d.order.vehicle_reference, sizeof d.order.vehicle_reference);
    // Text fields of the form read up to their NUL: give each one.
    p.head = d.head;
    // The numbers get values other than zero, so that a restore which merely clears them would
    // also be noticed.
    p.head.save_mark = 0x5a5a5a5a;
    p.head.freight_val = 1.25;
    return p;
}

std::string repeat(const char* line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

TEST_F(LegalPaperScreens, CancellingTheDetailsLeavesBothRowsAsTheyCame) {
    // The first script spoils the transit digit and the carrier, and 1 + 15 more tabs take it to
    // field 17, where it types a freight value before F1 leaves. The second goes to the ninth
    // field, the hour, blanks it and presses F9; the refusal is answered with ENTER and then F1
    // leaves. Every script must end in a result of 0 with both rows byte for byte as they were.
    const struct {
        const char* mode;
        int kind;
        std::string keys;
    } cases[] = {
        {"ENTRY", 5, "=9\nTAB\n=NOBODY\n" + repeat("TAB\n", 15) + "=99.5\nF1\n"},
        {"ENTRY", 4, "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=\nF9\nENTER\nF1\n"},  // refused, then left
        {"ENTRY2", 5, "=C1\nTAB\n=RJ\nF1\n"},
        {"SHOW", 16, "F1\n"},
    };
    for (const auto& c : cases) {
        Details d = patterned_details();
        const Details before = d;
        int result = 1;
        const std::string shown = screen_scripted(c.keys, [&] {
            result = lp_details_entry(c.mode, &d.order, &d.head, 2, -1, nullptr, nullptr, c.kind);
        });
        EXPECT_EQ(result, 0) << c.mode << shown;
        EXPECT_EQ(std::memcmp(&before.order, &d.order, sizeof d.order), 0) << c.mode;
        EXPECT_EQ(std::memcmp(&before.head, &d.head, sizeof d.head), 0) << c.mode;
        EXPECT_NE(shown.find("FORM legal_paper_dets"), std::string::npos) << shown;
        if (c.kind == 4) {
            EXPECT_NE(shown.find("hour_invalid"), std::string::npos) << shown;
        }
    }
}

// Every form of the details shows the longest texts the company's files
// hold (a nature of operation and a carrier's name filling their columns)
// on a terminal of 80 by 24.
TEST_F(LegalPaperScreens, EveryFormShowsTheLongestTextsAt80By24) {
    Details d = complete_details();
    // One less than the column's size leaves room for the NUL, so this is the longest text the
    // column can hold.
    const std::string nature(sizeof(ceopcod_row{}.nature_of_op) - 1, 'N');
    op_code("5", "01", nature.c_str());
    plsupp_row carrier{};
    field_set(carrier.supplier, "CARR1");
    field_set(carrier.name, std::string(sizeof carrier.name - 1, 'C'));
    put_in(19, carrier);
    for (const char* mode : {"ENTRY", "ENTRY2", "SHOW"})
        for (int kind : {16, 64, 4, 5, 8}) {
            // Each form gets a fresh copy, so what one run does to the rows cannot reach the next.
            Details copy = d;
            const std::string shown = screen_scripted("SIZE 80x24\nF1\nF1\n", [&] {
                lp_details_entry(mode, &copy.order, &copy.head, 2, -1, nullptr, nullptr, kind);
            });
            EXPECT_EQ(shown.find("TOO SMALL"), std::string::npos) << mode << " " << kind << "\n" << shown;
            if (std::string(mode) == "ENTRY") {
                EXPECT_NE(shown.find("nature_of_op = \"" + nature + "\""), std::string::npos) << shown;
            }
        }
}

TEST_F(LegalPaperScreens, AcceptedDetailsKeepWhatWasTyped) {
    Details d = complete_details();
    int result = 0;
    // Transit digit, carrier ... freight value is the seventeenth field.
    std::string shown = screen_scripted(repeat("TAB\n", 16) + "=12.5\nF9\n", [&] {
        result = lp_details_entry("ENTRY", &d.order, &d.head, 2, -1, nullptr, nullptr, 5);
    });
    EXPECT_EQ(result, 0) << shown;
    EXPECT_DOUBLE_EQ(d.head.freight_val, 12.5);
    // Thirteen tabs reach the fourteenth field, the label number. F7 also keeps what was typed,
    // but returns -1.
    shown = screen_scripted(repeat("TAB\n", 13) + "=LBL7\nF7\n", [&] {
        result = lp_details_entry("ENTRY", &d.order, &d.head, 2, -1, nullptr, nullptr, 5);
    });
    EXPECT_EQ(result, -1) << shown;
    EXPECT_EQ(field_text(d.head.label_no), "LBL7");
    // A blank transit digit takes the default of the destination state.
    d.head.transit_code[0] = ' ';
    shown = screen_scripted("F9\n", [&] {
        result = lp_details_entry("ENTRY", &d.order, &d.head, 2, -1, nullptr, nullptr, 5);
    });
    // SP is the local state and the goods go out, so the default is 5. The form then finds
    // operation 5 with use 01 and shows its nature, which proves that the default was filled in
    // before the look-up.
    EXPECT_EQ(d.head.transit_code[0], '5') << shown;
    EXPECT_NE(shown.find("nature_of_op = \"Sale\""), std::string::npos) << shown;
}

// ---------------------------------------------------------------- despatch lists

void order_line(const char* order, int number, char type, const char* package, double quantity, int pack_size,
                const char* icms_comment, char object) {
    opdet_row line{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    field_set(line.line_key, key);
    line.line_type[0] = type;
    field_set(line.warehouse, "W1");
    field_set(line.product, "PROD");
    field_set(line.package_code, package);
    line.sell_despatched_qty = quantity;
    put_in(45, line);
    if (pack_size < 0) return;  // a line without legal papers
    opdetl_row legal{};
    std::snprintf(legal.line_key, sizeof legal.line_key, "%-10.10s%4d", order, number);
    legal.pack_size = pack_size;
    field_set(legal.icms_exempt, icms_comment);
    legal.icms_object[0] = object;
    // Clears a record left under this key, so that the add below starts from an empty place.
    lp_record_erase(1, legal.line_key, LP_ORDER_LINE);
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &legal, LP_ORDER_LINE), -1);
}

TEST_F(LegalPaperScreens, DespatchListsGatherCommentsPackagesAndTheCustomerReference) {
    comment("EXICMS", {"ICMS exempt"});
    package_code("BOX", "Cardboard box");
    ophead_row order{};
    field_set(order.order_number, "DN1");
    field_set(order.customer, "CUST1");
    // The reference on the letters list comes from this field, whatever its name suggests: REF-77
    // is expected back as the letter's text.
    field_set(order.due_date, "REF-77");
    put_in(44, order);
    opheadl_row head{};
    field_set(head.order_no, "DN1");
    field_set(head.del_state, "SP");
    lp_record_erase(1, "DN1", LP_ORDER_HEAD);
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &head, LP_ORDER_HEAD), -1);
    // Packs are rounded up for each line: 25 in tens is 3, and 5 is 1, which with the third line
    // gives 3 + 1 + 1 = 5. The last three lines would add 5 packs each if they were counted. The
    // object digit picks the reference of the comment: 1 lists it under the delivery state and 2
    // under the customer.
    order_line("DN1", 1, 'P', "BOX", 25, 10, "EXICMS", '1');  // 3 packs
    order_line("DN1", 2, 'P', "BOX", 5, 10, "EXICMS", '1');   // 1 pack, same comment and state
    order_line("DN1", 3, 'P', "BOX", 5, 10, "EXICMS", '2');   // 1 pack, the customer's comment
    order_line("DN1", 4, 'C', "BOX", 50, 10, "EXICMS", '3');  // a comment line
    order_line("DN1", 5, 'S', "BOX", 50, 10, "", ' ');        // a service packs nothing
    order_line("DN1", 6, 'P', "BOX", 50, -1, "", ' ');        // no legal papers
    // With NO the same comment is listed once for the customer and once for the state. With YES
    // the references are left blank, so the lines fall together into one entry.
    for (const char* objcomms : {"NO", "YES"}) {
        set_key("LPOBJCOMMS", objcomms);
        // The lists are handed over zeroed, without a call of ll_create here, and are destroyed at
        // the end of each round, so the second setting starts from empty ones.
        ll_list comments{}, packages{}, letters{};
        ASSERT_EQ(lp_note_comments("DN1", -1, &comments, &packages, &letters, 241), -1);
        if (std::strcmp(objcomms, "NO") == 0) {
            EXPECT_EQ(comment_texts(&comments), (std::vector<std::string>{"CUST1|ICMS exempt", "SP|ICMS exempt"}));
        } else {
            EXPECT_EQ(comment_texts(&comments), (std::vector<std::string>{"|ICMS exempt"}));
        }
        lp_package_entry p{};
        ASSERT_EQ(packages.count, 1);
        ll_read(&packages, 'F', 0, nullptr, &p);
        EXPECT_EQ(p.count, 5);
        lp_letter_entry l{};
        ASSERT_EQ(letters.count, 1);
        ll_read(&letters, 'F', 0, nullptr, &l);
        EXPECT_STREQ(l.text, "REF-77");
        ll_destroy(&comments);
        ll_destroy(&packages);
        ll_destroy(&letters);
    }
    set_key("LPOBJCOMMS", nullptr);
    ll_list comments{}, packages{}, letters{};
    // An order that does not exist gives 0 and leaves all three lists without entries.
    EXPECT_EQ(lp_note_comments("NOSUCH", -1, &comments, &packages, &letters, 241), 0);
    EXPECT_EQ(comments.count + packages.count + letters.count, 0);
    ll_destroy(&comments);
    ll_destroy(&packages);
    ll_destroy(&letters);
}

// ---------------------------------------------------------------- comment keys

TEST_F(LegalPaperScreens, CommentKeysTurnTitlesIntoDigitsAndRefuseUnknownOnes) {
    comment("C9", {"Nine"});
    // F4 brings in the new values passed as the later arguments, here comment C9, object 3 and
    // type 4, and F9 accepts them. Object fields are typed as titles and turned into digits on
    // acceptance, so a title that matches none, such as "Nowhere", is refused. Leaving with F1
    // keeps the caller's old values, also after a refusal.
    const struct {
        const char* what;
        std::string keys;
        int result;
        const char* ipi_comment;
        const char* ipi_object;
        const char* icms_type;
        const char* shown;
    } cases[] = {
        {"left", "=C9\nF1\n", 0, "OLD", "1", "2", ""},
        {"new values", "F4\nENTER\nF9\n", -1, "C9", "3", "4", "comments_updated"},
        {"unknown comment", "=ZZ\nF9\nENTER\nF1\n", 0, "OLD", "1", "2", "invalid_ipitaxcomm"},
        {"unknown object", "TAB\nTAB\n=Nowhere\nF9\nENTER\nF1\n", 0, "OLD", "1", "2", "invalid_ipi_obj"},
    };
    // The old comment must exist too, so that the last case gets past the comment and is refused
    // for its object.
    comment("OLD", {"Old"});
    for (const auto& c : cases) {
        // Each buffer has room for its text and a NUL: one character for objects and types, six
        // for comment codes.
        char ipi_obj[2] = "1", ipi_type[2] = "1", icms_obj[2] = "1", icms_type[2] = "2";
        char ipi_comm[7] = "OLD", icms_comm[7] = "";
        int result = 1;
        const std::string shown = screen_scripted(c.keys, [&] {
            result = lp_comment_keys_entry("ENTRY", ipi_obj, ipi_type, icms_obj, icms_type, ipi_comm, icms_comm, "C9",
                                           "", "4", "1", "2", "3", -1);
        });
        EXPECT_EQ(result, c.result) << c.what << shown;
        EXPECT_STREQ(ipi_comm, c.ipi_comment) << c.what;
        EXPECT_STREQ(ipi_obj, c.ipi_object) << c.what;
        EXPECT_STREQ(icms_type, c.icms_type) << c.what;
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << c.what << shown;
        }
    }
}

// ---------------------------------------------------------------- look-ups

TEST_F(LegalPaperScreens, TransitDigitsAndUseCodesArePickedFromTheOperationCodes) {
    // The first character is the transit digit and the rest the use code, so "502" is stored as
    // digit 5 with use 02.
    for (const char* c : {"101", "501", "502", "601"}) op_code(std::string(1, c[0]).c_str(), c + 1);
    const struct {
        const char* keys;
        int result;
        const char* digit;
    } transit[] = {{"F9\n", -1, "1"}, {"DOWN\nF9\n", -1, "5"}, {"F1\n", 0, "x"}};
    for (const auto& c : transit) {
        // The "x" shows that leaving the list with F1 does not touch the caller's digit.
        char digit[2] = "x";
        int result = 1;
        const std::string shown = screen_scripted(c.keys, [&] { result = lp_transit_browse(-1, digit); });
        EXPECT_EQ(result, c.result) << c.keys << shown;
        EXPECT_STREQ(digit, c.digit) << c.keys << shown;
    }
    // The pick list opens at the start value, which may be a digit alone or a digit with a use
    // code: "5" opens at 501, and DOWN moves to 502, while "502" opens there at once. Only the use
    // code is handed back, without its digit.
    const struct {
        const char* from;
        const char* keys;
        const char* use;
    } uses[] = {{"5", "F9\n", "01"}, {"5", "DOWN\nF9\n", "02"}, {"502", "F9\n", "02"}, {"6", "F9\n", "01"}};
    for (const auto& c : uses) {
        char use[3] = "";
        int result = 0;
        const std::string shown = screen_scripted(c.keys, [&] { result = lp_use_code_pick(-1, c.from, use); });
        EXPECT_EQ(result, -1) << c.from << c.keys << shown;
        EXPECT_STREQ(use, c.use) << c.from << c.keys << shown;
    }
}

}  // namespace
