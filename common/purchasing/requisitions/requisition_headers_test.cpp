// Requisition headers on the temporary company: creation and its lock,
// the change test, approvers, the supplier and the delivery address.
#include "common/purchasing/requisitions/requisition_headers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_browses.h"
#include "tables/requisition_headers.h"
#include "tables/sales_ledger.h"

namespace {

using namespace common_test;

// The initialiser does the work: temp_company() is called while the program starts, and the
// pointer is not used again here.
TempCompanyEnvironment* const company = temp_company();

int open_headers() { return dbi_open("po/poreq.m", 1, 0, 1); }

// A new requisition is read back through a second handle, so the values checked are those on file
// and not those left in header. The same number is then tried again as another user and must be
// refused.
TEST(RequisitionHeaders, CreateStoresABlankPaddedNumberAtStatusZeroAndHoldsIt) {
    clear_table("po/poreq.m");
    const int h = open_headers();
    ASSERT_GE(h, 0) << dbi_errmsg();
    poreq_row header{};
    poreq_x ext{};
    ASSERT_EQ(poreq_create(h, "12", "CLERK", header, ext), 1);
    dbi_unlock(h, 0);
    dbi_close(h, 0);

    const int r = dbi_open("po/poreq.m", 0, 0, 0);
    poreq_row stored{};
    // Keys are blank padded to ten characters, so "12" is looked up with eight blanks behind it.
    char key[16] = "12        ";
    ASSERT_GE(dbi_read(r, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
    dbi_close(r, 0);
    EXPECT_EQ(std::string(stored.requisition_number, 11), std::string("12        ") + '\0');
    EXPECT_EQ(stored.current_status, '0');
    EXPECT_EQ(stored.create_date, today());
    EXPECT_DOUBLE_EQ(stored.currency_rate, 1.0);
    EXPECT_EQ(std::string(stored.requisitioner, 8), "CLERK   ");
    // A new requisition has passed no status beyond '0', so each later approver reads as eight
    // blanks, not as an empty string.
    for (char s : {'1', '2', '3', '4', '5'}) EXPECT_EQ(std::string(poreq_approver_of(stored, s)), "        ") << s;

    // The number is taken: a second creation writes nothing and says so.
    const child_result again = in_process(
        [] {
            const int h2 = open_headers();
            poreq_row row{};
            poreq_x x{};
            EXPECT_EQ(poreq_create(h2, "12", "OTHER", row, x), 0);
        },
        "ENTER\n");
    EXPECT_EQ(again.status, 0);
    // The 0 from poreq_create stands for three different failures; only the message on the screen
    // shows that it was the write that failed.
    EXPECT_NE(again.transcript.find("could not be written"), std::string::npos) << again.transcript;
}

// The base is the header as poreq_create read it back, so it equals the row on file. Each case
// starts from a fresh copy and changes one field, which leaves that field as the only cause of the
// answer.
TEST(RequisitionHeaders, OnlyWhatTheAmendDateFollowsCountsAsAChange) {
    clear_table("po/poreq.m");
    const int h = open_headers();
    poreq_row header{};
    poreq_x ext{};
    ASSERT_EQ(poreq_create(h, "20", "CLERK", header, ext), 1);
    dbi_unlock(h, 0);
    dbi_close(h, 0);
    // The settings are kept for the company open: the comparison runs on
    // the company opened afresh, as a program starts.
    EXPECT_EQ(in_process([&] {
    EXPECT_EQ(poreq_header_changed(header, ext), 0);
    poreq_row edited = header;
    field_set(edited.comment, "only the comment");
    EXPECT_EQ(poreq_header_changed(edited, ext), 0);
    edited = header;
    field_set(edited.description, "new description");
    EXPECT_EQ(poreq_header_changed(edited, ext), 1);
    edited = header;
    // The rates differ by 0.0000001, which is 0 at six decimals and so no change; 1.01 below
    // differs by 0.01 and counts.
    edited.currency_rate = 1.0000001;
    EXPECT_EQ(poreq_header_changed(edited, ext), 0) << "beyond six decimals";
    edited.currency_rate = 1.01;
    EXPECT_EQ(poreq_header_changed(edited, ext), 1);
    edited = header;
    field_set(edited.requisition_number, "21        ");
    EXPECT_EQ(poreq_header_changed(edited, ext), 1) << "a header not on file";
              }).status,
              0);
}

// The header is filled by hand; nothing is stored. The functions answer in static buffers, so each
// result is copied into a string before the next call.
TEST(RequisitionHeaders, ApproversActingUserAndStatusTexts) {
    poreq_row h{};
    std::memcpy(h.requisitioner, "RAISER  ", 8);
    field_set(h.buyer_id, "BUYER");
    field_set(h.commit_id, "POSTER");
    EXPECT_EQ(std::string(poreq_approver_of(h, '0')), "RAISER  ");
    EXPECT_EQ(std::string(poreq_approver_of(h, '1')), "BUYER   ");
    EXPECT_EQ(std::string(poreq_approver_of(h, '5')), "POSTER  ");
    EXPECT_EQ(std::string(poreq_approver_of(h, 'E')), "        ");
    EXPECT_EQ(std::string(poreq_acting_user("ANN")), "ANN     ");
    // Null and the empty string store nothing: both calls give back ANN from the call above, so
    // the order of these three lines matters.
    EXPECT_EQ(std::string(poreq_acting_user(nullptr)), "ANN     ");
    EXPECT_EQ(std::string(poreq_acting_user("")), "ANN     ");
    EXPECT_EQ(std::string(poreq_status_text('5')), "Authorised");
    EXPECT_EQ(std::string(poreq_status_char('3')), "3");
    EXPECT_EQ(std::string(poreq_user_name("   ")), std::string(20, ' '));
    EXPECT_EQ(std::string(poreq_user_name("NOBODY")), std::string(20, ' '));
}

void put_supplier(const char* code, const char* name, const char* currency) {
    plsupp_row s{};
    std::snprintf(s.supplier, sizeof s.supplier, "%-8.8s", code);
    field_set(s.alpha, "ALPHA");
    field_set(s.name, name);
    field_set(s.address1, "1 Mill Lane");
    field_set(s.currency, currency);
    char* raw = reinterpret_cast<char*>(&s);
    // The VAT type is written at its byte offset in the row, at most ten characters and a zero
    // byte; the supplier test expects VT1 again in the header's vat_type.
    std::snprintf(raw + 477, 11, "%s", "VT1");
    put_row("pl/plsupp.m", s);
}

// The supplier's currency XYZ has no rate, so the header must lose its EUR at 1.5 and end with a
// blank currency at 1.0. The name and VAT type are still copied, though the answer is 0.
TEST(RequisitionHeaders, SupplierWithoutARateLeavesTheLocalCurrency) {
    clear_table("pl/plsupp.m");
    put_supplier("SUPX", "Exotic Supplies", "XYZ");
    const child_result r = in_process(
        [] {
            poreq_row h{};
            poreq_x x{};
            field_set(h.supplier_code, "SUPX");
            field_set(h.currency_code, "EUR");
            h.currency_rate = 1.5;
            EXPECT_EQ(poreq_supplier_fill(h, 1, x), 0);
            EXPECT_EQ(std::string(h.currency_code), "   ");
            EXPECT_DOUBLE_EQ(h.currency_rate, 1.0);
            EXPECT_EQ(std::string(field_text(h.supplier_name)), "Exotic Supplies");
            EXPECT_EQ(std::string(field_text(h.vat_type)), "VT1");

            // NONE is not on file, since only SUPX was stored after the table was cleared. The
            // answer is 1 all the same, and the old name, USD and rate 2 must not survive.
            poreq_row gone{};
            field_set(gone.supplier_code, "NONE");
            field_set(gone.supplier_name, "Old name");
            field_set(gone.currency_code, "USD");
            gone.currency_rate = 2;
            EXPECT_EQ(poreq_supplier_fill(gone, 1, x), 1);
            EXPECT_EQ(trim(field_text(gone.supplier_name)), "");
            EXPECT_EQ(std::string(gone.currency_code), "   ");
            EXPECT_DOUBLE_EQ(gone.currency_rate, 1.0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// One code stands on both ledgers under different names, so the name copied shows which file was
// read. A blank source finds the customer first; 'G' finds nothing and stays 'G'.
TEST(RequisitionHeaders, DeliveryCodeOfCustomerAndSupplierFollowsTheSource) {
    clear_table("pl/plsupp.m");
    clear_table("sl/slcust.m");
    put_supplier("BOTH", "Both as supplier", "");
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "BOTH");
    field_set(c.name, "Both as customer");
    put_row("sl/slcust.m", c);
    set_projects({"DA0769"});
    see_projects();
    EXPECT_EQ(in_process([] {
                  const struct {
                      char given;
                      int found;
                      char source;
                      const char* name;
                  } cases[] = {{' ', 1, 'C', "Both as customer"},
                               {'C', 1, 'C', "Both as customer"},
                               {'S', 1, 'S', "Both as supplier"},
                               {'G', 0, 'G', ""}};
                  for (const auto& k : cases) {
                      char source = k.given;
                      EXPECT_EQ(poreq_delivery_address("BOTH", &source) != 0, k.found != 0) << k.given;
                      EXPECT_EQ(source, k.source) << k.given;
                      if (!k.found) continue;
                      poreq_row h{};
                      poreq_x x{};
                      field_set(x.del_addr_code, "BOTH");
                      x.del_addr_source[0] = source;
                      poreq_delivery_fill(h, x);
                      EXPECT_EQ(trim(field_text(x.del_addr_name)), k.name) << k.given;
                  }
                  // A blank code is accepted, and the source left from before is cleared, here
                  // from 'S' to a blank.
                  char source = 'S';
                  EXPECT_NE(poreq_delivery_address("  ", &source), 0);
                  EXPECT_EQ(source, ' ');
              }).status,
              0);
    // The setting is turned off again so that tests run later in this process do not inherit it.
    set_projects({});
    see_projects();
}

}  // namespace
