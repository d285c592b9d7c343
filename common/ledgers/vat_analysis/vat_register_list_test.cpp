/*
 * Runs the VAT register code against the tables of a temporary company and compares the stored
 * rows with expected ones. A test clears and seeds its tables and system keys, makes its calls
 * (several of them inside in_process or in_child) and then reads the tables back by key. The
 * register list follows one order throughout: vatreg_list_start, one vatreg_list_add per line,
 * then vatreg_write_all or vatreg_apportion_payment, either of which writes the rows and ends the
 * list. Tables, system keys and the project set are shared by all tests, so those that set
 * VATPROTSAM or a project put it back before they end.
 */
#include "common/ledgers/vat_analysis/vat_register_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/posting/sequence_blocks.h"
#include "common/ledgers/vat_analysis/vat_register.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "table_modules/ledger_wrappers.h"
#include "tables/cash.h"
#include "tables/common_browses.h"
#include "tables/extensions_sales.h"
#include "tables/sales_invoices.h"
#include "tables/vat.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the temporary company is asked for before any test body
// touches a table.
TempCompanyEnvironment* const company = temp_company();

// Stores one VAT code with its percentage. The rate matters to the invoice tests: invoice_row
// carries no rate, so the 17.5 they find in the register has to match the one put here.
void put_code(const char* code, double rate) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, "VAT100");
    put_row("ce/cevat.m", r);
}

