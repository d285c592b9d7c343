/*
 * Tests the checking and building forms of the document VAT pass, and a discount function. Each
 * document lives in an in-memory store that the code under test reaches through a table of
 * callbacks, so the assertions can look at what was changed or added. VAT codes are put into the
 * table before a child run starts; the run then fills its own store, calls the pass and examines
 * the records. The check test also reads the run's transcript for the message shown.
 */
#include "common/vat_analysis/vat_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so temp_company() runs once for the whole file and not once per
// test.
TempCompanyEnvironment* const company = temp_company();

// The caller's storage of the test: the document's records in order, the
// first four header characters numbering them.
struct store {
    std::vector<vat_document> records;
    // Position of the record read last; rewrite and write leave it alone, so reading can go on
    // after either.
    size_t at = 0;
    int writes = 0;
    int rewrites = 0;
};

// The four characters are copied into a string first, because atoi needs a terminator and the
// header runs on behind them.
int seq_of(const vat_document& d) { return std::atoi(std::string(d.header, 4).c_str()); }

// The table is static and shared: each call points its context at the given store, so only the
// store passed last is in use, and it must outlive the pass.
const vat_doc_callbacks& callbacks(store& s) {
    static vat_doc_callbacks cb;
    cb.context = &s;
    cb.read_next = [](void* c, vat_document* r, const char*, bool first) {
        auto* st = static_cast<store*>(c);
        // A first read rewinds to record 0, so a pass can go through the document more than once.
        st->at = first ? 0 : st->at + 1;
        if (st->at >= st->records.size()) return false;
        *r = st->records[st->at];
        return true;
    };
    cb.rewrite = [](void* c, const vat_document* r) {
        auto* st = static_cast<store*>(c);
        // The record is found by its sequence number and not by the read position, so the numbers
        // in one store must differ.
        for (auto& d : st->records)
            if (seq_of(d) == seq_of(*r)) d = *r;
        ++st->rewrites;
        return 0;
    };
    cb.write = [](void* c, const vat_document* r, const char*) {
        auto* st = static_cast<store*>(c);
        st->records.push_back(*r);
        ++st->writes;
        return 0;
    };
    cb.prepare_continuation = [](void*, vat_document* r, void* work, int sequence) {
        // The whole record is copied back from work and only then numbered; in the other order the
        // copy would overwrite the new number. Work must hold a full vat_document, as header_part
        // fills one.
        std::memcpy(r, work, sizeof *r);
        char h[5];
        std::snprintf(h, sizeof h, "%04d", sequence);
        std::memcpy(r->header, h, 4);
    };
    cb.header_part = [](void*, const vat_document* r, void* work) { std::memcpy(work, r, sizeof *r); };
    cb.sequence = [](void*, const vat_document* r) { return seq_of(*r); };
    return cb;
}

vat_document record(int sequence) {
    // Value initialisation zeroes the record, so rows that a test does not fill have an empty
    // account and amount 0.
    vat_document d{};
    char h[5];
    std::snprintf(h, sizeof h, "%04d", sequence);
    std::memcpy(d.header, h, 4);
    return d;
}

void row(vat_document& d, int i, const char* account, const char* kind, const char* code, double amount) {
    field_set(d.account[i], account);
    field_set(d.kind[i], kind);
    field_set(d.vat_code[i], code);
    d.amount[i] = amount;
}

void put_code(const char* code, double rate, const char* account) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, account);
    put_row("ce/cevat.m", r);
}

vat_analysis_args args(char kind = ' ') {
    return vat_analysis_args{2, 2, 0, 0, "YES", kind, "SUSPENSE", ""};
}

TEST(DocumentVat, DiscountedAmount) {
    // The row is 100 of a total of 200 and so bears half of the discount of 10: 100 - 5 = 95, and
    // 20 % of that is 19.
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 200, 10, "NO"), 19);  // VAT on 95
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 200, 10, "YES"), 20);
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 0, 10, "NO"), 20);  // no total: no share
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 0, 200, 10, "NO"), 0);
}

TEST(DocumentVat, CheckPassComparesEnteredWithComputed) {
    put_code("S1", 20, "VAT100");
    // Goods of 60 and 40 at 20 % give a VAT of 20; the second value is one cent short and must be
    // reported.
    for (double entered : {20.0, 19.99}) {
        const auto r = in_child(
            [entered] {
                store s;
                vat_document d = record(1);
                row(d, 0, "4000", "G", "S1", 60);
                row(d, 1, "4010", "G", "S1", 40);
                row(d, 2, "VAT100", "V", "S1", entered);
                s.records.push_back(d);
                EXPECT_EQ(vat_analysis_check("DOC1", args(), callbacks(s)), entered == 20.0 ? -1 : 0);
                // The check must leave the document as it was, whether or not the VAT agrees.
                EXPECT_EQ(s.rewrites + s.writes, 0);
            },
            "F9\nF9\n");
        EXPECT_EQ(r.status, 0);
        if (entered == 20.0) {
            EXPECT_NE(r.transcript.find("The VAT agrees"), std::string::npos) << r.transcript;
        } else {
            EXPECT_NE(r.transcript.find("The VAT of code S1 does not agree"), std::string::npos) << r.transcript;
            EXPECT_NE(r.transcript.find("19.99"), std::string::npos);
        }
    }
}

