/*
 * Exercises the VAT analysis and the rounding of amounts by rule against documents held in a
 * vector instead of real document storage. A test first puts the VAT codes and rules it needs into
 * the tables and sets the projects, then fills a store with records and runs the analysis inside
 * in_process, whose status must be 0. The analysis reaches the records only through the callback
 * table, so results are read back from the store and not from the local record that was pushed
 * into it. Projects are set before in_process is called and set to an empty list at the end of the
 * test.
 */
#include "common/ledgers/vat_analysis/vat_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "tables/extensions_ledgers.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

using namespace common_test;

// Initialised at namespace scope so that temp_company() has run before the first test body starts.
// The tests below do not go through the pointer itself.
TempCompanyEnvironment* const company = temp_company();

// The caller's storage of the test: the document's records in order, the
// first four header characters numbering them.
struct store {
    // Holds one document only, which is why the callbacks can ignore the key they are given.
    std::vector<vat_document> records;
    // Index of the record read last. It means something only after a read with first set, which
    // puts it back to 0.
    size_t at = 0;
    int writes = 0;
    // Counts calls of rewrite, whether or not a record with that sequence number was found.
    int rewrites = 0;
};

// Takes exactly four characters because the rest of the header may follow them directly. "0003"
// gives 3, and a blank header gives 0.
int seq_of(const vat_document& d) { return std::atoi(std::string(d.header, 4).c_str()); }

// There is one static table for the whole program, and each call points its context at the store
// passed in. A reference obtained earlier therefore follows the latest store, so two stores cannot
// be in use at once. The lambdas capture nothing, as they must to convert to plain function
// pointers, and find their store through the context.
const vat_doc_callbacks& callbacks(store& s) {
    static vat_doc_callbacks cb;
    cb.context = &s;
    cb.read_next = [](void* c, vat_document* r, const char*, bool first) {
        auto* st = static_cast<store*>(c);
        // Advances before reading, so a record appended by write during a pass is found by a later
        // read. Past the end the index stays out of range and record is left untouched.
        st->at = first ? 0 : st->at + 1;
        if (st->at >= st->records.size()) return false;
        *r = st->records[st->at];
        return true;
    };
    cb.rewrite = [](void* c, const vat_document* r) {
        auto* st = static_cast<store*>(c);
        // Finds the record by its sequence number and not by the read position, so sequence
        // numbers must be unique: two records with the same number would both be overwritten.
        for (auto& d : st->records)
            if (seq_of(d) == seq_of(*r)) d = *r;
        ++st->rewrites;
        return 0;
    };
    cb.write = [](void* c, const vat_document* r, const char*) {
        auto* st = static_cast<store*>(c);
        // Appending may move the vector's elements. References into records must therefore be
        // taken after the build and not before it, as the tests do.
        st->records.push_back(*r);
        ++st->writes;
        return 0;
    };
    cb.prepare_continuation = [](void*, vat_document* r, void* work, int sequence) {
        // Copies a whole record, so work must be at least as large as vat_document. The number has
        // to be stamped afterwards, or the header in work would overwrite it.
        std::memcpy(r, work, sizeof *r);
        char h[5];
        // Four digits and the terminator fill h exactly, so sequence has to stay within 0 to 9999.
        // Only the digits are copied into the header; the fifth header character is kept.
        std::snprintf(h, sizeof h, "%04d", sequence);
        std::memcpy(r->header, h, 4);
    };
    // Keeps the entire record, rows included, where the interface asks for the header part only.
    // Rows present in work thus reappear in the record that prepare_continuation fills.
    cb.header_part = [](void*, const vat_document* r, void* work) { std::memcpy(work, r, sizeof *r); };
    cb.sequence = [](void*, const vat_document* r) { return seq_of(*r); };
    return cb;
}

// Value initialisation leaves every account blank, so no row is in use, the currency is the base
// currency and the exchange rate of 0 counts as 1. A test sets only what differs from that.
vat_document record(int sequence) {
    vat_document d{};
    char h[5];
    std::snprintf(h, sizeof h, "%04d", sequence);
    std::memcpy(d.header, h, 4);
    return d;
}

