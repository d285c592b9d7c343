// Automatic credit notes on the temporary company, on both back ends: the
// choice of the credited invoice on its form under the script driver, the
// copies and links of the orders, the run's collection and its sales
// journals with their batch numbers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/postings/sales_journal_posting/sales_journal_posting.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/tables/sales_cash_io.h"
#include "records/testing/backend_company.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/cost_helpers.h"
#include "tables/calendar.h"
#include "tables/currencies.h"
#include "tables/nominal.h"
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"

namespace {

using namespace document_print_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

class AutoCreditNotes : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        projects({"DA0611"});
        for (const char* t : {"op/ophead.m", "op/opheadn.m", "op/opdet.m", "op/opdetn.m", "op/opdeth.m",
                              "sl/slitem.m", "sl/slcust.m", "sl/sljrn.m"})
            clear_table(t);
        for (const char* k : {"OPSLPOST", "OPPREFIX", "OPPSTPREFX"}) set_key(k, nullptr);
        set_key("SLLASTJRN", "0000");
        set_key("OPLASTORD", "000100");
        setenv("SLEEP", "1", 1);
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }

    // The installed projects of the test's company, seen by this process
    // and the children it starts.
    void projects(std::initializer_list<const char*> codes) {
        static std::map<std::string, std::string> installed;
        std::string list;
        for (const char* c : codes) list += std::string(c) + "\n";
        if (installed[company()] == list) return;
        installed[company()] = list;
        const fs::path file = temp_company()->root() / company() / "projects";
        std::ofstream(file) << list;
        static int changes = 0;
        fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(10 * ++changes));
        projects_forget();
    }

    child_result child(const std::function<void()>& body, const std::string& script = "") {
        return in_process(body, script, company());
    }
};

// An order with its extension: invoiced ('8') with its invoice number
// unless given otherwise, customer C1 with statement account C1.
void put_order(const char* number, char status, const ophead_x& x = {}, char consolidated = ' ',
               const char* invoice = nullptr) {
    ophead_row h = header(number, "C1");
    h.status[0] = status;
    field_set(h.statement_account, "C1");
    field_set(h.date_entered, "01/01/24");
    field_set(h.payment_method, "PM");
    h.consol_flag[0] = consolidated;
    char number_text[16];
    std::snprintf(number_text, sizeof number_text, "IN%s", number);
    std::memcpy(h.reserved_354, invoice ? invoice : number_text, std::strlen(invoice ? invoice : number_text));
    h.net_total = 100;
    const dbi_handle table(dbi_open("op/ophead.m", 1, 0, 1));
    EXPECT_TRUE(ophead_write(table.get(), h, x)) << number << " " << errcode;
}

struct order_read {
    ophead_row h{};
    ophead_x x{};
    bool found = false;
};
order_read get_order(const char* number) {
    order_read r;
    const dbi_handle table(dbi_open("op/ophead.m", 0, 0, 0));
    r.found = ophead_read(table.get(), number, 0, r.h, r.x) != 0;
    return r;
}

ophead_x links(const char* credited = "", const char* created = "", const char* from = "",
               const char* reinvoice = "", const char* code = "", const char* match = "") {
    ophead_x x{};
    field_set(x.acn_from_order, credited);
    field_set(x.acn_created, created);
    field_set(x.from_acn, from);
    field_set(x.auto_inv_created, reinvoice);
    field_set(x.return_reason, code);
    field_set(x.match_items, match);
    return x;
}

void put_lines(const char* order, int count, const char* code = "") {
    const dbi_handle table(dbi_open("op/opdet.m", 1, 0, 1));
    for (int i = 1; i <= count; ++i) {
        opdet_row l = line(order, i, 'P', 10 * i, i);
        opdet_x x{};
        field_set(x.update_stk, "y");
        field_set(x.return_reason, code);
        EXPECT_TRUE(opdet_write(table.get(), l, x)) << order << i;
    }
}

struct line_read {
    int number;
    double price;
    std::string marker, code;
};
std::vector<line_read> lines_of(const char* order) {
    std::vector<line_read> out;
    const dbi_handle table(dbi_open("op/opdet.m", 0, 0, 0));
    opdet_row l{};
    opdet_x x{};
    for (int after = 0; opdet_next(table.get(), order, after, l, x);) {
        after = opdet_line_number(l);
        out.push_back({after, l.net_price, text(x.update_stk), text(x.return_reason)});
    }
    return out;
}

