/*
 * Writes stock, dated-successor and assembly rows into a temporary company, runs the two searches
 * against them with scripted keys, and checks the returned key, the changed codes and the screen
 * transcript. The helpers search() and successors() open the tables inside the scripted run and
 * pass the outcome back through a small text file under the company's root. The fixture empties
 * the stock and dated tables before a test, so a test puts its records first and runs the search
 * afterwards. Expected codes are written without trailing blanks, because both helpers trim them.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/alternatives/alternatives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/extensions_stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* STOCK = "st/stock.m";
constexpr const char* DATED = "st/stocksu.m";
constexpr const char* ASSEMBLY = "bm/bmassd.m";
// The tests need today to fall after PAST and before FUTURE; the date 01/01/21 used further down
// must have passed as well.
constexpr const char* PAST = "01/01/20";
constexpr const char* FUTURE = "01/01/60";

// Two characters of warehouse and the product padded to 20 make the 22-character stock key, and
// the terminator fills the 23 bytes: "A" becomes "W1A" and 19 blanks.
std::string key_of(const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    return key;
}

// A stock record of warehouse W1 with its alternatives and successor.
void put_stock(const char* product, std::initializer_list<const char*> alternatives, const char* successor = "",
               const char* date = "") {
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, "W1", product);
    field_set(row.description, std::string("Product ") + product);
    int k = 0;
    // Alternatives are numbered from 1, hence the increment before the call.
    for (const char* a : alternatives) stock_alt_set(row, ++k, key_of(a));
    if (successor[0]) stock_super_set(row, key_of(successor));
    field_set(row.super_date, date);
    put_row(STOCK, row);
}

// A dated successor lives in its own table, so a product can have one while its stock record names
// none.
void put_dated(const char* product, const char* successor, const char* from, const char* to) {
    stocksu_row row{};
    std::snprintf(row.base_key, sizeof row.base_key, "%s", key_of(product).c_str());
    std::snprintf(row.stsup2, sizeof row.stsup2, "%s", key_of(successor).c_str());
    field_set(row.stsup2dt, from);
    field_set(row.stesup2dt, to);
    put_row(DATED, row);
}

// Clearing the projects matters as much as clearing the tables: a test that switches DA0650 on
// would otherwise change the successor tests after it. The assembly table is not emptied here; the
// test that uses it does so itself.
class Alternatives : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(STOCK);
        clear_table(DATED);
        set_projects({});
    }
};

struct search_result {
    // Stays 0 when the run left no result, a value the tests do not expect from a search.
    int key = 0;
    std::string stock;
    std::string assembly;
    child_result run;
};

search_result search(const char* product, const std::string& script, const char* assembly = "",
                     const char* application = "order_entry") {
    search_result s;
    const std::string out = (company->root() / "alt-out").string();
    // A leftover from an earlier search would be read as this one's result if the run ended before
    // writing its own.
    std::remove(out.c_str());
    s.run = in_process(
        [&] {
            const int stock = dbi_open(STOCK, 0, 0, 0);
            // Without an assembly the handle is -1, which the search takes as no assembly.
            const int bom = assembly[0] ? dbi_open(ASSEMBLY, 0, 0, 0) : -1;
            char key[23];
            std::snprintf(key, sizeof key, "%s", key_of(product).c_str());
            char code[ALT_ASSEMBLY_KEY + 1] = {};
            std::snprintf(code, sizeof code, "%s", assembly);
            const int k = alt_stock_search("op", application, key, code, stock, bom);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d\n%s\n%s\n", k, std::string(rtrim(key)).c_str(), std::string(rtrim(code)).c_str());
            std::fclose(f);
        },
        script);
    // Zeroed, so a line the run did not write reads as empty text and as key 0.
    char line[3][64] = {};
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        for (auto& l : line) {
            if (!std::fgets(l, sizeof l, f)) break;
            l[std::strcspn(l, "\n")] = '\0';
        }
        std::fclose(f);
    }
    s.key = std::atoi(line[0]);
    s.stock = line[1];
    s.assembly = line[2];
    return s;
}

// ---------------------------------------------------------------- alternatives

TEST_F(Alternatives, EachAlternativeIsListedOnceAndTheSearchedOneNever) {
    // The records point at each other on purpose. From A come B and C, B's own list adds D, and
    // C's adds E; the repeats of B and C and the way back to A must drop out, leaving B, C, D, E.
    // DOWN then F9 therefore takes C.
    put_stock("A", {"B", "C"});
    put_stock("B", {"A", "C", "D"});
    put_stock("C", {"B", "E", "A"});
    put_stock("D", {});
    const search_result s = search("A", "DOWN\nF9\n");
    EXPECT_EQ(s.run.status, 0) << s.run.transcript;
    EXPECT_EQ(s.key, 9);
    EXPECT_EQ(s.stock, "W1C");
    const std::string& t = s.run.transcript;
    for (const char* shown : {"alt_stock[1] = \"W1B\"", "alt_stock[2] = \"W1C\"", "alt_stock[3] = \"W1D\"",
                              "alt_stock[4] = \"W1E\"", "alt_stock_desc[3] = \"Product D\""})
        EXPECT_NE(t.find(shown), std::string::npos) << shown << "\n" << t;
    EXPECT_EQ(t.find("alt_stock[5] = \"W1"), std::string::npos) << t;
    EXPECT_EQ(t.find("] = \"W1A\""), std::string::npos) << t;
}

TEST_F(Alternatives, NineAtMostOverTwoLevels) {
    // The five direct alternatives take slots 1 to 5 although B2 to B5 have no stock record, and
    // B1's own list fills the remaining four with C1 to C4, so C5 must not appear.
    put_stock("A", {"B1", "B2", "B3", "B4", "B5"});
    put_stock("B1", {"C1", "C2", "C3", "C4", "C5", "C6"});
    const search_result s = search("A", "F1\n");
    EXPECT_EQ(s.key, 1);
    EXPECT_EQ(s.stock, "W1A");
    const std::string& t = s.run.transcript;
    EXPECT_NE(t.find("alt_stock[9] = \"W1C4\""), std::string::npos) << t;
    EXPECT_EQ(t.find("W1C5"), std::string::npos) << t;
}

TEST_F(Alternatives, NoAlternatives) {
    put_stock("A", {});
    // The ENTER answers the message, as there is no list to pick from.
    const search_result s = search("A", "ENTER\n");
    EXPECT_EQ(s.key, 1);
    EXPECT_NE(s.run.transcript.find("POPUP no_alternatives"), std::string::npos) << s.run.transcript;
}

TEST_F(Alternatives, TheAssemblyGroupOffersItsOtherComponents) {
    put_stock("A", {"B"});
    put_stock("B", {});
    clear_table(ASSEMBLY);
    const int h = dbi_open(ASSEMBLY, 1, 0, 1);
    auto line = [h](const char* group, char kind, const char* seq, const char* component, const char* text) {
        std::vector<char> row(268, '\0');
        char key[40];
        // 22 characters of assembly code, 3 of group, 1 of kind and 7 of sequence give the 33 of
        // ALT_ASSEMBLY_KEY, which puts the group at 22 and the kind at 25.
        std::snprintf(key, sizeof key, "%-22.22s%-3.3s%c%-7.7s", key_of("KIT").c_str(), group, kind, seq);
        std::memcpy(row.data(), key, ALT_ASSEMBLY_KEY);
        std::snprintf(row.data() + 34, 23, "%s", key_of(component).c_str());
        std::snprintf(row.data() + 72, 41, "%s", text);
        EXPECT_GE(dbi_write(h, row.data(), 268, 0), 0);
    };
    // A's own row places it in group 001, so X and Y are offered with it, while Z in group 002 is
    // not.
    line("001", '0', "1", "A", "Own line");
    line("001", '1', "2", "X", "Swap X");
    line("001", '1', "3", "Y", "Swap Y");
    line("002", '0', "4", "Z", "Other group");
    dbi_close(h, 0);

    // B is the single stock-record alternative in slot 1, and assembly entries start at slot 10,
    // after the nine kept for stock records. One DOWN thus moves from B to X.
    const search_result s = search("A", "DOWN\nF2\n", key_of("KIT").c_str(), "assembly_enquiry");
    EXPECT_EQ(s.run.status, 0) << s.run.transcript;
    EXPECT_EQ(s.key, 2);
    EXPECT_EQ(s.stock, "W1X");
    // The blanks inside the key, after W1KIT, stay; trimming removes just those after the sequence
    // "2".
    EXPECT_EQ(s.assembly, std::string(rtrim(key_of("KIT") + "0011" + "2")));
    const std::string& t = s.run.transcript;
    EXPECT_NE(t.find("FORM full_alternatives"), std::string::npos) << t;
    EXPECT_NE(t.find("alt_stock[10] = \"W1X\""), std::string::npos) << t;
    EXPECT_NE(t.find("alt_stock_desc[11] = \"Swap Y\""), std::string::npos) << t;
    EXPECT_EQ(t.find("W1Z"), std::string::npos) << t;

    // A stock-record alternative blanks the assembly code.
    const search_result b = search("A", "F9\n", key_of("KIT").c_str(), "trial_kit_enquiry");
    EXPECT_EQ(b.key, 9);
    EXPECT_EQ(b.stock, "W1B");
    EXPECT_EQ(b.assembly, "");
}

// ---------------------------------------------------------------- successors

struct successor_result {
    int key = 0;
    std::string stock;
    child_result run;
};

successor_result successors(const char* product, const std::string& script) {
    successor_result s;
    const std::string out = (company->root() / "sup-out").string();
    std::remove(out.c_str());
    s.run = in_process(
        [&] {
            const int stock = dbi_open(STOCK, 1, 0, 1);
            char key[23];
            std::snprintf(key, sizeof key, "%s", key_of(product).c_str());
            const int k = supersession_find(key, stock);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d %s\n", k, std::string(rtrim(key)).c_str());
            std::fclose(f);
        },
        script);
    char text[64] = {};
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        // A result that cannot be parsed gives -99, which is none of the keys the search returns.
        if (std::fscanf(f, "%d %63s", &s.key, text) != 2) s.key = -99;
        std::fclose(f);
    }
    s.stock = text;
    return s;
}

// Counts the offers by their wording in the transcript, so it depends on the text of
// "find_sup_msg".
int offers(const std::string& transcript) {
    int n = 0;
    for (size_t at = transcript.find("is superseded by"); at != std::string::npos;
         at = transcript.find("is superseded by", at + 1))
        ++n;
    return n;
}

TEST_F(Alternatives, SuccessorsInForceAreOfferedOneAfterTheOther) {
    put_stock("A", {}, "B", PAST);
    put_stock("B", {}, "C", PAST);
    put_stock("C", {});
    // Refusing the second offer still returns 9 with B, because the first was accepted; refusing
    // the first returns 1 and leaves A.
    const struct {
        const char* script;
        int key;
        const char* stock;
        int offered;
    } cases[] = {
        {"F9\nF9\n", 9, "W1C", 2},
        {"F9\nF1\n", 9, "W1B", 2},
        {"F1\n", 1, "W1A", 1},
    };
    for (const auto& c : cases) {
        const successor_result s = successors("A", c.script);
        EXPECT_EQ(s.run.status, 0) << s.run.transcript;
        EXPECT_EQ(s.key, c.key) << c.script;
        EXPECT_EQ(s.stock, c.stock) << c.script;
        EXPECT_EQ(offers(s.run.transcript), c.offered) << s.run.transcript;
    }
}

TEST_F(Alternatives, ASuccessorDatedLaterIsNotOffered) {
    put_stock("A", {}, "B", PAST);
    put_stock("B", {}, "C", FUTURE);
    put_stock("C", {});
    const successor_result s = successors("A", "F9\n");
    EXPECT_EQ(s.key, 9);
    EXPECT_EQ(s.stock, "W1B");
    EXPECT_EQ(offers(s.run.transcript), 1) << s.run.transcript;
}

TEST_F(Alternatives, ASuccessorNotOnFileEndsTheSearch) {
    put_stock("A", {}, "B", PAST);
    put_stock("B", {}, "GONE", PAST);
    // F9 accepts B and ENTER closes the message about GONE. Started from B itself, nothing has
    // been accepted yet, so the result is 1 and the key stays.
    const successor_result s = successors("A", "F9\nENTER\n");
    EXPECT_EQ(s.key, 9);
    EXPECT_EQ(s.stock, "W1B");
    EXPECT_NE(s.run.transcript.find("POPUP missing_super (\"W1GONE\")"), std::string::npos) << s.run.transcript;
    const successor_result none = successors("B", "ENTER\n");
    EXPECT_EQ(none.key, 1);
    EXPECT_EQ(none.stock, "W1B");
}

TEST_F(Alternatives, AChainBackToAProductItPassedStops) {
    put_stock("A", {}, "B", PAST);
    put_stock("B", {}, "A", PAST);
    // The starting product counts as passed: B is offered once, and its successor A is not offered
    // again.
    const successor_result s = successors("A", "F9\n");
    EXPECT_EQ(s.run.status, 0) << s.run.transcript;
    EXPECT_EQ(s.key, 9);
    EXPECT_EQ(s.stock, "W1B");
    EXPECT_EQ(offers(s.run.transcript), 1) << s.run.transcript;
}

TEST_F(Alternatives, DatedSuccessorsCountWhileInForce) {
    set_projects({"DA0650"});
    put_stock("A", {});
    put_stock("B", {});
    put_stock("D", {});
    put_dated("A", "D", PAST, "01/01/21");  // ended
    // The script is empty because no offer is expected to wait for a key.
    successor_result s = successors("A", "");
    EXPECT_EQ(s.key, 1);
    EXPECT_EQ(offers(s.run.transcript), 0) << s.run.transcript;

    // A's stock record names no successor, so an offer of D can come just from the dated row.
    put_dated("A", "D", PAST, FUTURE);
    s = successors("A", "F9\n");
    EXPECT_EQ(s.key, 9);
    EXPECT_EQ(s.stock, "W1D");

    put_dated("A", "D", FUTURE, "");  // not in force yet
    s = successors("A", "");
    EXPECT_EQ(s.key, 1);
}

}  // namespace