// Sets the four fields that the analysis needs for a plain row. The base, non-recoverable and
// assessable values stay as they were, and a test that needs them sets them on the record itself.
// For kind "V" the amount is the VAT, not a goods value.
void row(vat_document& d, int i, const char* account, const char* kind, const char* code, double amount) {
    field_set(d.account[i], account);
    field_set(d.kind[i], kind);
    field_set(d.vat_code[i], code);
    d.amount[i] = amount;
}

// Leaves all other fields of the code zero or blank, the partner code among them, so the code
// stands alone and has no partner VAT.
void put_code(const char* code, double rate, const char* account) {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, account);
    put_row("ce/cevat.m", r);
}

// Two decimals in both currencies and no settlement discount. The last two members are not listed
// and keep their defaults, which leaves the non-recoverable handling off and the rounding level at
// "NONE".
vat_analysis_args args(char kind = ' ') {
    return vat_analysis_args{2, 2, 0, 0, "YES", kind, "SUSPENSE", ""};
}

// The amount's share of the discount is 10 × 100 / 200 = 5, which leaves 95, and 20 % of that is
// 19. With a total of 0 the share could not be divided out, so the VAT is taken on the full 100.
TEST(DocumentVat, DiscountedAmount) {
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 200, 10, "NO"), 19);  // VAT on 95
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 200, 10, "YES"), 20);
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 20, 0, 10, "NO"), 20);  // no total: no share
    EXPECT_DOUBLE_EQ(vat_discounted_amount(100, 0, 200, 10, "NO"), 0);
}