// An item of the sales ledger: account C1, the reference, the status.
void put_item(const char* reference, char status, double outstanding = 100) {
    slitem_row item{};
    field_pad(item.account, sizeof item.account, "C1");
    field_pad(item.reference, sizeof item.reference, reference);
    item.status[0] = status;
    item.outstanding = outstanding;
    std::memcpy(reinterpret_cast<char*>(&item) + 324, "CT1", 3);
    put_row("sl/slitem.m", item);
}

// The journal rows of sljrn.m in key order, as native records.
std::vector<std::string> journal_rows() {
    std::vector<std::string> rows;
    const dbi_handle table(dbi_open("sl/sljrn.m", 0, 0, 0));
    char key[64] = {};
    char row[SLCASH_NATIVE_LENGTH];
    for (slcash_read_key_first(table.get(), key, 1, 0, row, nullptr); errcode >= 0;
         slcash_read_next(table.get(), key, 0, row, nullptr, 0))
        rows.emplace_back(row, sizeof row);
    return rows;
}
std::string at(const std::string& row, int offset, size_t width) { return text(row.data() + offset, width); }

// ---------------------------------------------------------------- the choice

// The form refuses every order that cannot be credited and asks again;
// the one that can be is linked both ways and the credit note becomes its
// copy, with its own number, held, unmatched and entered today.
TEST_P(AutoCreditNotes, ChoiceRefusesWhatCannotBeCreditedAndLinksTheInvoice) {
    put_order("INV1", '8', links("", "", "", "", "DAMAGED"));
    put_order("INV7", '7');
    put_order("CN1", '8');
    put_order("INV2", '8', links("", "CN9"));
    put_order("INV3", '8', {}, 'O');
    const struct {
        const char* typed;
        const char* why;
    } refused[] = {{"INV7", "not invoiced"},
                   {"CN1", "a credit note"},
                   {"INV2", "already credited"},
                   {"INV3", "a consolidated invoice"},
                   {"NONE", "missing"}};
    std::string script;
    for (const auto& r : refused) script += std::string("=") + r.typed + "\nF9\nENTER\n";
    script += "=INV1\nF9\n";
    const child_result r = child([] {
        ophead_row credit = header("CN5", "C9");
        ophead_x credit_x{};
        EXPECT_EQ(acn_from_invoice(-1, credit, credit_x), -1);
        EXPECT_EQ(text(credit.order_number), "CN5");
        EXPECT_EQ(text(credit.customer), "C1") << "the copy of the invoiced order";
        EXPECT_EQ(credit.hold[0], 'H');
        EXPECT_EQ(text(credit_x.acn_from_order), "INV1");
        EXPECT_EQ(text(credit_x.match_items), "n");
        EXPECT_EQ(text(credit_x.return_reason), "DAMAGED");
        EXPECT_EQ(text(credit.date_entered), datconv(today()));
        EXPECT_EQ(text(credit.invoice_date), "");
        EXPECT_EQ(text(credit.payment_method), "");
    }, script);
    ASSERT_EQ(r.status, 0) << r.transcript;
    for (const auto& c : refused)
        EXPECT_NE(r.transcript.find(std::string("POPUP invalid_orig_inv (\"") + c.typed), std::string::npos)
            << c.why << "\n" << r.transcript;
    EXPECT_EQ(text(get_order("INV1").x.acn_created), "CN5");
    EXPECT_EQ(text(get_order("INV2").x.acn_created), "CN9");
    for (const char* untouched : {"INV7", "CN1", "INV3"}) EXPECT_EQ(text(get_order(untouched).x.acn_created), "");
}