// Every row of the plain register, in key order.
std::vector<cevatreg_row> register_rows() {
    // Reads by key 1 from the start until the status turns negative, which ends the loop. Callers
    // depend on the key order: they take rows[0] as code S1 and rows[1] as Z0, because nothing
    // ahead of the code in the key differs between the two.
    std::vector<cevatreg_row> rows;
    const int h = dbi_open("ce/cevatreg.m", 0, 0, 0);
    cevatreg_row r{};
    char key[128] = {};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// These three helpers cut fixed columns out of entry_head: company at 4 for 8 bytes, code at 12
// for 3, type at 17 for 3. The blank padding stays in the result, so a comparison needs "S1 " or
// "t1      " and not the bare value.
std::string type_of(const cevatreg_row& r) { return std::string(r.entry_head + 17, 3); }
std::string company_of(const cevatreg_row& r) { return std::string(r.entry_head + 4, 8); }
std::string code_of(const cevatreg_row& r) { return std::string(r.entry_head + 12, 3); }

// Builds a sales-ledger entry that differs between calls only in type, reference and amounts. Base
// and transaction amounts are set equal, so a test may compare either pair with the same figure.
// Tests for another ledger or code overwrite those fields afterwards.
vat_register_entry entry(const char* type, const char* reference, double net, double vat) {
    vat_register_entry e{};
    std::snprintf(e.year, sizeof e.year, "24");
    std::snprintf(e.period, sizeof e.period, "03");
    std::snprintf(e.company, sizeof e.company, "t1");
    std::snprintf(e.vat_code, sizeof e.vat_code, "S1");
    std::snprintf(e.ledger, sizeof e.ledger, "SL");
    std::snprintf(e.type, sizeof e.type, "%s", type);
    std::snprintf(e.reference, sizeof e.reference, "%s", reference);
    std::snprintf(e.account, sizeof e.account, "C100");
    std::snprintf(e.currency, sizeof e.currency, "GBP");
    std::snprintf(e.protocol, sizeof e.protocol, "000001");
    std::snprintf(e.date, sizeof e.date, "01/03/24");
    std::snprintf(e.batch, sizeof e.batch, "SI0001");
    e.flag = 'N';
    e.rate = 20;
    e.base_net = e.net = net;
    e.base_vat = e.vat = vat;
    e.kind = 'N';
    return e;
}

// The trailing 0 of the type is replaced by a version: two IN0 writes for INV0001 become IN1 and
// IN2. RI0 then takes the number of the latest version and its negated amounts, giving RI2 with
// -200 and -40; the 999 and 99 passed in are dropped.
TEST(VatRegisterEntries, VersionsCountFromOneAndAReversalNegatesTheLastVersion) {
    clear_table("ce/cevatreg.m");
    EXPECT_EQ(vat_register_write(entry("IN0", "INV0001", 100, 20)), -1);
    EXPECT_EQ(vat_register_write(entry("IN0", "INV0001", 200, 40)), -1);
    EXPECT_EQ(vat_register_write(entry("RI0", "INV0001", 999, 99)), -1);
    // Nothing to reverse: written as given.
    EXPECT_EQ(vat_register_write(entry("RI0", "INV0002", 50, 10)), -1);
    const auto rows = register_rows();
    ASSERT_EQ(rows.size(), 4u);
    struct expected {
        const char* reference;
        const char* type;
        double net;
        double vat;
    };
    const expected wanted[] = {
        {"INV0001", "IN1", 100, 20}, {"INV0001", "IN2", 200, 40}, {"INV0001", "RI2", -200, -40}, {"INV0002", "RI0", 50, 10}};
    for (const expected& w : wanted) {
        // Without this flag a row that was never written would go unnoticed, since the comparisons
        // below run only for a row that matches both type and reference.
        bool found = false;
        for (const cevatreg_row& r : rows) {
            if (type_of(r) != w.type || std::string(r.reference, 7) != w.reference) continue;
            found = true;
            EXPECT_DOUBLE_EQ(r.net_amount, w.net) << w.type;
            EXPECT_DOUBLE_EQ(r.vat_amount, w.vat) << w.type;
            EXPECT_DOUBLE_EQ(r.base_vat, w.vat) << w.type;
            EXPECT_EQ(std::string(r.batch, 6), "SI0001") << w.type;
        }
        EXPECT_TRUE(found) << w.reference << " " << w.type;
    }
}

TEST(VatRegisterEntries, OneProtocolPerTransactionWhenTheSampleIsShared) {
    put_code("S1", 20);
    put_code("Z0", 0);
    // The same four lines are added under both settings, so the two passes differ only in how many
    // numbers are drawn from the series.
    for (const char* same : {"YES", "NO"}) {
        clear_table("ce/cevatreg.m");
        set_key("VATPROTSAM", same);
        set_key("SLLASTVPI", "000041");
        set_key("SLLASTVPC", "000500");
        const child_result r = in_process([] {
            EXPECT_EQ(vatreg_list_start(entry("INV", "INV0007", 0, 0), 0), -1);
            EXPECT_EQ(vatreg_list_add(entry("INV", "INV0007", 100, 0), "4000", ' '), -1);
            EXPECT_EQ(vatreg_list_add(entry("INV", "INV0007", 50, 0), "4000", ' '), -1);
            vat_register_entry zero = entry("INV", "INV0007", 10, 0);
            std::snprintf(zero.vat_code, sizeof zero.vat_code, "Z0");
            EXPECT_EQ(vatreg_list_add(zero, "4010", ' '), -1);
            // A VAT line has no net amount of its own. It joins the S1 entry already in the list,
            // which ends at 100 + 50 + 0 net and 0 + 0 + 30 VAT.
            EXPECT_EQ(vatreg_list_add(entry("INV", "INV0007", 0, 30), "2200", ' '), -1);
            // Four adds leave two entries, as three of them share the S1 key.
            EXPECT_EQ(vatreg_list_count(), 2);
            EXPECT_EQ(vatreg_write_all(), -1);
        });
        EXPECT_EQ(r.status, 0) << same << r.transcript;
        const auto rows = register_rows();
        ASSERT_EQ(rows.size(), 2u) << same;
        // Two goods lines of one code and its VAT line make one row.
        EXPECT_EQ(code_of(rows[0]), "S1 ");
        EXPECT_DOUBLE_EQ(rows[0].net_amount, 150);
        EXPECT_DOUBLE_EQ(rows[0].vat_amount, 30);
        EXPECT_DOUBLE_EQ(rows[0].rate, 20);
        const std::string first(rows[0].register_number, 6);
        const std::string second(rows[1].register_number, 6);
        if (std::string(same) == "YES") {
            EXPECT_EQ(first, "000042");
            EXPECT_EQ(second, "000042");
            EXPECT_EQ(key_value("SLLASTVPI"), "000042");
        } else {
            EXPECT_EQ(first, "000042");
            EXPECT_EQ(second, "000043");
            // Only a new key draws a number. With "NO" the S1 entry takes 42 and Z0 takes 43,
            // while the two adds that merge into S1 take none; one number per add would have left
            // the key at 000045.
            EXPECT_EQ(key_value("SLLASTVPI"), "000043");
        }
    }
    // A null value removes the key, so that later tests do not inherit the setting.
    set_key("VATPROTSAM", nullptr);
}

// A sales invoice row with its distribution slots.
struct slot {
    const char* nominal;
    const char* type;
    const char* code;
    double amount;
};

// Builds a raw sl/slinv.m row by byte offset. The first 28 bytes are the key: batch 6, account 8,
// number 10 and part 4. The number is right-aligned ("   INV0001"), and document keys passed to
// vatreg_invoice_entries must be formatted the same way to match, although the register reference
// comes out left-aligned.
std::array<char, SLINV_ROW> invoice_row(const char* batch, const char* number, const char* part, double gross,
                                        std::initializer_list<slot> slots) {
    // The row starts zeroed, so slots that are not filled below have an empty nominal code, which
    // is what keeps them out of the register.
    std::array<char, SLINV_ROW> row{};
    std::snprintf(row.data(), 29, "%-6.6s%-8.8s%10.10s%4.4s", batch, "C100", number, part);
    std::snprintf(row.data() + 42, 10, "01/03/24");
    std::snprintf(row.data() + 106, 4, "GBP");
    // The gross decides between INV and CRN. It is copied as bytes because offset 118 is not a
    // multiple of 8, so a double could not be stored there through a pointer.
    std::memcpy(row.data() + 118, &gross, 8);
    int i = 0;
    // Each slot is spread over parallel columns with their own stride. The third slot (i = 2) has
    // its nominal at 178, its type at 1149, its code at 1173 and its amounts at 918 and 998. The
    // columns lie end to end with room for SLINV_SLOTS entries, so a caller must pass no more than
    // ten.
    for (const slot& s : slots) {
        std::snprintf(row.data() + 142 + i * 18, 17, "%-16.16s", s.nominal);
        std::snprintf(row.data() + 1145 + i * 2, 2, "%s", s.type);
        std::snprintf(row.data() + 1165 + i * 4, 4, "%s", s.code);
        std::memcpy(row.data() + 902 + i * 8, &s.amount, 8);
        // Both amount columns get the same figure, so the expected net and base values of an
        // invoice coincide.
        std::memcpy(row.data() + 982 + i * 8, &s.amount, 8);
        ++i;
    }
    return row;
}

// Rows of three other documents lie beside the wanted invoice, and the sums show that none leaks
// in. INV0001 has 60 + 40 net and 17.5 VAT; the 1000 of the other batch or the 5 of number
// INV00011 would raise the net above 100. The /002 part adds nothing, but its empty first slot
// must not stop the reading of the second.
TEST(VatRegisterEntries, APostedInvoiceGivesOneRowPerCodeAndACreditNoteTheOppositeSign) {
    put_code("S1", 17.5);
    set_key("VATPROTSAM", "YES");
    set_key("SLLASTVPI", "000001");
    clear_table("sl/slinv.m");
    put_row("sl/slinv.m", invoice_row("SI0001", "INV0001", "/001", 117.5,
                                      {{"4000", "G", "S1", 60}, {"4000", "G", "S1", 40}, {"2200", "V", "S1", 17.5}}));
    put_row("sl/slinv.m", invoice_row("SI0001", "INV0001", "/002", 117.5, {{"", "", "", 0}, {"4100", "G", "S1", 0}}));
    put_row("sl/slinv.m", invoice_row("SI0001", "CRN0001", "/001", -23.5, {{"4000", "G", "S1", -20}, {"2200", "V", "S1", -3.5}}));
    // A batch reference with a quote is a batch of its own.
    put_row("sl/slinv.m", invoice_row("SI'001", "INV0001", "/001", 1000, {{"4000", "G", "S1", 1000}}));
    // A customer whose code makes the same prefix is another document.
    put_row("sl/slinv.m", invoice_row("SI0001", "INV00011", "/001", 5, {{"4000", "G", "S1", 5}}));
    clear_table("ce/cevatreg.m");
    const child_result r = in_process([] {
        // Holds the 24 key characters and the terminator. The four-character part is left out, so
        // that every part of the document is found.
        char key[25];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", "SI0001", "C100", "INV0001");
        EXPECT_EQ(vatreg_invoice_entries(key, "24", "03", 0, -1, ' ', "", "", 2, 2), -1);
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", "SI0001", "C100", "CRN0001");
        EXPECT_EQ(vatreg_invoice_entries(key, "24", "03", 1, -1, ' ', "", "", 2, 2), -1);
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", "SI0001", "C100", "NONE");
        // An unknown document answers 0 and must add no row, which the count of two below
        // confirms.
        EXPECT_EQ(vatreg_invoice_entries(key, "24", "03", 0, -1, ' ', "", "", 2, 2), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = register_rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const cevatreg_row& row : rows) {
        if (type_of(row) == "INV") {
            EXPECT_EQ(company_of(row), "t1      ");
            EXPECT_EQ(std::string(row.reference, 10), "INV0001   ");
            EXPECT_DOUBLE_EQ(row.net_amount, 100);
            EXPECT_DOUBLE_EQ(row.vat_amount, 17.5);
            EXPECT_DOUBLE_EQ(row.rate, 17.5);
        } else {
            EXPECT_EQ(type_of(row), "CRN");
            // Multi-company sales entries carry the batch's third character.
            EXPECT_EQ(company_of(row), "0       ");
            // The credit note was stored with -20 and -3.5. The register holds the amounts with
            // the sign turned and lets the type CRN carry the direction.
            EXPECT_DOUBLE_EQ(row.net_amount, 20);
            EXPECT_DOUBLE_EQ(row.vat_amount, 3.5);
        }
    }
    set_key("VATPROTSAM", nullptr);
}

// With DA0370 and a register on the invoice, one document yields two rows. The goods of 100 appear
// in both W01 and N01, but the VAT of 17.5 only in N01, so adding up the net of both registers
// would count the goods twice.
TEST(VatRegisterEntries, ACreditRegisterSplitsTheInvoiceBetweenItsTwoRegisters) {
    set_projects({"DA0370"});
    put_code("S1", 17.5);
    set_key("VATPROTSAM", "YES");
    set_key("SLLASTVPI", "000001");
    clear_table("ce/ceregs.m");
    for (const char* code : {"W01", "N01"}) {
        ceregs_row r{};
        field_set(r.register_, code);
        r.type[0] = code[0];
        // Links the two registers: W01 names N01 as its normal register, and N01 names none. The
        // second row of the result gets its register through this link, as the invoice itself
        // mentions only W01.
        field_set(r.normal_register, code[0] == 'W' ? "N01" : "");
        put_row("ce/ceregs.m", r);
    }
    clear_table("sl/slinv.m");
    clear_table("sl/slinvg.m");
    const auto row = invoice_row("SI0002", "INV0009", "/001", 117.5, {{"4000", "G", "S1", 100}, {"2200", "V", "S1", 17.5}});
    put_row("sl/slinv.m", row);
    slinvg_row ext{};
    // The extension row is tied to the invoice by the same 28 key bytes, including the part, so
    // they are copied from the row and not formatted again.
    std::memcpy(ext.base_key, row.data(), 28);
    field_set(ext.vat_register, "W01");
    field_set(ext.vat_type, "C");
    put_row("sl/slinvg.m", ext);
    for (const char* t : {"ce/cevatrg.m", "ce/cevatrgi.m", "ce/cevatrge.m"}) clear_table(t);
    const child_result r = in_process([] {
        char key[25];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", "SI0002", "C100", "INV0009");
        EXPECT_EQ(vatreg_invoice_entries(key, "24", "03", 0, -1, ' ', "0000000001", "0000000002", 2, 2), -1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::vector<cevatrg_row> rows;
    // With registers in use the entries go to ce/cevatrg.m, so register_rows(), which reads
    // ce/cevatreg.m, cannot serve here.
    const int h = dbi_open("ce/cevatrg.m", 0, 0, 0);
    cevatrg_row found{};
    char k[128] = {};
    while (dbi_read(h, DBI_NEXT, k, 1, 0, &found, sizeof found) >= 0) rows.push_back(found);
    dbi_close(h, 0);
    ASSERT_EQ(rows.size(), 2u);
    for (const cevatrg_row& row : rows) {
        // Register code (3) and protocol number (10) stand next to each other. W01 goes with the
        // first protocol passed in and N01 with the second.
        const std::string where(row.protocol, 13);
        if (where == "W010000000001") {
            // The goods as they are, marked as credit.
            EXPECT_EQ(row.credit_indicator, 'C');
            EXPECT_DOUBLE_EQ(row.net_amount, 100);
            EXPECT_DOUBLE_EQ(row.vat_amount, 0);
            EXPECT_EQ(std::string(row.normal_register, 3), "N01");
        } else {
            // The goods again and the VAT under the normal register.
            EXPECT_EQ(where, "N010000000002");
            EXPECT_EQ(row.credit_indicator, 'N');
            EXPECT_DOUBLE_EQ(row.net_amount, 100);
            EXPECT_DOUBLE_EQ(row.vat_amount, 17.5);
        }
    }
    set_key("VATPROTSAM", nullptr);
    set_projects({});
}

// Stands in for the purchase ledger's reader. It respects max by answering 0 when both amounts do
// not fit, and its 30 and 70 add up to 100, so they read as percentages.
int two_allocations(const char*, const char*, double* amounts, int max) {
    if (max < 2) return 0;
    amounts[0] = 30;
    amounts[1] = 70;
    return 2;
}

TEST(VatRegisterEntries, APurchasePaymentSpreadsItsVatOverItsAllocations) {
    put_code("S1", 20);
    set_key("VATPROTSAM", "YES");
    set_key("PLLASTVPI", "000001");
    // Nothing in this test takes the registration back, so the pass without allocations comes
    // first and cannot be influenced by it.
    for (const bool with_allocations : {false, true}) {
        clear_table("ce/cevatreg.m");
        clear_table("ce/cecpvat.m");
        const child_result r = in_process([with_allocations] {
            if (with_allocations) vatreg_set_allocations(two_allocations);
            vat_register_entry e = entry("INV", "PAY0001", 50, 10.01);
            // entry() builds a sales entry; switching the ledger to PL is what makes the PLLASTVPI
            // key seeded above the relevant counter.
            std::snprintf(e.ledger, sizeof e.ledger, "PL");
            std::snprintf(e.account, sizeof e.account, "S100");
            EXPECT_EQ(vatreg_list_start(e, 0), -1);
            EXPECT_EQ(vatreg_list_add(e, "5000", ' '), -1);
            EXPECT_EQ(vatreg_apportion_payment("S100", "PAY0001", 2, 2), -1);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        // The register gets its single row in both passes: the spread adds cecpvat.m rows but does
        // not replace the writing of the list.
        EXPECT_EQ(register_rows().size(), 1u);
        const int h = dbi_open("ce/cecpvat.m", 0, 0, 0);
        cecpvat_row row{};
        char key[64] = {};
        const bool any = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0;
        dbi_close(h, 0);
        // Without the purchase ledger's allocations nothing is spread.
        EXPECT_EQ(any, with_allocations);
        // 30 of 100 of 10.01 is 3.003, which does not come out in cents, so the last allocation
        // takes whatever the first leaves. One read is enough to see the total, because the row
        // key holds supplier, VAT code and ledger but not the allocation, and both parts meet in
        // one row.
        if (any) {
            EXPECT_EQ(std::string(row.reference, 10), "CPS100    ");
            EXPECT_EQ(std::string(row.ledger, 2), "PL");
            // The parts add up to the entry's VAT to the cent.
            EXPECT_NEAR(row.initial2, 10.01, 1e-9);
            EXPECT_NEAR(row.waiting1, 10.01, 1e-9);
        }
    }
    set_key("VATPROTSAM", nullptr);
}

// While a run defers its numbering, rows are written first and numbered afterwards in one step.
// Starting from 000100, the two rows get 000101 and 000102 in list order, and the system key moves
// straight to the last number used.
TEST(VatRegisterEntries, DeferredNumberingNumbersTheRunsRowsAtItsEnd) {
    install_projects({"DA0651"});
    put_code("S1", 20);
    put_code("Z0", 0);
    set_key("VATPROTSAM", "NO");
    set_key("SLLASTVPI", "000100");
    clear_table("ce/cevatreg.m");
    const child_result r = in_process([] {
        ll_list numbering{};
        ASSERT_EQ(vatreg_numbering_list_create(&numbering), -1);
        // vatreg_write_all is never handed the numbering list, yet the list's count is 2
        // afterwards: it is reached through this slot. The store therefore has to come before the
        // first row is written.
        list_slot_store(&numbering, 3);
        counter_slot(0);
        EXPECT_EQ(vatreg_list_start(entry("INV", "INV0020", 0, 0), 0), -1);
        EXPECT_EQ(vatreg_list_add(entry("INV", "INV0020", 100, 20), "4000", ' '), -1);
        vat_register_entry zero = entry("INV", "INV0020", 10, 0);
        std::snprintf(zero.vat_code, sizeof zero.vat_code, "Z0");
        EXPECT_EQ(vatreg_list_add(zero, "4010", ' '), -1);
        EXPECT_EQ(vatreg_write_all(), -1);
        EXPECT_EQ(numbering.count, 2);
        // The sample key is not touched while the run numbers in memory.
        const int sysdir = dbi_open("sysdir.m", 1, 0, 1);
        // Success is 0 here, unlike the -1 of the list calls. The numbering list must still be
        // alive at this point, so it is destroyed only after the rows have their numbers.
        EXPECT_EQ(vat_register_numbers(counter_slot(2), &numbering, sysdir, "SLLASTVPI"), 0);
        dbi_close(sysdir, 0);
        ll_destroy(&numbering);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = register_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::string(rows[0].register_number, 6), "000101");
    EXPECT_EQ(std::string(rows[1].register_number, 6), "000102");
    EXPECT_EQ(key_value("SLLASTVPI"), "000102");
    set_key("VATPROTSAM", nullptr);
    install_projects({});
}

// Each case seeds both counters, makes one call and checks the number given and both counters
// afterwards, so that a change to the wrong key shows up as well.
TEST(VatRegisterEntries, SampleNumbersByModeAndLetter) {
    struct sample_case {
        const char* same;
        const char* ledger;
        const char* letter;
        int mode;
        const char* stored_i;  // the key with letter I (SL) or P (others)
        const char* stored_c;  // the key with letter C (SL) or R (others)
        const char* out;
        const char* after_i;
        const char* after_c;
    };
    const sample_case cases[] = {
        // Without the shared sample and a letter, both keys move; the second's number is given.
        {"NO", "SL", "", VATPROT_NEXT, "000041", "000007", "000008", "000042", "000008"},
        {"NO", "SL", "C", VATPROT_NEXT, "000041", "999999", "000001", "000041", "000001"},
        {"YES", "SL", "C", VATPROT_NEXT, "000041", "000007", "000042", "000042", "000007"},
        {"NO", "SL", "", VATPROT_RESET, "000041", "000007", "000000", "000000", "000000"},
        {"NO", "SL", "I", VATPROT_READ, "000041", "000007", "000041", "000041", "000007"},
        {"NO", "CB", "", VATPROT_NEXT, "000001", "000002", "000003", "000002", "000003"},
    };
    for (const sample_case& c : cases) {
        const bool sales = std::string(c.ledger) == "SL";
        const std::string key_i = std::string(c.ledger) + (sales ? "LASTVPI" : "LASTVPP");
        const std::string key_c = std::string(c.ledger) + (sales ? "LASTVPC" : "LASTVPR");
        set_key("VATPROTSAM", c.same);
        set_key(key_i.c_str(), c.stored_i);
        set_key(key_c.c_str(), c.stored_c);
        const child_result r = in_process([&c] {
            // Six digits and the terminator. The "?" makes a call that leaves the buffer alone
            // fail the comparison.
            char out[7] = "?";
            EXPECT_EQ(vatprot_next(out, c.mode, c.ledger, c.letter, VATPROT_MISSING_SILENT), -1);
            EXPECT_STREQ(out, c.out);
        });
        EXPECT_EQ(r.status, 0) << c.ledger << c.letter << c.mode;
        EXPECT_EQ(key_value(key_i.c_str()), c.after_i) << c.ledger << c.letter << c.mode;
        EXPECT_EQ(key_value(key_c.c_str()), c.after_c) << c.ledger << c.letter << c.mode;
    }
    set_key("VATPROTSAM", nullptr);
    // A missing key fails its step: silently, with a pop-up, or as a fatal end.
    set_key("PLLASTVPI", nullptr);
    child_result r = in_process([] {
        char out[7] = "?";
        EXPECT_EQ(vatprot_increment(out, "PL", "I", VATPROT_MISSING_SILENT), 0);
        // A failed increment empties the buffer, so the earlier "?" is gone and no stale number
        // remains.
        EXPECT_STREQ(out, "");
        // The pop-up variant waits for a key, which the "ENTER" given as input supplies; its
        // message is then looked for in the transcript.
        EXPECT_EQ(vatprot_increment(out, "PL", "I", VATPROT_MISSING_POPUP), 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("system_key_missing"), std::string::npos) << r.transcript;
    // The fatal variant ends its process, so it runs in a child and the non-zero status is the
    // real check.
    r = in_child([] {
        EXPECT_EQ(vatprot_current("PL"), -1);  // never reached
    });
    EXPECT_NE(r.status, 0);
    // None of the failed calls may create the key as a side effect.
    EXPECT_EQ(key_value("PLLASTVPI"), "<missing>");
}

// Walks both tables through one record slot (2). Rewrite, unlock and erase take no key and act on
// the record that the slot was last positioned on, so each of them relies on the read or find
// before it.
TEST(VatRegisterEntries, PurchaseLedgerWrappersReachTheirTables) {
    clear_table("pl/plsupp.m");
    clear_table("pl/plcash.m");
    plsupp_row supplier{};
    field_set(supplier.supplier, "S100");
    field_set(supplier.name, "Supplies Ltd");
    EXPECT_EQ(plsupp_write(&supplier, 2, 0), 1);
    EXPECT_GE(plsupp_handle(3, 2), 0);
    EXPECT_EQ(plsupp_handle(1, 2), -1);
    plsupp_row read{};
    char key[64] = "S100";
    EXPECT_EQ(plsupp_read(&read, 1, 2, 'D', 1, key), 1);
    EXPECT_STREQ(read.name, "Supplies Ltd");
    field_set(read.name, "Supplies plc");
    EXPECT_EQ(plsupp_rewrite(&read, 2), 1);
    EXPECT_EQ(plsupp_unlock(2), 1);
    // The key is a writable buffer that was handed to the read, so it is filled again before it is
    // used for another search.
    std::snprintf(key, sizeof key, "S100");
    EXPECT_EQ(plsupp_findkey(key, 2, 'D', 1), 1);
    EXPECT_EQ(plsupp_read(&read, 0, 2, 'D', 1, key), 1);
    EXPECT_STREQ(read.name, "Supplies plc");
    EXPECT_EQ(plsupp_erase(2), 1);
    EXPECT_EQ(plsupp_findkey(key, 2, 'D', 1), 0);

    for (const char* cash : {"C1", "C2"}) {
        plcash_row row{};
        // Batch and account are copied at full width without a terminator. Together with the
        // blank-padded cash reference they form the 24-character key that is searched for below.
        std::memcpy(row.batch_ref, "PC0001", 6);
        std::memcpy(row.account, "S100    ", 8);
        field_pad(row.cash_ref, sizeof row.cash_ref, cash);
        // Through the record layer, which keeps the narrower row of the SQL back end.
        EXPECT_EQ(FileWrite(409, 2, &row, 0), 1);
    }
    char position[64] = {};
    std::snprintf(position, sizeof position, "PC0001S100    %-10.10s", "C1");
    EXPECT_EQ(pl_item_position(position, 2, 'D', 1), 1);
    // Erases the row that pl_item_position has just found, C1. The two searches that follow show
    // that C1 is gone and that its neighbour C2, which differs only in the cash reference, is
    // still there.
    EXPECT_EQ(plcash_erase(2), 1);
    std::snprintf(position, sizeof position, "PC0001S100    %-10.10s", "C1");
    EXPECT_EQ(pl_item_position(position, 2, 'D', 1), 0);
    std::snprintf(position, sizeof position, "PC0001S100    %-10.10s", "C2");
    EXPECT_EQ(pl_item_position(position, 2, 'D', 1), 1);
    EXPECT_GE(plcash_handle(3, 2), 0);
}

}  // namespace