// The two goods rows of 60 and 40 share a code, so the 20 is reached only when they are summed
// before the comparison. The second run is off by 0.01, well above the tolerance of 0.000001.
TEST(DocumentVat, CheckPassComparesEnteredWithComputed) {
    put_code("S1", 20, "VAT100");
    for (double entered : {20.0, 19.99}) {
        const auto r = in_process(
            [entered] {
                store s;
                vat_document d = record(1);
                row(d, 0, "4000", "G", "S1", 60);
                row(d, 1, "4010", "G", "S1", 40);
                row(d, 2, "VAT100", "V", "S1", entered);
                s.records.push_back(d);
                // Comparing doubles with == is exact here because entered is the literal from the
                // loop and not a computed value.
                EXPECT_EQ(vat_analysis_check("DOC1", args(), callbacks(s)), entered == 20.0 ? -1 : 0);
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
    EXPECT_EQ(in_process([] {
                  store s;
                  // Record 1: nine goods rows and an old VAT row; record 2:
                  // three goods rows, one of them at a zero rate.
                  vat_document d = record(1);
                  // Each goods row is worth 100, so the VAT of a code equals its rate and an
                  // amount found later tells which code it belongs to.
                  for (int i = 0; i < 9; ++i) row(d, i, "4000", "G", ("A" + std::to_string(i + 1)).c_str(), 100);
                  // The old VAT of 5 differs from the 1 computed for A1, so a row that was kept or
                  // added to would show up in the amount.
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
                  for (int i = 3; i < 10; ++i) {
                      EXPECT_EQ(std::string(s.records[1].kind[i]), "V");
                      // The codes keep the order in which the goods rows brought them up: row 3
                      // holds A2 with 2 and row 9 holds A8 with 8.
                      EXPECT_DOUBLE_EQ(s.records[1].amount[i], i - 1) << i;
                  }
                  // The record count was asserted first, since indexing a third record that was
                  // never written would be undefined. Its number follows on from record 2.
                  EXPECT_EQ(seq_of(s.records[2]), 3);
                  EXPECT_EQ(std::string(s.records[2].account[0]), "VAT9");
                  EXPECT_DOUBLE_EQ(s.records[2].amount[0], 9);
                  EXPECT_DOUBLE_EQ(s.records[2].amount[1], 10);
                  EXPECT_DOUBLE_EQ(s.records[2].amount[2], 11);
                  EXPECT_EQ(std::string(s.records[2].account[3]), "");  // no row for the zero rate
                  // Only the continuation record is new; the two existing records have to be
                  // changed through rewrite.
                  EXPECT_EQ(s.writes, 1);
              }).status,
              0);
}

// VAT is 20 % of 50.05 = 10.01, and in base 10.01 / 2 = 5.005, which rounds to 5.01. The contra
// row repeats the VAT with the opposite sign.
TEST(DocumentVat, ContraDocumentsGetContraRows) {
    put_code("S1", 20, "VAT100");
    EXPECT_EQ(in_process([] {
                  store s;
                  vat_document d = record(1);
                  field_set(d.currency, "USD");
                  d.exchange_rate = 2;
                  row(d, 0, "4000", "G", "S1", 50.05);
                  s.records.push_back(d);
                  vat_analysis_args a = args('C');
                  // The prefix replaces a character and is not put in front, so VAT100 becomes
                  // ZAT100. It applies to the fallback account as well.
                  a.prefix = "Z";
                  EXPECT_EQ(vat_analysis_build("DOC", a, callbacks(s)), 0);
                  const vat_document& r = s.records[0];
                  EXPECT_EQ(std::string(r.account[1]), "ZAT100");
                  EXPECT_DOUBLE_EQ(r.amount[1], 10.01);
                  EXPECT_DOUBLE_EQ(r.base_amount[1], 5.01);
                  // The fallback is used because put_code gives S1 no contra account.
                  EXPECT_EQ(std::string(r.account[2]), "ZUSPENSE");  // the fallback contra account
                  EXPECT_DOUBLE_EQ(r.amount[2], -10.01);
              }).status,
              0);
}


// ---------------------------------------------------------------- VAT registers

// A code with its register extension: rounding rule, non-recoverable rate
// and non-recoverable purchase accounts.
void put_register_code(const char* code, double rate, const char* account, const char* rule, double nonrec,
                       const char* podebit = "", const char* pocredit = "", const char* partner = "") {
    // The three rows carry the same code, as vat_code in the first table and as base_key in the
    // two extensions. Blank purchase accounts mean that the code has none to post to.
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, account);
    field_set(r.partner_code, partner);
    put_row("ce/cevat.m", r);
    cevatg_row g{};
    field_set(g.base_key, code);
    field_set(g.round_rule, rule);
    g.non_recov_rate = nonrec;
    put_row("ce/cevatg.m", g);
    cevatrx_row x{};
    field_set(x.base_key, code);
    field_set(x.podebit, podebit);
    field_set(x.pocredit, pocredit);
    put_row("ce/cevatrx.m", x);
}

// The cases of the next test show the methods: "0" rounds up, "1" down, "2" to the nearest with
// ties up, "3" to the nearest with ties down.
void put_rule(const char* rule, double unit, const char* type, const char* method) {
    cerrule_row r{};
    field_set(r.rule, rule);
    r.smallest_unit = unit;
    field_set(r.unit_type, type);
    field_set(r.method, method);
    put_row("ce/cerrule.m", r);
}

// Turns on both register settings. They take effect only together with project DA0370, so a test
// has to set that too.
vat_analysis_args register_args(char kind = ' ') {
    vat_analysis_args a = args(kind);
    a.nonrec_flag = 1;
    a.rounding_level = "TRANSACTION";
    return a;
}

TEST(DocumentVat, RoundingRulesByMethodAndLevel) {
    // 1.01 is 20.2 units of 0.05; rounding up gives 21 units, or 1.05. For DN, 1.09 is 21.8 units,
    // and rounding down also gives 21.
    put_rule("UP", 0.05, "", "0");
    put_rule("DN", 0.05, "", "1");
    // HU and HD part only on a tie: 1.25 is 12.5 units of 0.1 and becomes 1.3 or 1.2, while 1.26
    // becomes 1.3 under HD as well.
    put_rule("HU", 0.1, "", "2");
    put_rule("HD", 0.1, "", "3");
    // With type T the unit of 5 plays no part: 1.231 goes up to 1.24, the next 0.01, where steps
    // of 0.05 would have given 1.25.
    put_rule("TT", 5, "T", "0");
    // Finding a rule with too small a unit is not the same as finding none: here 1.234 keeps its
    // third decimal, whereas a missing rule still rounds to 1.23.
    put_rule("ZZ", 0.0000001, "", "0");
    struct rounding_case {
        const char* rule;
        const char* level;
        double amount;
        const char* currency;
        double rate;
        double rounded;
        double base;
        // The return value expected of round_by_rule: 1 when a rule was applied, 0 when not.
        int applied;
    };
    const rounding_case cases[] = {
        {"UP", "TRANSACTION", 1.01, "", 1, 1.05, 1.05, 1},
        {"UP", "TRANSACTION", -1.01, "", 1, -1.05, -1.05, 1},  // the sign is kept
        {"DN", "TRANSACTION", 1.09, "", 1, 1.05, 1.05, 1},
        {"HU", "TRANSACTION", 1.25, "", 1, 1.3, 1.3, 1},
        {"HD", "TRANSACTION", 1.25, "", 1, 1.2, 1.2, 1},
        {"HD", "TRANSACTION", 1.26, "", 1, 1.3, 1.3, 1},
        {"TT", "TRANSACTION", 1.231, "", 1, 1.24, 1.24, 1},  // type T: the currency's smallest unit
        {"HU", "BASE", 3.1, "USD", 2, 3.2, 1.6, 1},          // 1.55 in base rounds to 1.6
        {"HU", "TRANSACTION", 3.1, "USD", 2, 3.1, 1.55, 1},
        {"HU", "TRANSACTION", 3.1, "", 2, 3.1, 3.1, 1},      // no currency: rate 1
        // Without a rule only the decimals; the base is left to the caller.
        {"HU", "NONE", 1.234, "", 1, 1.23, -99, 0},
        {"XX", "TRANSACTION", 1.234, "", 1, 1.23, -99, 0},  // no such rule
        {"", "TRANSACTION", 1.236, "", 1, 1.24, -99, 0},
        {"ZZ", "TRANSACTION", 1.234, "", 1, 1.234, -99, 0},  // a unit below 0.000001 changes nothing
    };
    EXPECT_EQ(in_process([&cases] {
                  for (const rounding_case& c : cases) {
                      // round_by_rule changes the amount in place, so it works on a copy of the
                      // constant case.
                      double amount = c.amount;
                      // No case yields -99, so finding it afterwards proves that the base was not
                      // written.
                      double base = -99;
                      EXPECT_EQ(round_by_rule(&amount, &base, c.rule, c.rate, 2, 2, c.level, c.currency), c.applied)
                          << c.rule << " " << c.amount;
                      EXPECT_NEAR(amount, c.rounded, 1e-9) << c.rule << " " << c.level << " " << c.amount;
                      EXPECT_NEAR(base, c.base, 1e-9) << c.rule << " " << c.level << " " << c.amount;
                  }
              }).status,
              0);
}

TEST(DocumentVat, NonRecoverableVatIsRoundedAndSpreadOverTheGoodsRows) {
    set_projects({"DA0370"});
    put_rule("R10", 0.1, "", "2");
    put_register_code("N4", 20, "VAT200", "R10", 40);
    struct spread_case {
        const char* what;
        std::vector<double> nets;
        std::vector<double> nonrec;  // of each goods row after the build
        double vat, vat_nonrec;      // of the VAT row
    };
    // Each row of 10.10: VAT 2.02 of which 0.808 is not recoverable.
    const spread_case cases[] = {
        // Rounded to 0.1: recoverable 3.636 gives 3.6 and VAT 6.06 gives
        // 6.1, so 2.5 is not recoverable, shared by net as 0.83, 0.83 and
        // what is left, 0.84.
        {"three rows", {10.10, 10.10, 10.10}, {0.83, 0.83, 0.84}, 3.6, 2.5},
        // A credit row is shared apart: 1.6 over the positive rows and
        // -0.8 over the negative one.
        {"with a credit row", {10.10, 10.10, -10.10}, {0.8, 0.8, -0.8}, 1.2, 0.8},
    };
    for (const spread_case& c : cases) {
        EXPECT_EQ(in_process(
                      [&c] {
                          store s;
                          vat_document d = record(1);
                          for (size_t i = 0; i < c.nets.size(); ++i) row(d, i, "5000", "G", "N4", c.nets[i]);
                          s.records.push_back(d);
                          // Building again gives the same document.
                          for (int pass = 0; pass < 2; ++pass) {
                              // After the first pass a goods row holds its net plus its
                              // non-recoverable share, for example 10.10 + 0.83 = 10.93. The
                              // second pass must take the share off again before working out VAT,
                              // or the amounts would grow with each build.
                              EXPECT_EQ(vat_analysis_build("DOC", register_args(), callbacks(s)), 0);
                              const vat_document& r = s.records[0];
                              for (size_t i = 0; i < c.nets.size(); ++i) {
                                  EXPECT_NEAR(r.nonrec[i], c.nonrec[i], 1e-9) << c.what << pass << " row " << i;
                                  EXPECT_NEAR(r.amount[i], c.nets[i] + c.nonrec[i], 1e-9) << c.what << " row " << i;
                              }
                              // The goods rows fill the record from row 0, so the first free row
                              // has the index of their count.
                              const size_t v = c.nets.size();
                              EXPECT_EQ(std::string(r.kind[v]), "V") << c.what;
                              EXPECT_EQ(std::string(r.account[v]), "VAT200");
                              EXPECT_NEAR(r.amount[v], c.vat, 1e-9) << c.what;
                              EXPECT_NEAR(r.nonrec[v], c.vat_nonrec, 1e-9) << c.what;
                              // N4 has no purchase accounts and DA0361 is off, so neither a debit
                              // nor a credit row follows.
                              EXPECT_EQ(std::string(r.account[v + 1]), "") << c.what;
                          }
                          // The check pass agrees with what the build wrote.
                          EXPECT_EQ(vat_analysis_check("DOC", register_args(), callbacks(s)), -1) << c.what;
                      },
                      "F9\n")
                      .status,
                  0)
            << c.what;
    }
    // The projects would otherwise stay set for the tests that follow.
    set_projects({});
}

// N5 has no rounding rule: VAT on 100 is 20, of which half, 10, cannot be recovered. The goods row
// rises to 110 and the VAT row keeps the recoverable 10. The accounts are on the code in both
// runs, so DA0361 alone decides whether the debit and credit rows appear.
TEST(DocumentVat, NonRecoverableVatOnThePurchaseAccounts) {
    put_register_code("N5", 20, "VAT200", "", 50, "PD100", "PC100");
    struct split_case {
        std::initializer_list<const char*> projects;
        int rows;  // VAT rows written
    };
    for (const split_case& c : {split_case{{"DA0370", "DA0361"}, 3}, split_case{{"DA0370"}, 1}}) {
        set_projects(c.projects);
        EXPECT_EQ(in_process([&c] {
                      store s;
                      vat_document d = record(1);
                      row(d, 0, "5000", "G", "N5", 100);
                      row(d, 1, "OLD", "D", "N5", 7);  // an old debit row gives way
                      s.records.push_back(d);
                      EXPECT_EQ(vat_analysis_build("DOC", register_args(), callbacks(s)), 0);
                      const vat_document& r = s.records[0];
                      EXPECT_NEAR(r.amount[0], 110, 1e-9);  // the goods carry the VAT they cannot recover
                      EXPECT_NEAR(r.nonrec[0], 10, 1e-9);
                      EXPECT_EQ(std::string(r.kind[1]), "V");
                      EXPECT_EQ(std::string(r.account[1]), "VAT200");
                      EXPECT_NEAR(r.amount[1], 10, 1e-9);
                      EXPECT_NEAR(r.nonrec[1], 10, 1e-9);
                      if (c.rows == 3) {
                          EXPECT_EQ(std::string(r.kind[2]), "D");
                          EXPECT_EQ(std::string(r.account[2]), "PD100");
                          EXPECT_NEAR(r.amount[2], 10, 1e-9);
                          // The debit and credit rows cancel out in amount, and on each of them
                          // the non-recoverable value has the opposite sign to the amount.
                          EXPECT_NEAR(r.nonrec[2], -10, 1e-9);
                          EXPECT_EQ(std::string(r.kind[3]), "C");
                          EXPECT_EQ(std::string(r.account[3]), "PC100");
                          EXPECT_NEAR(r.amount[3], -10, 1e-9);
                          EXPECT_NEAR(r.nonrec[3], 10, 1e-9);
                      }
                      // One goods row and c.rows written rows come first, so this is the first row
                      // that must be blank.
                      EXPECT_EQ(std::string(r.account[1 + c.rows]), "");
                  }).status,
                  0);
    }
    set_projects({});
}

// The goods amount of 110 includes 10 of non-recoverable VAT, so the net is 100 and the VAT 20,
// split into 10 and 10. On contra documents the positive and the negative VAT rows are each held
// against the computed 20, so -19 fails although +20 agrees.
TEST(DocumentVat, CheckPassWithVatRegisters) {
    set_projects({"DA0370"});
    put_register_code("N5", 20, "VAT200", "", 50);
    put_code("S1", 20, "VAT100");
    struct check_case {
        const char* what;
        char kind;
        const char* code;
        double goods, goods_nonrec;
        double vat_rows[2];
        double vat_nonrec;
        const char* shown;
    };
    const check_case cases[] = {
        {"agrees", ' ', "N5", 110, 10, {10, 0}, 10, "The VAT agrees"},
        {"non-recoverable differs", ' ', "N5", 110, 10, {10, 0}, 9, "non-recoverable VAT of code N5 does not agree"},
        {"contra agrees", 'C', "S1", 100, 0, {20, -20}, 0, "The VAT agrees"},
        {"contra differs", 'C', "S1", 100, 0, {20, -19}, 0, "The contra VAT of code S1 does not agree"},
    };
    for (const check_case& c : cases) {
        const auto r = in_process(
            [&c] {
                store s;
                vat_document d = record(1);
                row(d, 0, "5000", "G", c.code, c.goods);
                d.nonrec[0] = c.goods_nonrec;
                row(d, 1, "VAT", "V", c.code, c.vat_rows[0]);
                d.nonrec[1] = c.vat_nonrec;
                // The second VAT row exists only in the contra cases; the others leave it at 0 and
                // get a single VAT row.
                if (c.vat_rows[1] != 0) row(d, 2, "VAT", "V", c.code, c.vat_rows[1]);
                s.records.push_back(d);
                // The expected return value is derived from the expected message, so the two
                // cannot contradict each other within a case.
                const bool agrees = std::string(c.shown) == "The VAT agrees";
                EXPECT_EQ(vat_analysis_check("DOC", register_args(c.kind), callbacks(s)), agrees ? -1 : 0) << c.what;
            },
            "F9\nF9\n");
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.what << "\n" << r.transcript;
    }
    set_projects({});
}

// On goods of 100, X gives 50 by itself and P gives 20. With DA0691 the base of X is the partner's
// VAT, so it gives 50 % of 20 = 10.
TEST(DocumentVat, WhatAGoodsRowIsAnalysedOn) {
    // X at 50 % pairs with P at 20 %; C at 20 % is assessed on the
    // assessable value where VAT types are in use.
    put_code("P", 20, "VATP");
    cevat_row x{};
    field_set(x.vat_code, "X");
    x.rate = 50;
    field_set(x.nominal_account, "VATX");
    field_set(x.partner_code, "P");
    put_row("ce/cevat.m", x);
    put_code("C", 20, "VATC");
    cevatcv_row cv{};
    field_set(cv.base_key, "C");
    // This 'C' is a VAT type and has nothing to do with the code of the same letter or with the
    // contra kind in the arguments.
    cv.vat_type = 'C';
    put_row("ce/cevatcv.m", cv);
    struct analysed_case {
        std::initializer_list<const char*> projects;
        const char* supplier_vat;
        const char* code;
        std::vector<std::pair<std::string, double>> rows;  // account and VAT of the rows written
    };
    const analysed_case cases[] = {
        {{}, "NO", "X", {{"VATX", 50}}},
        {{}, "YES", "X", {{"VATX", 50}, {"VATP", 20}}},             // the partner on the amount too
        {{"DA0691"}, "YES", "X", {{"VATX", 10}, {"VATP", 20}}},     // X on the partner's VAT
        {{}, "NO", "C", {{"VATC", 20}}},
        {{"DA0483"}, "NO", "C", {{"VATC", 8}}},                     // on the assessable 40
    };
    for (const analysed_case& c : cases) {
        set_projects(c.projects);
        set_key("OPSUPPVAT", c.supplier_vat);
        EXPECT_EQ(in_process([&c] {
                      store s;
                      vat_document d = record(1);
                      row(d, 0, "5000", "G", c.code, 100);
                      // Differs from the amount of 100 so that the result shows which of the two
                      // was taxed: 20 or 8. The X cases carry it too and are not affected.
                      d.assessable[0] = 40;
                      s.records.push_back(d);
                      EXPECT_EQ(vat_analysis_build("DOC", args(), callbacks(s)), 0);
                      const vat_document& r = s.records[0];
                      for (size_t i = 0; i < c.rows.size(); ++i) {
                          EXPECT_EQ(std::string(r.account[i + 1]), c.rows[i].first) << c.code << " " << i;
                          EXPECT_NEAR(r.amount[i + 1], c.rows[i].second, 1e-9) << c.code << " " << i;
                      }
                      // The row after the expected ones must be blank, which in the "NO" cases
                      // shows that no partner row was written.
                      EXPECT_EQ(std::string(r.account[c.rows.size() + 1]), "") << c.code;
                  }).status,
                  0)
            << c.code << " " << c.supplier_vat;
    }
    set_key("OPSUPPVAT", nullptr);
    set_projects({});
}

TEST(DocumentVat, BaseAmountsThroughTheDocumentsRateRecord) {
    put_code("S1", 20, "VAT100");
    for (const char* project : {"", "DA0659"}) {
        // An empty name stands for no project and is turned into an empty list, since passing it
        // on would set a project with a blank name.
        if (*project) set_projects({project});
        else set_projects({});
        EXPECT_EQ(in_process([project] {
                      store s;
                      vat_document d = record(1);
                      field_set(d.currency, "USD");
                      // The exchange rate of 4 and the record's rate of 2 differ on purpose: the
                      // base amount shows which one was used.
                      d.exchange_rate = 4;
                      rate_record rr{};
                      field_set(rr.target, "GBP");
                      rr.target_decimals = 2;
                      field_set(rr.source, "USD");
                      rr.source_decimals = 2;
                      rr.rate = 2;
                      field_set(rr.op, "/");
                      // The document keeps the rate record as raw characters, so it is copied byte
                      // by byte. It must not be larger than the 135 bytes reserved for it.
                      std::memcpy(d.rate_record, &rr, sizeof rr);
                      row(d, 0, "4000", "G", "S1", 50);
                      s.records.push_back(d);
                      EXPECT_EQ(vat_analysis_build("DOC", args(), callbacks(s)), 0);
                      // 10 of VAT: ÷ 4 by the exchange rate, ÷ 2 by the rate record.
                      EXPECT_NEAR(s.records[0].base_amount[1], *project ? 5 : 2.5, 1e-9) << project;
                  }).status,
                  0);
    }
    set_projects({});
}


// The pending account is on the code in both runs, so only DA0370 decides between it and the
// nominal account. The VAT of 20 is the same either way.
TEST(DocumentVat, PendingKindPostsToThePendingAccountWithRegisters) {
    put_code("S1", 20, "VAT100");
    cevatg_row g{};
    field_set(g.base_key, "S1");
    field_set(g.pending_account, "PEND100");
    put_row("ce/cevatg.m", g);
    struct pending_case {
        std::initializer_list<const char*> projects;
        const char* account;
    };
    for (const pending_case& c : {pending_case{{"DA0370"}, "PEND100"}, pending_case{{}, "VAT100"}}) {
        set_projects(c.projects);
        EXPECT_EQ(in_process([&c] {
                      store s;
                      vat_document d = record(1);
                      row(d, 0, "4000", "G", "S1", 100);
                      s.records.push_back(d);
                      // Plain args are enough here: choosing the pending account does not depend
                      // on the non-recoverable flag.
                      EXPECT_EQ(vat_analysis_build("DOC", args('P'), callbacks(s)), 0);
                      EXPECT_EQ(std::string(s.records[0].account[1]), c.account);
                      EXPECT_NEAR(s.records[0].amount[1], 20, 1e-9);
                  }).status,
                  0)
            << c.account;
    }
    set_projects({});
}

}  // namespace