// Leaving the form changes nothing.
TEST_P(AutoCreditNotes, LeavingTheChoiceChangesNothing) {
    put_order("INV1", '8');
    const child_result r = child([] {
        ophead_row credit = header("CN5", "C9");
        ophead_x credit_x{};
        EXPECT_EQ(acn_from_invoice(-1, credit, credit_x), 0);
        EXPECT_EQ(text(credit.customer), "C9");
        EXPECT_EQ(text(credit_x.acn_from_order), "");
    }, "=INV1\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(text(get_order("INV1").x.acn_created), "");
}

// ---------------------------------------------------------------- copy, re-invoice and unlinks

// The credit note's copy carries every line of the invoice, marked as not
// copied again, with the credit note's line code; the re-invoice made from
// it carries them too, without a line code, and the three orders point at
// each other: invoice -> credit note -> re-invoice -> credit note.
TEST_P(AutoCreditNotes, CopyAndReinvoiceCarryEveryLineAndBothLinks) {
    put_order("INV1", '8', links("", "CN5"));
    put_lines("INV1", 3, "OLD");
    put_lines("OTHER", 2);
    put_order("CN5", '7', links("INV1", "", "", "", "DAMAGED", "y"));
    const child_result r = child([] {
        const order_read cn = get_order("CN5");
        EXPECT_EQ(acn_copy_lines("INV1", "CN5", "ACN", cn.h, cn.x), 3);
        char number[16] = {};
        EXPECT_EQ(acn_create(get_order("CN5").h, get_order("CN5").x, number), -1);
        EXPECT_EQ(std::string(rtrim(number)), "000101");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<line_read> credit = lines_of("CN5"), reinvoice = lines_of("000101");
    ASSERT_EQ(credit.size(), 3u);
    ASSERT_EQ(reinvoice.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(credit[i].number, i + 1);
        EXPECT_DOUBLE_EQ(credit[i].price, 10.0 * (i + 1));
        EXPECT_EQ(credit[i].marker, "n");
        EXPECT_EQ(credit[i].code, "DAMAGED");
        EXPECT_EQ(reinvoice[i].number, i + 1);
        EXPECT_EQ(reinvoice[i].marker, "n");
        EXPECT_EQ(reinvoice[i].code, "");
    }
    EXPECT_EQ(lines_of("OTHER").size(), 2u);
    const order_read made = get_order("000101");
    ASSERT_TRUE(made.found);
    EXPECT_EQ(made.h.status[0], '7');
    EXPECT_EQ(made.h.hold[0], 'H');
    EXPECT_EQ(text(made.x.from_acn), "CN5");
    EXPECT_EQ(text(made.x.acn_from_order), "");
    EXPECT_EQ(text(made.x.match_items), "");
    EXPECT_EQ(text(made.h.payment_method), "") << "the customer C1 has no row, so no payment method";
    EXPECT_EQ(text(get_order("CN5").x.auto_inv_created), "000101");
    EXPECT_EQ(text(get_order("CN5").x.acn_from_order), "INV1");
    EXPECT_EQ(key_value("OPLASTORD"), "000101");

    // The credit note going away clears the links that point at it.
    const child_result u = child([] { EXPECT_EQ(acn_unlink_orders(get_order("CN5").x), 0); });
    ASSERT_EQ(u.status, 0) << u.transcript;
    EXPECT_EQ(text(get_order("INV1").x.acn_created), "");
    EXPECT_EQ(text(get_order("000101").x.from_acn), "");
}

// A re-invoice that cannot be finished writes nothing: here the credit
// note it would link back to is not on file.
TEST_P(AutoCreditNotes, FailedReinvoiceAnswersZeroAndWritesNothing) {
    put_lines("CN6", 2);
    const child_result r = child([] {
        ophead_row credit = header("CN6", "C1");
        const ophead_x credit_x = links("INV1", "", "", "", "", "y");
        EXPECT_EQ(acn_create(credit, credit_x), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(get_order("000101").found);
    EXPECT_TRUE(lines_of("000101").empty());
    EXPECT_FALSE(get_order("CN6").found);
}

// An unlink reads the order with lock before it rewrites it: while
// another user holds the order it waits, and a run that gives up leaves
// the order as it was rather than writing over the other user's row.
TEST_P(AutoCreditNotes, UnlinkWaitsForAHeldOrder) {
    put_order("INV1", '8', links("", "CN5"));
    with_row_locked("op/ophead.m", "INV1", [&] {
        // A clerk is asked at every try; a run without a clerk gives up at
        // the bound of its wait.
        // The script's end ends the program.
        const child_result asked =
            in_child([] { EXPECT_EQ(acn_unlink_orders(links("INV1")), -1); }, "ENTER\nENTER\n", company());
        EXPECT_NE(asked.status, 0) << "the clerk is asked until he is answered";
        EXPECT_NE(asked.transcript.find("POPUP order_locked (\"INV1\")"), std::string::npos) << asked.transcript;
        const child_result run =
            in_child([] { EXPECT_EQ(acn_unlink_orders(links("INV1")), -1); }, "", company(), false);
        EXPECT_EQ(run.status, 0);
    }, company());
    EXPECT_EQ(text(get_order("INV1").x.acn_created), "CN5");
    EXPECT_NE(slurp(runlog_path()).find(fmsg("acn_order_locked", "INV1")), std::string::npos);
    const child_result r = child([] { EXPECT_EQ(acn_unlink_orders(links("INV1")), 0); });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(text(get_order("INV1").x.acn_created), "");
}

// With DA0514 a copied line takes its history row under the new line key
// (the repository key of the target order with the old identifier); a line
// without a history row gets none.
TEST_P(AutoCreditNotes, CopiedLineTakesItsHistoryRowOnly) {
    projects({"DA0611", "DA0514"});
    put_order("INV1", '8');
    put_lines("INV1", 2);
    opdeth_row h{};
    field_set(h.link_key, "INV1         1");
    field_set(h.line_key, "INV1      ID000001");
    put_row("op/opdeth.m", h);
    const child_result r = child([] {
        const order_read cn{};
        EXPECT_EQ(acn_copy_lines("INV1", "CN5", "ACN", cn.h, cn.x), 2);
    });
    projects({"DA0611"});
    ASSERT_EQ(r.status, 0) << r.transcript;
    std::map<std::string, std::string> history;
    const dbi_handle table(dbi_open("op/opdeth.m", 0, 0, 0));
    for (int s = dbi_read(table.get(), DBI_FIRST, nullptr, 1, 0, &h, sizeof h); s >= 0;
         s = dbi_read(table.get(), DBI_NEXT, nullptr, 1, 0, &h, sizeof h))
        history[text(h.link_key)] = text(h.line_key);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history["CN5          1"], "CN5       ID000001");
    EXPECT_EQ(history.count("CN5          2"), 0u);
}

// ---------------------------------------------------------------- collection

// A credit note to be matched is collected only when the run posts to the
// sales ledger and the invoice it credits is still open; otherwise the run
// log names it. One not to be matched is passed by in silence.
TEST_P(AutoCreditNotes, CollectionNeedsPostingAndAnOpenInvoice) {
    put_order("INV1", '8');
    put_order("INV2", '8');
    put_item("ININV1", ' ');
    put_item("ININV2", 'C');
    const struct {
        const char* credited;
        const char* match;
        int sl_post;
        int answer;
        const char* logged;
    } cases[] = {{"INV1", "y", -1, -1, ""},
                 {"INV2", "y", -1, 0, "no_acn_post_2"},
                 {"INV1", "y", 0, 0, "no_acn_post_1"},
                 {"INV1", "n", -1, 0, ""},
                 {"", "y", -1, 0, ""}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(runlog_path(), ec);
        const child_result r = child([&] {
            std::string path;
            ASSERT_EQ(acn_work_table_create(path), 0);
            const ophead_row credit = header("CN5", "C1");
            EXPECT_EQ(acn_collect(credit, links(c.credited, "", "", "", "", c.match), "CR0001", c.sl_post, 25.5, path),
                      c.answer);
            const dbi_handle work(dbi_open(path.c_str(), 0, 0, 0));
            char row[ACN_WORK_ROW_BYTES];
            const int read = dbi_read(work.get(), DBI_FIRST, nullptr, 1, 0, row, sizeof row);
            if (c.answer) {
                ASSERT_GE(read, 0);
                EXPECT_EQ(text(row, 10), "C1");
                EXPECT_EQ(text(row + 10, 12), "CR0001");
                EXPECT_EQ(text(row + 22, 12), "ININV1");
                EXPECT_DOUBLE_EQ(field_double(row + 34), 25.5);
            } else {
                EXPECT_LT(read, 0) << "no work row";
            }
        });
        ASSERT_EQ(r.status, 0) << c.credited << c.match << c.sl_post << r.transcript;
        const std::string log = slurp(runlog_path());
        if (*c.logged) {
            EXPECT_NE(log.find(fmsg(c.logged, "CN5")), std::string::npos) << c.logged << ": " << log;
        } else {
            EXPECT_EQ(log.find("CN5"), std::string::npos) << log;
        }
    }
}

// ---------------------------------------------------------------- batch numbers

// SLLASTJRN gives the next number without journal rows, 9999 followed by
// 0001, stored back as the key's value.
TEST_P(AutoCreditNotes, NextJournalBatchSkipsUsedNumbersAndWraps) {
    const struct {
        const char* last;
        std::vector<const char*> used;
        const char* next;
    } cases[] = {{"9999", {}, "0001"}, {"0005", {"SJ0006", "SJ0007"}, "0008"}, {"9998", {"SJ9999"}, "0001"},
                 {"", {}, "0001"}};
    for (const auto& c : cases) {
        clear_table("sl/sljrn.m");
        set_key("SLLASTJRN", c.last);
        for (const char* used : c.used) {
            char row[SLCASH_NATIVE_LENGTH] = {};
            std::snprintf(row, 30, "%-6.6s%-8.8s%-10.10s/001", used, "C1", "X/001");
            const dbi_handle table(dbi_open("sl/sljrn.m", 1, 0, 1));
            slcash_write(table.get(), row, nullptr, 0);
            ASSERT_GE(errcode, 0) << used;
        }
        const child_result r = child([&] {
            char batch[8] = {};
            const dbi_handle table(dbi_open("sl/sljrn.m", 0, 0, 0));
            EXPECT_EQ(acn_next_journal_batch(batch, table.get()), -1);
            EXPECT_STREQ(batch, c.next);
        });
        ASSERT_EQ(r.status, 0) << c.last << r.transcript;
        EXPECT_EQ(key_value("SLLASTJRN"), c.next);
    }
}

// A missing or held SLLASTJRN gives no number, after its pop-up.
TEST_P(AutoCreditNotes, NextJournalBatchRefusedWithoutItsKey) {
    const auto refused = [&](const char* popup) {
        const child_result r = child([] {
            char batch[8] = {};
            const dbi_handle table(dbi_open("sl/sljrn.m", 0, 0, 0));
            EXPECT_EQ(acn_next_journal_batch(batch, table.get()), 0);
        }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("POPUP ") + popup), std::string::npos) << r.transcript;
    };
    with_row_locked("sysdir.m", "SLLASTJRN", [&] { refused("system_key_locked"); }, company());
    EXPECT_EQ(key_value("SLLASTJRN"), "0000");
    set_key("SLLASTJRN", nullptr);
    refused("system_key_invalid");
}

// Every number of the series has journal rows: the search stops after
// one cycle with "numbers_exhausted", and the key keeps its value.
TEST_P(AutoCreditNotes, NextJournalBatchStopsAfterOneCycle) {
    set_key("SLLASTJRN", "0500");
    {
        const dbi_handle table(dbi_open("sl/sljrn.m", 1, 0, 1));
        dbi_transaction transaction;
        for (int n = 1; n <= 9999; ++n) {
            char row[SLCASH_NATIVE_LENGTH] = {};
            std::snprintf(row, 30, "SJ%04d%-8.8s%-10.10s/001", n, "C1", "X/001");
            slcash_write(table.get(), row, nullptr, 0);
            ASSERT_GE(errcode, 0) << n;
        }
        ASSERT_EQ(transaction.commit(), 0);
    }
    const child_result r = child([] {
        char batch[8] = {};
        const dbi_handle table(dbi_open("sl/sljrn.m", 0, 0, 0));
        EXPECT_EQ(acn_next_journal_batch(batch, table.get()), 0);
    }, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP numbers_exhausted (\"SLLASTJRN\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("SLLASTJRN"), "0500");
}

// ---------------------------------------------------------------- journals

// The work rows of a run become journal lines of at most 999 a batch:
// each line its own transaction numbered from 001 in its batch, setting
// the credited invoice against the credit note; the next batch starts
// with the row after the last one journaled.
TEST_P(AutoCreditNotes, JournalBatchesHoldAtMost999Lines) {
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.name, "First customer");
    field_set(customer.alpha, "FIRST");
    field_set(customer.currency, "EUR");
    put_row("sl/slcust.m", customer);
    put_item("INVOICE1", ' ');
    set_key("SLLASTJRN", "9999");
    const child_result r = child([] {
        std::string path;
        ASSERT_EQ(acn_work_table_create(path), 0);
        {
            const dbi_handle work(dbi_open(path.c_str(), 1, 0, 1));
            dbi_transaction transaction;
            for (int i = 1; i <= 1000; ++i) {
                char row[ACN_WORK_ROW_BYTES] = {};
                field_set(row, 10, "C1");
                std::snprintf(row + 10, 12, "CR%06d", i);
                field_set(row + 22, 12, "INVOICE1");
                field_put_double(row + 34, i);
                ASSERT_GE(dbi_write(work.get(), row, sizeof row, 0), 0);
            }
            transaction.commit();
        }
        acn_journal(path);
        dbi_drop(path.c_str(), 0, 0);
    }, "F9\nENTER\nENTER\nF9\nENTER\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<std::string> rows = journal_rows();
    ASSERT_EQ(rows.size(), 1000u);
    std::map<std::string, int> per_batch;
    std::set<std::string> credit_notes;
    for (const std::string& row : rows) {
        ++per_batch[row.substr(0, 6)];
        credit_notes.insert(at(row, sljrn_item_at(2), 12));
    }
    EXPECT_EQ(per_batch["SJ0001"], 999);
    EXPECT_EQ(per_batch["SJ0002"], 1);
    EXPECT_EQ(credit_notes.size(), 1000u) << "every work row journaled once";
    EXPECT_EQ(key_value("SLLASTJRN"), "0002");

    const std::string& first = rows[0];
    EXPECT_EQ(first.substr(0, 28), "SJ0001C1      SJ0001/001/001");
    EXPECT_EQ(at(first, SLJRN_DATE, 10), datconv(today()));
    EXPECT_EQ(at(first, 44, 34), "First customer");
    EXPECT_EQ(at(first, 78, 10), "FIRST");
    EXPECT_EQ(at(first, SLJRN_CURRENCY, 4), "EUR");
    EXPECT_EQ(at(first, SLJRN_SECOND_REFERENCE, 12), fmsg("ACN_post").substr(0, 10));
    EXPECT_EQ(at(first, sljrn_item_at(1), 12), "INVOICE1");
    EXPECT_EQ(at(first, sljrn_item_at(2), 12), "CR000001");
    EXPECT_DOUBLE_EQ(field_double(first.data() + sljrn_allocation_at(1)), 1);
    EXPECT_DOUBLE_EQ(field_double(first.data() + sljrn_allocation_at(2)), -1);
    EXPECT_EQ(at(first, SLJRN_CONTRA_CODE, 4), "CT1");
    EXPECT_EQ(at(first, SLJRN_POSTING_DATE, 9), datconv(today()));
    const std::string& last_of_first = rows[998];
    EXPECT_EQ(at(last_of_first, SLJRN_REFERENCE, 10), "SJ0001/999");
    const std::string& second = rows[999];
    EXPECT_EQ(at(second, SLJRN_REFERENCE, 10), "SJ0002/001");
    EXPECT_EQ(at(second, sljrn_item_at(2), 12), "CR001000") << "the row after the last one journaled";
}

// An empty work table journals nothing and takes no batch number.
TEST_P(AutoCreditNotes, EmptyWorkTableJournalsNothing) {
    const child_result r = child([] {
        std::string path;
        ASSERT_EQ(acn_work_table_create(path), 0);
        EXPECT_EQ(acn_journal(path), 0);
        dbi_drop(path.c_str(), 0, 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(journal_rows().empty());
    EXPECT_EQ(key_value("SLLASTJRN"), "0000");
}

BACKEND_TESTS(AutoCreditNotes);

// ---------------------------------------------------------------- posting the journals

// The keys of a journal posting with nominal postings: F9, the two
// progress pop-ups and the closing one.
constexpr const char* kPostKeys = "F9\nENTER\nENTER\nENTER\n";

// The journals posted for real: the sales ledger with its nominal accounts
// in fixed-account mode, an invoice and the credit note that credits it,
// both open.
class AcnJournalPosting : public AutoCreditNotes {
protected:
    void SetUp() override {
        AutoCreditNotes::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nljrn.m", "ce/cencur.m", "sl/slinvx.m", "sl/slxref.m", "sl/slxrefr.m", "ce/cecaldr.m"})
            clear_table(t);
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},    {"NLACSTR", nullptr},     {"NLPERIOD", "12"},
            {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},   {"BASECURR", "GBP"},      {"NLCURRTYPE", "01"},
            {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},     {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"}, {"NLYDETBAL", "YES"},  {"NLADETBAL", "YES"},
            {"NLADJPRINT", "YES"},  {"NLADJOPEN", "YES"},    {"NLMULTI", nullptr},     {"NLREPTBAL", nullptr},
            {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr},  {"NLLASTJRN", "000000012 "},
            {"NL_INSTAL", "YES"},   {"SLNLPOST", "YES"},     {"SLPERIOD", "12"},       {"SLYEAR", "2026"},
            {"SLCURRTYPE", "01"},   {"SLCONTPOST", "DETAIL"}, {"SLJRNPOST", "NO"},     {"SLMULTCOMP", "NO"},
            {"SLNLCONTRL", "1100-100"}, {"SLNLJRNACC", "1200-100"}, {"NLGROUPNO", "0000000100"},
            {"CM_INSTAL", "NO"},    {"SLCONTMETH", "0"},     {"FINPERCAL", "FIN"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        for (const char* code : {"1100", "1100-100", "1200", "1200-100", "9999", "9999-999"}) {
            nlmast_row r{};
            field_set(r.nominal_code, code);
            field_set(r.description, std::string("Code ") + code);
            r.direct_posting = 'Y';
            r.status = ' ';
            put_row("nl/nlmast.m", r);
        }
        cencur_row c{};
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_b, "GBP", 3);
        c.terminator = '\0';
        field_set(c.description, "GBP");
        field_set(c.operator_, "*");
        c.decimals = 2;
        put_row("ce/cencur.m", c);
        cencur_row t{};
        std::memset(&t, ' ', 11);
        std::memcpy(t.currency_type, "01", 2);
        t.terminator = '\0';
        field_set(t.type_description, "Daily");
        put_row("ce/cencur.m", t);
        // The financial period of today.
        const std::string day = datconv4(today());
        cecaldr_row period{};
        field_pad(period.calendar, sizeof period.calendar, "FIN");
        field_pad(period.year, sizeof period.year, day.substr(6, 4));
        field_pad(period.period, sizeof period.period, day.substr(3, 2));
        field_pad(period.calendar2, sizeof period.calendar2, "FIN");
        field_pad(period.start_date, sizeof period.start_date, day.substr(6, 4) + day.substr(3, 2) + "01");
        put_row("ce/cecaldr.m", period);
        slcust_row customer{};
        field_set(customer.customer, "C0000001");
        field_set(customer.name, "Customer C0000001");
        put_row("sl/slcust.m", customer);
        open_item("INV1", 150, "INV");
        open_item("CRN1", -150, "CRN");
        setenv("INTPHASE", "4", 1);
    }
    void TearDown() override {
        unsetenv("INTPHASE");
        AutoCreditNotes::TearDown();
    }

    static void open_item(const char* reference, double open, const char* type) {
        slitem_row r{};
        field_pad(r.account, sizeof r.account, "C0000001");
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, type);
        r.base_amount = r.currency_amount = r.outstanding = r.outstanding_currency = open;
        field_set(r.status, "O");
        field_set(r.control_account, "1100-100");
        put_row("sl/slitem.m", r);
        slinvx_row x{};
        field_pad(x.account, sizeof x.account, "C0000001");
        field_pad(x.reference, 10, reference);
        put_row("sl/slinvx.m", x);
    }
    static slitem_row item(const char* reference) {
        slitem_row r{};
        const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r);
        return r;
    }
    // A work table with the pair of the credit note CRN1 crediting INV1.
    static std::string work_table() {
        std::string path;
        EXPECT_EQ(acn_work_table_create(path), 0);
        char row[ACN_WORK_ROW_BYTES] = {};
        field_set(row, 10, "C0000001");
        field_set(row + 10, 12, "CRN1");
        field_set(row + 22, 12, "INV1");
        field_put_double(row + 34, 150);
        const dbi_handle work(dbi_open(path.c_str(), 1, 0, 1));
        EXPECT_GE(dbi_write(work.get(), row, sizeof row, 0), 0);
        return path;
    }
    static std::string flags() {
        std::string out;
        for (const std::string& row : journal_rows()) out += row[SLJRN_POSTED];
        return out;
    }
};

// The journal of a credit note sets it against the invoice it credits:
// both items closed by one posting of its own batch.
TEST_P(AcnJournalPosting, JournalClosesTheInvoiceAndItsCreditNote) {
    const child_result r = child([] {
        const std::string path = work_table();
        EXPECT_EQ(acn_journal(path), 1);
        dbi_drop(path.c_str(), 0, 0);
    }, kPostKeys);
    ASSERT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    EXPECT_EQ(flags(), "Y") << slurp(runlog_path());
    EXPECT_DOUBLE_EQ(item("INV1").outstanding, 0);
    EXPECT_DOUBLE_EQ(item("CRN1").outstanding, 0);
    EXPECT_EQ(item("INV1").status[0], 'C');
    EXPECT_EQ(item("CRN1").status[0], 'C');
    EXPECT_EQ(key_value("SLLASTJRN"), "0001");
}

// A run killed while it posts the batch leaves its lines whole and
// unposted and neither item touched; the next run posts the batch it left,
// once.
// Whether a posting file of the sales journal posting ("sln...") lies in
// the company's folders.
bool nominal_files_left(const fs::path& root) {
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind("sln", 0) == 0) return true;
    return false;
}

TEST_P(AcnJournalPosting, BatchOfAKilledRunIsPostedOnceByTheNext) {
    // With SLJRNPOST held elsewhere the posting waits at its very end,
    // every item and cross reference made, when it is killed.
    with_row_locked("sysdir.m", "SLJRNPOST", [&] {
        const fs::path dir = temp_company()->root();
        const std::string script = (dir / "acn-kill-script").string();
        const std::string transcript = (dir / "acn-kill-transcript").string();
        { std::ofstream(script) << kPostKeys; }
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(company());
            screen_configure(script, transcript);
            unsetenv("SLEEP");
            acn_journal(work_table());
            _exit(0);
        }
        // The posting's nominal files are made as its journals post and
        // consumed by the nominal posting; once they are gone the wait for
        // SLJRNPOST follows at once. A loaded machine gets half a minute.
        for (int i = 0; i < 60 && slurp(transcript).find("Posting the journals") == std::string::npos; ++i)
            usleep(500 * 1000);
        bool made = false;
        for (int i = 0; i < 3000; ++i) {
            const bool left = nominal_files_left(dir);
            made = made || left;
            if (!left && (made || i >= 500)) break;
            usleep(10 * 1000);
        }
        sleep(1);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << slurp(transcript);
        EXPECT_FALSE(nominal_files_left(dir)) << "killed before its nominal posting";
        // The clerk is told of the nominal posting once it is kept, and it
        // never was.
        EXPECT_EQ(slurp(transcript).find("Posting to the nominal ledger"), std::string::npos) << slurp(transcript);
        db_company_open(company());
    }, company());
    EXPECT_EQ(flags(), "N");
    EXPECT_DOUBLE_EQ(item("INV1").outstanding, 150);
    EXPECT_DOUBLE_EQ(item("CRN1").outstanding, -150);
    EXPECT_EQ(key_value("SLJRNPOST"), "NO");

    const auto left = [&](int expected) {
        const child_result r = child([&] { EXPECT_EQ(acn_post_left_batches(), expected); }, kPostKeys);
        EXPECT_EQ(r.status, 0) << r.transcript << slurp(runlog_path());
    };
    left(1);
    EXPECT_EQ(flags(), "Y");
    EXPECT_DOUBLE_EQ(item("INV1").outstanding, 0);
    EXPECT_DOUBLE_EQ(item("CRN1").outstanding, 0);
    EXPECT_NE(slurp(runlog_path()).find(fmsg("acn_batch_left_posted", "SJ0001")), std::string::npos);
    left(0);
    EXPECT_EQ(flags(), "Y");
}

BACKEND_TESTS(AcnJournalPosting);

}  // namespace