TEST(DocumentVat, BuildPassReplacesVatRowsAndContinues) {
    // A1 to A9 at 1 % to 9 %, A0 at 10 %, B1 at 11 %, Z0 at 0 %.
    for (int i = 1; i <= 9; ++i) put_code(("A" + std::to_string(i)).c_str(), i, ("VAT" + std::to_string(i)).c_str());
    put_code("A0", 10, "VAT10");
    put_code("B1", 11, "VAT11");
    put_code("Z0", 0, "VAT0");
    EXPECT_EQ(in_child([] {
                  store s;
                  // Record 1: nine goods rows and an old VAT row; record 2:
                  // three goods rows, one of them at a zero rate.
                  vat_document d = record(1);
                  // Every goods row is 100, so the VAT of a code equals its rate and the amounts
                  // below show which code a row belongs to.
                  for (int i = 0; i < 9; ++i) row(d, i, "4000", "G", ("A" + std::to_string(i + 1)).c_str(), 100);
                  row(d, 9, "VATOLD", "V", "A1", 5);
                  s.records.push_back(d);
                  vat_document d2 = record(2);
                  row(d2, 0, "4000", "G", "A0", 100);
                  row(d2, 1, "4000", "G", "B1", 100);
                  row(d2, 2, "4000", "G", "Z0", 100);
                  s.records.push_back(d2);
                  EXPECT_EQ(vat_analysis_build("DOC", args(), callbacks(s)), 0);

                  // Eleven VAT rows: the old VAT row gave way to A1, record 2
                  // took seven, a continuation record the last three.
                  ASSERT_EQ(s.records.size(), 3u);
                  EXPECT_EQ(std::string(s.records[0].account[9]), "VAT1");
                  EXPECT_DOUBLE_EQ(s.records[0].amount[9], 1);
                  // Rows 3 to 9 carry the rates 2 to 8, hence i - 1.
                  for (int i = 3; i < 10; ++i) {
                      EXPECT_EQ(std::string(s.records[1].kind[i]), "V");
                      EXPECT_DOUBLE_EQ(s.records[1].amount[i], i - 1) << i;
                  }
                  EXPECT_EQ(seq_of(s.records[2]), 3);
                  EXPECT_EQ(std::string(s.records[2].account[0]), "VAT9");
                  EXPECT_DOUBLE_EQ(s.records[2].amount[0], 9);
                  // A0 follows A9 here although it sorts before A1: the VAT rows keep the order in
                  // which the codes appear in the document.
                  EXPECT_DOUBLE_EQ(s.records[2].amount[1], 10);
                  EXPECT_DOUBLE_EQ(s.records[2].amount[2], 11);
                  EXPECT_EQ(std::string(s.records[2].account[3]), "");  // no row for the zero rate
                  EXPECT_EQ(s.writes, 1);
              }).status,
              0);
}

TEST(DocumentVat, ContraDocumentsGetContraRows) {
    put_code("S1", 20, "VAT100");
    EXPECT_EQ(in_child([] {
                  store s;
                  vat_document d = record(1);
                  field_set(d.currency, "USD");
                  d.exchange_rate = 2;
                  row(d, 0, "4000", "G", "S1", 50.05);
                  s.records.push_back(d);
                  vat_analysis_args a = args('C');
                  a.prefix = "Z";
                  EXPECT_EQ(vat_analysis_build("DOC", a, callbacks(s)), 0);
                  const vat_document& r = s.records[0];
                  EXPECT_EQ(std::string(r.account[1]), "ZAT100");
                  // 20 % of 50.05 is 10.01; divided by the exchange rate 2 that is 5.005, which
                  // the base amount below holds as 5.01.
                  EXPECT_DOUBLE_EQ(r.amount[1], 10.01);
                  EXPECT_DOUBLE_EQ(r.base_amount[1], 5.01);
                  EXPECT_EQ(std::string(r.account[2]), "ZUSPENSE");  // the fallback contra account
                  // The contra row carries the VAT with the opposite sign, so the two added rows
                  // cancel out.
                  EXPECT_DOUBLE_EQ(r.amount[2], -10.01);
              }).status,
              0);
}

}  // namespace
