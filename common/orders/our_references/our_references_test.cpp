// The our-reference series on a temporary company: the keys of the
// purchase ledger taken when the purchase order keys are missing, numbers
// carried by purchase ledger items, transactions and purchase invoices
// passed over and stored on the way, a mask too long, and a series whose
// every number is in use.
#include <gtest/gtest.h>

#include <string>

#include "common/orders/our_references/our_references.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_ledger_items.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

class OurReferences : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"pl/plitem.m", "pl/plinv.m", "po/poinvh.m"}) clear_table(t);
        set_key("PLFILESDD", "pl/");
        set_key("POFILESDD", "po/");
        for (const char* k : {"POLASTOURI", "POOURIFORM", "POLASTOURC", "POOURCFORM", "PLLASTOURI", "PLOURIFORM",
                              "PLLASTOURC", "PLOURCFORM"})
            set_key(k, nullptr);
    }
};

void item_with(const char* invoice, const char* reference) {
    plitem_row row{};
    field_set(row.supplier_no, "S001");
    field_set(row.invoice_no, invoice);
    field_set(row.our_reference, reference);
    put_row("pl/plitem.m", row);
}

// Takes the next reference of kind in a child process (whose pop-ups are
// answered by the script); the result, the reference and the screen.
struct taken {
    int result = 99;
    std::string reference;
    std::string transcript;
};

taken take(char kind) {
    const std::string out_file = (temp_company()->root() / "ourref.out").string();
    const auto r = in_process(
        [&] {
            const int h = dbi_open("sysdir.m", 1, 0, 1);
            char out[OURREF_LENGTH + 1] = "x";
            const int result = ourref_next(h, h, out, kind);
            std::ofstream(out_file) << result << "\n" << out << "\n";
            dbi_close(h, 0);
        },
        "ENTER\nENTER\nENTER\n");
    taken t;
    t.transcript = r.transcript;
    std::ifstream in(out_file);
    in >> t.result;
    in.ignore();
    std::getline(in, t.reference);
    return t;
}

TEST_F(OurReferences, PurchaseLedgerKeysServeWhenTheOrderCompanyHasNone) {
    set_key("PLLASTOURC", "DN000041");
    set_key("PLOURCFORM", "DN######");
    const taken t = take('C');
    EXPECT_EQ(t.result, -1) << t.transcript;
    EXPECT_EQ(t.reference, "DN000042");
    EXPECT_EQ(key_value("PLLASTOURC"), "DN000042");

    // With the order company's own series, that one is taken.
    set_key("POLASTOURI", "IN0099");
    set_key("POOURIFORM", "IN####");
    const taken i = take('I');
    EXPECT_EQ(i.result, -1) << i.transcript;
    EXPECT_EQ(i.reference, "IN0100");
    EXPECT_EQ(key_value("POLASTOURI"), "IN0100");
    EXPECT_EQ(key_value("PLLASTOURC"), "DN000042");
}

TEST_F(OurReferences, NumbersInUseArePassedOverAndEachIsStored) {
    set_key("POLASTOURC", "DN000041");
    set_key("POOURCFORM", "DN######");
    item_with("INV1", "DN000042");
    plinv_row doc{};
    field_set(doc.document_key, "PI0001S001    REF1      /001");
    field_set(doc.our_reference, "DN000043");
    put_row("pl/plinv.m", doc);
    poinvh_row invoice{};
    std::memcpy(invoice.supplier_no, "S001    ", 8);
    field_set(invoice.invoice_no, "INV9");
    field_set(invoice.our_reference, "DN000044");
    put_row("po/poinvh.m", invoice);

    const taken t = take('C');
    EXPECT_EQ(t.result, -1) << t.transcript;
    EXPECT_EQ(t.reference, "DN000045");
    EXPECT_EQ(key_value("POLASTOURC"), "DN000045");
}

TEST_F(OurReferences, AMaskOfElevenCharactersIsRefusedAndNothingStored) {
    set_key("POLASTOURC", "DN000041");
    set_key("POOURCFORM", "DN#########");
    const taken t = take('C');
    EXPECT_EQ(t.result, 1);
    EXPECT_NE(t.transcript.find("POPUP format_too_long"), std::string::npos) << t.transcript;
    EXPECT_EQ(t.reference, "DN000041");
    EXPECT_EQ(key_value("POLASTOURC"), "DN000041");
}

TEST_F(OurReferences, ASeriesWithEveryNumberInUseEndsAfterOneCycle) {
    set_key("POLASTOURC", "DN5");
    set_key("POOURCFORM", "DN#");
    for (int n = 0; n < 10; ++n) {
        const std::string ref = "DN" + std::to_string(n);
        item_with(("I" + std::to_string(n)).c_str(), ref.c_str());
    }
    const taken t = take('C');
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reference, "");
    EXPECT_NE(t.transcript.find("POPUP numbers_exhausted"), std::string::npos) << t.transcript;
    // The cycle came round: the series stands where it stood.
    EXPECT_EQ(key_value("POLASTOURC"), "DN5");
}

TEST_F(OurReferences, NoSeriesGivesABlankReferenceWithoutAMessage) {
    const taken t = take('I');
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reference, "");
    EXPECT_EQ(t.transcript.find("POPUP"), std::string::npos) << t.transcript;
}

}  // namespace
