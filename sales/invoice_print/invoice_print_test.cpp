// The print side of the invoice run on a temporary company, through the
// real print runtime and tables: the spool a document goes to, the EDI
// day tables with their overwrite, the page continuation, the tail's VAT
// table, a bundle header's totals and the letter pre-pass. The document's
// values are set in the context as the document unit leaves them.
#include "sales/invoice_print/invoice_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/ledgers/payment_terms/payment_tables.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/common_currency.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/lists/linked_list.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_print/invoice_print_test_support.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/excise.h"
#include "tables/payment_terms.h"
#include "tables/price_browses.h"
#include "tables/sales_despatch_print.h"
#include "tables/sales_document_print.h"
#include "tables/sales_invoice_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

using namespace common_test;
using namespace invoice_print_test;

TempCompanyEnvironment* const company = temp_company();

class InvoicePrint : public ::testing::Test {
protected:
    invoice_run_context ctx;
    app_context_scope application{"op", "spool_invoices", 10};

    void SetUp() override {
        // Bills of exchange by category are installed before anything asks
        // for them: the process keeps an "off" answer.
        static const bool letters = [] {
            install_projects({"DA0417"});
            return true;
        }();
        (void)letters;
        for (const char* t : {"ce/cevat.m", "op/ophead.m", "op/opdet.m", "eo/eostatic.m"}) clear_table(t);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        set_key("EOFILESDD", "eo");
        set_key("OPSUPPVAT", nullptr);
        set_key("OPVATCODE", "ABCD");
        ctx = invoice_run_context{};
        invp_invoice_print_install(ctx.units);
        ctx.doc_decimals = 2;
        ctx.stock_qty_decimals = 2;
        ctx.opdet_handle = -1;
        header("OP7");
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
    }
    void TearDown() override { invp_spools_close(ctx); }

    void header(const char* order, char status = '7') {
        ctx.order_header = ophead_row{};
        std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", order);
        field_set(ctx.order_header.customer, "C1");
        field_set(ctx.order_header.statement_account, "C1");
        ctx.order_header.status[0] = status;
        std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "IN/%07d", 42);
        field_set(ctx.doc_date, "18/12/26");
    }

    // One whole document as the order loop and the document unit run it.
    void document(const std::vector<opdet_row>& lines) { edi_result = print_document(ctx, lines); }
    int edi_result = 0;

    void edi_partner(const char* account) {
        eostatic_row row{};
        field_set(row.customer, account);
        row.export_flag = 'Y';
        put_row("eo/eostatic.m", row);
        ctx.edi_invoices = -1;
        edi_start();
    }
    // The EDI tables as the engine's start-up opens them.
    void edi_start() { ASSERT_EQ(ctx.units.edi_open(ctx), 0); }
};

// ------------------------------------------------------------------ spools

TEST_F(InvoicePrint, DocumentsGoToTheSpoolOfTheirKindAndStream) {
    struct route_case {
        const char* order;
        char produce, direct_debit;
        int stream;
        const char* title;
    } cases[] = {
        {"OP1", ' ', ' ', INVP_STREAM_NORMAL, "Invoices"},
        {"CN1", ' ', ' ', INVP_STREAM_NORMAL, "Credit notes"},
        {"OP2", ' ', 'D', INVP_STREAM_DIRECT_DEBIT, "Direct debit invoices"},
        {"OP3", 'N', 'D', INVP_STREAM_SEPARATE, "Invoices not printed"},
        {"CN2", 'N', ' ', INVP_STREAM_SEPARATE, "Credit notes not printed"},
        {"CN3", ' ', ' ', INVP_STREAM_NORMAL, "Credit notes"},
    };
    for (const route_case& c : cases) {
        header(c.order);
        ctx.order_header.produce_invs[0] = c.produce;
        ctx.order_header.direct_debit[0] = c.direct_debit;
        document({order_line(c.order, 1, 'P', 10, 1, "S")});
        EXPECT_EQ(ctx.stream, c.stream) << c.order;
        EXPECT_EQ(ctx.is_credit_note != 0, c.order[0] == 'C') << c.order;
    }
    EXPECT_EQ(ctx.open_spool_count, 5);
    invp_spools_close(ctx);
    int credit_spools = 0;
    const std::string credits = spool_of("Credit notes", &credit_spools);
    EXPECT_EQ(credit_spools, 1) << "the second credit note only adds to the open spool";
    EXPECT_EQ(occurrences(credits, "CREDIT NOTE"), 2);
    EXPECT_NE(spool_of("Invoices not printed").find("OP3"), std::string::npos);
    for (const spool_info& info : spool_list(spool_dir())) {
        if (info.title == "Invoices not printed") {
            EXPECT_TRUE(info.background);
        }
    }
}

TEST_F(InvoicePrint, NoSpoolIsOpenedBeyondTwelve) {
    ctx.open_spool_count = 12;
    EXPECT_EQ(ctx.units.choose_spool(ctx), 1);
    // A spool already open still takes documents.
    ctx.open_spool_count = 0;
    ASSERT_EQ(ctx.units.choose_spool(ctx), 0);
    ctx.open_spool_count = 12;
    EXPECT_EQ(ctx.units.choose_spool(ctx), 0);
}

// ------------------------------------------------------------------ EDI

struct edi_rows {
    std::vector<eoinvh_row> headers;
    std::vector<eoinvd_row> details;
};

edi_rows read_edi() {
    gettime();
    edi_rows rows;
    const std::string head = "eo/" + invp_edi_table_name("eoH", sysdate);
    const std::string det = "eo/" + invp_edi_table_name("eoD", sysdate);
    for (int table = 0; table < 2; ++table) {
        const int h = dbi_open((table ? det : head).c_str(), 0, 0, 0);
        if (h < 0) continue;
        char key[64] = {};
        for (int mode = DBI_FIRST;; mode = DBI_NEXT) {
            if (table == 0) {
                eoinvh_row r{};
                if (dbi_read(h, mode, key, 1, 0, &r, sizeof r) < 0) break;
                rows.headers.push_back(r);
            } else {
                eoinvd_row r{};
                if (dbi_read(h, mode, key, 1, 0, &r, sizeof r) < 0) break;
                rows.details.push_back(r);
            }
        }
        dbi_close(h, 0);
    }
    return rows;
}

TEST_F(InvoicePrint, EdiDocumentWritesHeaderAndOneDetailPerPrintedLine) {
    gettime();
    for (const char* prefix : {"eoH", "eoD"}) dbi_drop(("eo/" + invp_edi_table_name(prefix, sysdate)).c_str(), 0, 0);
    edi_partner("C1");
    opdet_row comment = order_line("OP7", 3, 'C', 0, 0, "");
    document({order_line("OP7", 1, 'P', 100, 1, "S"), order_line("OP7", 2, 'P', 20, 2, ""), comment});
    EXPECT_EQ(ctx.stream, INVP_STREAM_EDI);
    EXPECT_EQ(edi_result, 0);
    edi_rows rows = read_edi();
    ASSERT_EQ(rows.headers.size(), 1u);
    ASSERT_EQ(rows.details.size(), 2u) << "no row for the comment line";
    static_assert(sizeof(eoinvh_row) == 892 && sizeof(eoinvd_row) == 262);
    const eoinvh_row& h = rows.headers[0];
    EXPECT_EQ(trim(field_text(h.order_number)), "OP7");
    EXPECT_EQ(trim(field_text(h.invoice_number)), "IN/0000042");
    EXPECT_EQ(trim(field_text(h.invoice_date)), "181226");
    EXPECT_EQ(std::string(h.vat_codes, 3), std::string("S\0\0", 3));
    double goods = 0, count = 0;
    std::memcpy(&goods, h.goods, 8);
    std::memcpy(&count, h.line_count, 8);
    EXPECT_DOUBLE_EQ(goods, 140.0);
    EXPECT_EQ(count, 1) << "the line without a code counts under its own";
    EXPECT_EQ(trim(field_text(rows.details[1].vat_code)), "ABC") << "OPVATCODE's first three characters";
    EXPECT_DOUBLE_EQ(rows.details[1].despatched_qty, 2);

    // Invoiced again the same day: the header is rewritten, the overwrite
    // reported, the details replaced.
    set_key("OPVATCODE", nullptr);
    std::filesystem::remove(runlog_path());
    ctx.print.reset();
    edi_start();
    document({order_line("OP7", 1, 'P', 100, 1, "")});
    rows = read_edi();
    EXPECT_EQ(rows.headers.size(), 1u);
    ASSERT_EQ(rows.details.size(), 1u);
    EXPECT_EQ(trim(field_text(rows.details[0].vat_code)), "V") << "no OPVATCODE: V";
    EXPECT_NE(slurp(runlog_path()).find("Invoice no : OP7 has been over-written in header file"), std::string::npos)
        << runlog_path() << ": " << slurp(runlog_path());
}

TEST_F(InvoicePrint, EleventhEdiVatCodeIsNotCountedAndSettlementOfZeroTotalIsZero) {
    gettime();
    for (const char* prefix : {"eoH", "eoD"}) dbi_drop(("eo/" + invp_edi_table_name(prefix, sysdate)).c_str(), 0, 0);
    edi_partner("C1");
    std::vector<opdet_row> lines;
    for (int i = 1; i <= 11; ++i) {
        char code[4];
        std::snprintf(code, sizeof code, "V%d", i);
        lines.push_back(order_line("OP7", i, 'P', 0, 1, code));
    }
    ctx.settle_disc_total = -1;
    ctx.order_header.settlement_percent = 2.5;
    document(lines);
    const edi_rows rows = read_edi();
    ASSERT_EQ(rows.headers.size(), 1u);
    EXPECT_EQ(rows.details.size(), 11u);
    EXPECT_EQ(std::string(rows.headers[0].vat_codes + 36, 2), "V1") << "the tenth slot holds V10";
    for (int i = 0; i < 10; ++i) {
        double share = -1;
        std::memcpy(&share, rows.headers[0].settlement + 8 * i, 8);
        EXPECT_EQ(share, 0) << "a zero total gives no share";
    }
}

// The EDI tables are the start-up's: once the end of the call has closed
// them, an EDI partner's document is printed as any other and writes no
// row, and the routing does not open them again behind the engine's back.
TEST_F(InvoicePrint, EdiTablesClosedByTheEndAreNotReopenedByTheRouting) {
    gettime();
    for (const char* prefix : {"eoH", "eoD"}) dbi_drop(("eo/" + invp_edi_table_name(prefix, sysdate)).c_str(), 0, 0);
    edi_partner("C1");
    ASSERT_EQ(ctx.units.edi_close(ctx), 0);
    document({order_line("OP7", 1, 'P', 100, 1, "S")});
    EXPECT_EQ(ctx.stream, INVP_STREAM_NORMAL);
    EXPECT_EQ(edi_result, 0);
    const edi_rows rows = read_edi();
    EXPECT_TRUE(rows.headers.empty());
    EXPECT_TRUE(rows.details.empty());
}

// The partner row is read whole: its invoice and credit-note modes and its
// credit-note code, which lie past the first 765 bytes, decide the stream.
TEST_F(InvoicePrint, PartnerModesDecideWhetherADocumentGoesToTheEdiSpool) {
    struct mode_case {
        const char* order;
        char invoice_mode, credit_mode;
        const char* credit_code;
        int stream;
    } cases[] = {
        {"OP1", ' ', ' ', "", INVP_STREAM_EDI},
        {"OP2", 'S', ' ', "", INVP_STREAM_NORMAL},
        {"CN1", ' ', ' ', "", INVP_STREAM_NORMAL},
        {"CN2", ' ', ' ', "CR", INVP_STREAM_EDI},
        {"CN3", ' ', 'S', "CR", INVP_STREAM_NORMAL},
    };
    gettime();
    for (const char* prefix : {"eoH", "eoD"}) dbi_drop(("eo/" + invp_edi_table_name(prefix, sysdate)).c_str(), 0, 0);
    for (const mode_case& c : cases) {
        clear_table("eo/eostatic.m");
        eostatic_row row{};
        static_assert(sizeof row == 2000);
        field_set(row.customer, "C1");
        row.export_flag = 'Y';
        row.invoice_mode = c.invoice_mode;
        row.credit_mode = c.credit_mode;
        std::memcpy(row.credit_code, c.credit_code, std::strlen(c.credit_code));
        put_row("eo/eostatic.m", row);
        ctx.edi_invoices = -1;
        ctx.print.reset();
        edi_start();
        header(c.order);
        ASSERT_EQ(ctx.units.choose_spool(ctx), 0) << c.order;
        EXPECT_EQ(ctx.stream, c.stream) << c.order;
    }
}

// ------------------------------------------------------------------ shipping details

// A print of a ship note in the shipping history.
stshist_row ship_print(const char* order, const char* number, int sequence, const char* newest, double first,
                       double last, long printed) {
    stshist_row r{};
    std::snprintf(r.ship_key, sizeof r.ship_key, "01%10.10s%3d", number, sequence);
    std::snprintf(r.source, sizeof r.source, "OP%-10.10s", order);
    std::snprintf(r.first_form, sizeof r.first_form, "01%010.0f", first);
    if (last >= 0) std::snprintf(r.last_form, sizeof r.last_form, "%010.0f", last);
    field_set(r.newest, newest);
    r.date_printed = static_cast<int32_t>(printed);
    return r;
}

// The shipping details print once per source order, from the newest print
// of its ship note; an order without one prints them blank.
TEST_F(InvoicePrint, ShippingDetailsPrintOncePerSourceOrderFromTheNewestPrint) {
    clear_table("st/stshist.m");
    const long day = datchk("15/12/26");
    for (const stshist_row& r : {ship_print("OP7", "0000000011", 1, "Y", 5, 5, day - 1),
                                 ship_print("OP7", "0000000011", 2, "N", 8, 9, day),
                                 ship_print("OP70", "0000000070", 1, "N", 70, 70, day),
                                 ship_print("OP8", "0000000012", 1, "N", 20, 20, day)})
        put_row("st/stshist.m", r);
    for (const char* order : {"OP7", "OP8", "OP9"}) {
        header(order);
        document({order_line(order, 1, 'P', 10, 1, "S"), order_line(order, 2, 'P', 10, 1, "S")});
    }
    invp_spools_close(ctx);
    const std::string text = spool_of("Invoices");
    EXPECT_EQ(occurrences(text, "Ship note "), 2) << "OP9 has no ship note: no block of empty labels\n" << text;
    EXPECT_EQ(occurrences(text, "Ship note 0000000011   form 0000000008 to   0000000009\n          printed    15/12/26\n"), 1)
        << "the newest print, its forms 8 to 9\n" << text;
    EXPECT_EQ(occurrences(text, "0000000005"), 0) << "not the earlier print";
    EXPECT_EQ(occurrences(text, "0000000070"), 0) << "OP70 is another order";
    EXPECT_NE(text.find("Ship note 0000000012   form 0000000020\n"), std::string::npos) << "one form: no 'to'\n" << text;
    const size_t op9 = text.find("Order   OP9");
    ASSERT_NE(op9, std::string::npos) << text;
    EXPECT_EQ(text.find("Ship note", op9), std::string::npos) << "no history: no shipping block\n" << text;
    EXPECT_EQ(text.find("despatched", op9), std::string::npos) << "no history: no shipping block\n" << text;
}

// ------------------------------------------------------------------ texts

// Stores the texts (text, print code) of a document.
void store_texts(int type, const char* key, const std::vector<std::pair<const char*, const char*>>& texts) {
    ll_list list{};
    xtext_list_init(&list);
    for (const auto& [text, code] : texts) {
        xtext_line line{};
        field_set(line.text, text);
        field_set(line.prin, code);
        ll_write(&list, &line);
    }
    ASSERT_EQ(xtext_save(type, &list, key, 0), 0);
    ll_destroy(&list);
}

// With the texts installed, an order's header texts (with OPDELINP) and
// invoice header texts print once, before its first line; each line's
// texts follow it. Only texts that belong on invoices print.
TEST_F(InvoicePrint, OrderAndLineTextsPrintWhereTheyBelong) {
    install_projects({"DA0720", "DA0417"});
    for (const char* order : {"OP7", "OP8"}) {
        store_texts(XTEXT_ORDER_HEADER, order, {{"Order text shown", "d"}, {"Order text hidden", "dx"}});
        store_texts(XTEXT_INVOICE_HEADER, order, {{"Invoice text shown", "ds"}, {"Invoice text hidden", "d"}});
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%-10.10s%4d", order, 2);
        store_texts(XTEXT_ORDER_LINE, line_key, {{"Line text shown", "di"}, {"Line text hidden", "dx"}});
    }
    struct text_case {
        const char* order;
        const char* delivery_texts;  // OPDELINP
        int order_texts;
    } cases[] = {{"OP7", "YES", 1}, {"OP8", nullptr, 0}};
    for (const text_case& c : cases) {
        set_key("OPDELINP", c.delivery_texts);
        header(c.order);
        document({order_line(c.order, 1, 'P', 10, 1, "S"), order_line(c.order, 2, 'P', 10, 1, "S")});
        invp_spools_close(ctx);
        const std::string text = spool_of("Invoices");
        const std::string doc = text.substr(text.find(std::string("Order   ") + c.order));
        EXPECT_EQ(occurrences(doc, "Order text shown"), c.order_texts) << c.order << doc;
        EXPECT_EQ(occurrences(doc, "Invoice text shown"), 1) << c.order;
        EXPECT_EQ(occurrences(doc, "Line text shown"), 1) << c.order;
        for (const char* hidden : {"Order text hidden", "Invoice text hidden", "Line text hidden"})
            EXPECT_EQ(occurrences(doc, hidden), 0) << c.order << " " << hidden;
        EXPECT_LT(doc.find("Invoice text shown"), doc.find("PROD1 "));
        EXPECT_LT(doc.find("PROD2 "), doc.find("Line text shown"));
    }
    install_projects({"DA0417"});
    set_key("OPDELINP", nullptr);
}

// ------------------------------------------------------------------ letters and bank details

// The letters unit as a test double: the letter terms and the bank
// details it is given.
std::vector<invp_letter_term> double_terms;
std::vector<invp_letter_term> terms_of(const char*) { return double_terms; }
int bank_of(const char* account, invp_bank_details* d) {
    if (std::string(account) != "C1") return 0;
    field_set(d->bank_name, "First Bank");
    field_set(d->account_number, "12345678");
    field_set(d->sort_code, "10-20-30");
    return 1;
}
const invp_letter_ops letters_double = {terms_of, bank_of};

invp_letter_term term(const char* type, const char* days) {
    invp_letter_term t;
    field_set(t.pay_type, type);
    field_set(t.days, days);
    return t;
}

// With bills of exchange the header tells how many letters an invoice
// draws (a first term without days is paid on receipt) or, without
// letters, its due date; each letter term prints its payment type after
// both headers, each line and the tail. The bank fields carry the
// statement account's bank details.
TEST_F(InvoicePrint, LetterTextsPaymentTypesAndBankDetails) {
    set_key("CM_INSTAL", "YES");
    clear_table("cm/cmpaytyp.m");
    for (const auto& [code, description] : {std::pair{"LT01", "Cash letter"}, std::pair{"LT02", "Term letter"}}) {
        cmpaytyp_row t{};
        field_set(t.pay_type, code);
        field_set(t.description, description);
        put_row("cm/cmpaytyp.m", t);
    }
    invp_set_letter_ops(&letters_double);
    struct letter_case {
        const char* order;
        int letters_wanted;
        std::vector<invp_letter_term> terms;
        const char* texts;  // terms1 and terms2 as printed
        int payment_lines;  // per payment type: both headers, one line, the tail
    } cases[] = {
        {"OP1", -1, {term("LT01", ""), term("LT02", "30"), term("LT02", "60")},
         "Paid on receipt      2x bills of exchange", 4},
        {"OP2", -1, {term("LT02", "30")}, "1x bills of exchange", 4},
        {"OP3", 0, {}, "Due on 31/01/27", 0},
        {"CN1", 0, {term("LT02", "30")}, nullptr, 4},
    };
    for (const letter_case& c : cases) {
        double_terms = c.terms;
        header(c.order);
        ctx.letters_wanted = c.letters_wanted;
        field_set(ctx.due_date, "31/01/27");
        field_set(ctx.statement_account, "C1");
        document({order_line(c.order, 1, 'P', 10, 1, "S")});
        invp_spools_close(ctx);
        const std::string title = c.order[0] == 'C' ? "Credit notes" : "Invoices";
        std::string text = spool_of(title);
        text = text.substr(text.find(std::string("Order   ") + c.order));
        if (c.texts)
            EXPECT_NE(text.find(c.texts), std::string::npos) << c.order << "\n" << text;
        else
            EXPECT_EQ(text.find("bills of exchange"), std::string::npos) << "no letter texts on a credit note";
        const int terms = static_cast<int>(c.terms.size());
        EXPECT_EQ(occurrences(text, "Term letter") + occurrences(text, "Cash letter"), c.payment_lines * terms)
            << c.order << "\n" << text;
        EXPECT_NE(text.find("First Bank"), std::string::npos) << c.order;
        EXPECT_NE(text.find("10-20-30"), std::string::npos) << c.order;
    }

    // Without the letters unit: no letter texts, payment types or bank
    // details.
    invp_set_letter_ops(nullptr);
    header("OP4");
    ctx.letters_wanted = -1;
    document({order_line("OP4", 1, 'P', 10, 1, "S")});
    invp_spools_close(ctx);
    std::string text = spool_of("Invoices");
    text = text.substr(text.find("Order   OP4"));
    EXPECT_EQ(text.find("Term letter"), std::string::npos);
    EXPECT_EQ(text.find("First Bank"), std::string::npos);
    EXPECT_EQ(text.find("bills of exchange"), std::string::npos) << "no letters to count\n" << text;
    set_key("CM_INSTAL", nullptr);
}

// The letters unit itself: an order's letter terms in their order with
// their days, and the customer's bank details from its record and its
// letters' columns; a customer not on file has none.
TEST_F(InvoicePrint, TheLettersUnitGivesTheOrdersTermsAndTheCustomersBank) {
    const invp_letter_ops* ops = invp_letter_ops_built();
    clear_table("sl/slcust.m");
    clear_table("op/oplttrm.m");
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.bank_account, "40112233");
    field_set(customer.bank_name, "Northern Bank");
    field_set(customer.branch_code, "0042");
    field_set(customer.bank_address1, "1 High Street");
    slcust_x x{};
    field_set(x.bank_sorting_code, "10-20-30");
    FXMarkColumns(18, -1);
    ASSERT_TRUE(FileWritex(18, 1, -1, &customer, &x, 0, 0, sizeof x));

    invp_bank_details d;
    ASSERT_EQ(ops->bank_details("C1", &d), 1);
    EXPECT_STREQ(d.bank_name, "Northern Bank");
    EXPECT_STREQ(d.account_number, "40112233");
    EXPECT_STREQ(d.branch_number, "0042");
    EXPECT_STREQ(d.branch_address, "1 High Street");
    EXPECT_STREQ(d.sort_code, "10-20-30");
    EXPECT_EQ(ops->bank_details("C9", &d), 0);

    oplttrm_file(CM_OPEN, 0);
    for (const auto& [sequence, days, type] : {std::tuple{"002", "60", "LT02"}, std::tuple{"001", "", "LT01"}}) {
        oplttrm_row row{};
        std::memcpy(row.order_number, "OP9       ", sizeof row.order_number);
        field_set(row.sequence, sequence);
        field_set(row.terms, days);
        oplttrm_x tx{};
        field_set(tx.payment_type, type);
        ASSERT_EQ(oplttrm_update(&row, &tx, '1'), 1);
    }
    oplttrm_file(CM_CLOSE, 0);
    const std::vector<invp_letter_term> terms = ops->terms("OP9");
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_STREQ(terms[0].pay_type, "LT01");
    EXPECT_STREQ(terms[0].days, "");
    EXPECT_STREQ(terms[1].pay_type, "LT02");
    EXPECT_STREQ(terms[1].days, "60");
    EXPECT_TRUE(ops->terms("OP8").empty());
}

// ------------------------------------------------------------------ surcharge

// With surcharges, a line prints its surcharge percentage, the indicator
// of its surcharge code, the surcharge and the assessable value; a line
// without a code prints no indicator.
TEST_F(InvoicePrint, SurchargeFieldsOfALine) {
    install_projects({"DA0690", "DA0417"});
    clear_table("ce/ceexcod.m");
    clear_table("ce/cesurch.m");
    ceexcod_row code{};
    field_set(code.excise_code, "E1");
    ceexcod_x code_x{};
    code_x.sur_perc_ind[0] = 'Y';
    FXMarkColumns(191, -1);
    ASSERT_TRUE(FileWritex(191, 1, -1, &code, &code_x, 0, sizeof code, sizeof code_x));
    struct surcharge_case {
        const char* order;
        const char* code;
        const char* printed;
    } cases[] = {
        {"OP1", "E1", "Long line\n Surcharge 5.00 y 10.00 210.00"},
        {"OP2", "", "Long line\n Surcharge 5.00 10.00 210.00"},
    };
    for (const surcharge_case& c : cases) {
        header(c.order);
        ctx.order_line_x = opdet_x{};
        field_set(ctx.order_line_x.excise_code, c.code);
        ctx.order_line_x.surcharge_perc = 5;
        ctx.order_line_x.surcharge = 10;
        ctx.order_line_x.assessable_value = 210;
        document({order_line(c.order, 1, 'P', 200, 1, "S")});
        invp_spools_close(ctx);
        std::string text = spool_of("Invoices");
        text = text.substr(text.find(std::string("Order   ") + c.order));
        std::string squeezed;
        for (char ch : text.substr(text.find("Long line")))
            if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
        EXPECT_NE(squeezed.find(c.printed), std::string::npos) << c.order << "\n" << text;
    }
    install_projects({"DA0417"});
}

// Where the company sells in commercial units each line carries its
// consumer unit, its quantities and the relations of its units, and the
// tail the document's total in each commercial unit: from the totals, so
// that a document none of whose lines counted prints zero.
TEST_F(InvoicePrint, CommercialUnitsOfTheLinesAndTheDocument) {
    install_projects({"DA0743", "DA0417"});
    field_set(ctx.unit_codes[0], "BOX");
    field_set(ctx.unit_codes[1], "KG");
    ctx.unit_decimals[0] = 1;
    ctx.unit_decimals[1] = 2;
    field_set(ctx.consumer_unit, "PK");
    field_set(ctx.cu_quantity_text, "24");
    field_set(ctx.cu_price_text, "0.50");
    field_set(ctx.cu_list_price_text, "0.60");
    field_set(ctx.cu_per_stock_text, "4.00");
    field_set(ctx.stock_qty_text, "6.00");
    field_set(ctx.unit_texts[0], "2.0");
    field_set(ctx.cu_per_du_texts[0], "12.00");
    field_set(ctx.stock_per_du_texts[0], "3.00");
    struct total_case {
        const char* order;
        double boxes;
        const char* printed;
    } cases[] = {{"OP1", 2, "\nBOX 2.0 KG 0.00\n"}, {"OP2", 0, "\nBOX 0.0 KG 0.00\n"}};
    for (const total_case& c : cases) {
        header(c.order);
        ctx.unit_totals[0] = c.boxes;
        document({order_line(c.order, 1, 'P', 12, 6, "S")});
        invp_spools_close(ctx);
        std::string text = spool_of("Invoices");
        text = text.substr(text.find(std::string("Order   ") + c.order));
        std::string squeezed;
        for (char ch : text)
            if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
        EXPECT_NE(squeezed.find("Long line\n PK 24 0.50 0.60 4.00\n 6.00\n BOX 2.0 12.00 3.00\n KG\n"), std::string::npos)
            << text;
        EXPECT_NE(squeezed.find(c.printed), std::string::npos) << c.order << "\n" << text;
    }
    install_projects({"DA0417"});
}

// The tail carries the document's weight and total and, with OPSPLITVAL,
// the whole and fractional parts of its total; a comment left by back-ordering a
// line in full says what went to the back order.
TEST_F(InvoicePrint, TailFieldsAndTheFullBackOrderComment) {
    set_key("OPSPLITVAL", "YES");
    set_key("STWEIGHTDP", "3");
    field_set(ctx.order_header.address1, "Harbour Street 4");
    field_set(ctx.order_header.territory, "NORTH");
    opdet_row heavy = order_line("OP7", 1, 'P', 10, 3, "S");
    heavy.unit_weight = 1.5;
    opdet_row component = order_line("OP7", 2, 'P', 10, 2, "S");
    component.unit_weight = 7;
    component.bundle_link[0] = 'B';
    opdet_row backorder = order_line("OP7", 3, 'C', 0, 0, "");
    field_set(backorder.warehouse, "di");
    field_set(backorder.tran_code1, "Fully back");
    field_set(backorder.tran_code2, "01");
    field_set(backorder.product, "PUMP");
    field_set(backorder.description, "Pump");
    field_set(backorder.rate_code, "4");
    document({heavy, component, backorder});
    invp_spools_close(ctx);
    std::string squeezed;
    const std::string raw = spool_of("Invoices");
    for (char ch : raw)
        if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
    EXPECT_NE(squeezed.find("01 PUMP Pump fully back-ordered: 4"), std::string::npos) << squeezed;
    // 3 x 1.5 at the company's decimals of weights; the component is
    // weighed through its bundle. The total is 50.00 x 1.175 = 58.75, its
    // VAT 8.75.
    EXPECT_NE(squeezed.find("Weight 4.500 Total 58.75\n"), std::string::npos) << raw;
    EXPECT_NE(squeezed.find("\n58 75\n"), std::string::npos) << "the total's whole and fractional parts\n" << raw;
    set_key("OPSPLITVAL", nullptr);
}

// A line prints its prices per stock unit and per transaction unit, net
// and gross, its discount percentage and its discount per unit; a line
// without a pricing unit has no pricing-unit prices.
// The invoices spool with every run of blanks made one.
std::string squeezed_invoices() {
    std::string squeezed;
    for (char ch : spool_of("Invoices"))
        if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
    return squeezed;
}

TEST_F(InvoicePrint, PricesPerUnitKindAndTheDiscount) {
    opdet_row converted = order_line("OP7", 1, 'P', 10, 6, "S");
    converted.list_price = 12;
    converted.vat_rate = 17.5;
    converted.unit_factor = 2;
    converted.sell_list_price = 24;
    converted.sell_net_price = 20;
    converted.sell_despatched_qty = 3;
    field_set(ctx.line_discount_text, "16.67");
    document({converted});
    invp_spools_close(ctx);
    const std::string squeezed = squeezed_invoices();
    // The discount line shows the percentage as a percentage and what the
    // discount takes off the line: 3 transaction units at 24 less 20.
    EXPECT_NE(squeezed.find("Long line\n Discount 16.67 % 12.00\n"), std::string::npos) << squeezed;
}

// Free of charge is no percentage: it stands without the percent sign.
TEST_F(InvoicePrint, AFreeLineShowsNoPercentSign) {
    opdet_row free = order_line("OP7", 1, 'P', 10, 2, "S");
    free.net_price = 0;
    free.net_value = 0;
    field_set(ctx.line_discount_text, "Free");
    document({free});
    invp_spools_close(ctx);
    const std::string squeezed = squeezed_invoices();
    EXPECT_NE(squeezed.find("Long line\n Discount Free 20.00\n"), std::string::npos) << squeezed;
}

// A long description that says no more than the description is not printed
// a second time under it.
TEST_F(InvoicePrint, ALongDescriptionLikeTheDescriptionPrintsOnce) {
    opdet_row same = order_line("OP7", 1, 'P', 10, 1, "S");
    field_set(same.description, "Summer dress Navy");
    field_set(same.long_description, "Summer dress Navy");
    opdet_row longer = order_line("OP7", 2, 'P', 10, 1, "S");
    field_set(longer.description, "Wool jumper");
    field_set(longer.long_description, "Wool jumper, size 08 NAVY");
    document({same, longer});
    invp_spools_close(ctx);
    const std::string text = spool_of("Invoices");
    EXPECT_EQ(occurrences(text, "Summer dress Navy"), 1) << text;
    EXPECT_EQ(occurrences(text, "Wool jumper, size 08 NAVY"), 1) << text;
}

// A line carries the customer's own code and description of its product;
// where the customer's row holds none, the line's own; without a row,
// nothing.
TEST_F(InvoicePrint, TheCustomersOwnCodeOfTheProduct) {
    clear_table("op/opcustin.m");
    auto customer_item = [](const char* product, const char* code, const char* description) {
        opcustin_row row{};
        std::snprintf(row.product, sizeof row.product + 1, "%-20.20s", product);
        std::snprintf(row.customer, sizeof row.customer + 1, "%-8.8s", "C1");
        field_set(row.customer_product, code);
        field_set(row.short_description, description);
        put_row("op/opcustin.m", row);
    };
    customer_item("PROD1", "THEIRS-1", "Their pump");
    customer_item("PROD2", "", "");
    document({order_line("OP7", 1, 'P', 10, 1, "S"), order_line("OP7", 2, 'P', 10, 1, "S"),
              order_line("OP7", 3, 'P', 10, 1, "S")});
    invp_spools_close(ctx);
    std::string squeezed;
    for (char ch : spool_of("Invoices"))
        if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
    EXPECT_NE(squeezed.find("THEIRS-1 Their pump\n"), std::string::npos) << squeezed;
    EXPECT_NE(squeezed.find("PROD2 Line\n"), std::string::npos) << squeezed;
    const size_t third = squeezed.find("PROD3");
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(squeezed.find("PROD3 Line\n", third), std::string::npos) << squeezed;
    clear_table("op/opcustin.m");
}

// ------------------------------------------------------------------ pages

TEST_F(InvoicePrint, FirstPageHasPageOneAndAnOverflowContinuesWithBothHeaders) {
    std::vector<opdet_row> lines;
    for (int i = 1; i <= 25; ++i) lines.push_back(order_line("OP7", i, 'P', 1, 1, "S"));
    document(lines);
    invp_spools_close(ctx);
    const std::string text = spool_of("Invoices");
    const size_t page_break = text.find('\f');
    ASSERT_NE(page_break, std::string::npos) << text;
    const std::string first = text.substr(0, page_break), second = text.substr(page_break);
    EXPECT_NE(first.find("Page 1\n"), std::string::npos) << first;
    EXPECT_EQ(occurrences(first, "Continued on the next page"), 1) << "only on the continuation tail";
    EXPECT_LT(first.find("PROD1 "), first.find("Continued on the next page"));
    EXPECT_NE(second.find("Page 2\n"), std::string::npos) << second;
    EXPECT_NE(second.find("Continued on the next page"), std::string::npos) << "the next page's header";
    EXPECT_NE(second.find("Invoice to:"), std::string::npos);
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ(occurrences(text, "PROD" + std::to_string(i) + " "), 1) << "line " << i << " once, none lost";
    EXPECT_EQ(occurrences(text, "INVOICE"), 2);
}

// Writes technical page `page` of the product with its lines.
void put_tech_page(const char* warehouse, const char* product, int page, const std::vector<std::string>& lines) {
    char key[24];
    std::snprintf(key, sizeof key, "%2.2s%20.20s", warehouse, product);
    char row[820] = {};
    std::snprintf(row, 26, "%-22.22s%03d", key, page);
    for (size_t r = 0; r < lines.size() && r < 12; ++r) std::snprintf(row + 26 + 62 * r, 62, "%-61.61s", lines[r].c_str());
    const int h = dbi_open("st/sttech.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// The technical pages of a product print under its line and carry on over
// the page with the continuation tail and both headers; a service line has
// none.
TEST_F(InvoicePrint, TechnicalDescriptionContinuesOverThePage) {
    clear_table("st/sttech.m");
    for (int page = 1; page <= 4; ++page) {
        std::vector<std::string> lines;
        for (int i = 1; i <= 12; ++i) lines.push_back("Page " + std::to_string(page) + " row " + std::to_string(i));
        put_tech_page("01", "PROD1", page, lines);
        put_tech_page("01", "PROD2", page, lines);
    }
    field_set(ctx.tech_page, "1-4");
    opdet_row service = order_line("OP7", 2, 'S', 5, 1, "S");
    document({order_line("OP7", 1, 'P', 10, 1, "S"), service});
    invp_spools_close(ctx);
    const std::string text = spool_of("Invoices");
    EXPECT_EQ(occurrences(text, "Page 4 row 12"), 1) << text;
    EXPECT_EQ(occurrences(text, "Page 1 row 1\n"), 1) << "the service's pages do not print";
    EXPECT_GE(occurrences(text, "Continued on the next page"), 2) << text;
    EXPECT_LT(text.find("Page 1 row 1\n"), text.find('\f'));
    EXPECT_GT(text.find("PROD2"), text.find("Page 4 row 12"));
}

TEST_F(InvoicePrint, VatTableHasOneBlockPerCodeAndNoneWithoutCodes) {
    set_key("OPSUPPVAT", "YES");
    set_key("OPSVATTAIL", nullptr);
    document({order_line("OP7", 1, 'P', 10, 1, "S")});
    header("OP8");
    ctx.print->supp_vat = 0;
    for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
    ASSERT_EQ(ctx.units.choose_spool(ctx), 0);
    ctx.units.bind_forms(ctx);
    ctx.doc_count[0][0] += 1;
    ctx.units.print_header(ctx);
    ctx.units.print_tail(ctx);
    ctx.units.close_forms(ctx);
    invp_spools_close(ctx);
    const std::string text = spool_of("Invoices");
    EXPECT_EQ(occurrences(text, "Standard rate"), 1) << "OP7's code S; OP8 has none" << text;
    EXPECT_EQ(text.find("1.750000"), std::string::npos) << "base-currency values at the currency's decimals\n" << text;
    EXPECT_NE(text.find(" 1.75 "), std::string::npos) << text;
}

// ------------------------------------------------------------------ bundles and letters

TEST_F(InvoicePrint, BundleHeaderTotalsFromItsComponents) {
    const int handle = dbi_open("op/opdet.m", 1, 0, 1);
    ASSERT_GE(handle, 0);
    opdet_row kit = order_line("OP7", 1, 'b', 0, 2, "");
    opdet_row c1 = order_line("OP7", 2, 'P', 10, 4, "S");
    opdet_row note = order_line("OP7", 3, 'C', 0, 0, "");
    opdet_row c2 = order_line("OP7", 4, 'P', 5, 2, "S");
    opdet_row after = order_line("OP7", 5, 'P', 99, 1, "S");
    c1.bundle_link[0] = c2.bundle_link[0] = note.bundle_link[0] = 'B';
    c1.unit_weight = 0.5;
    for (const opdet_row* l : {&kit, &c1, &note, &c2, &after}) ASSERT_GE(dbi_write(handle, l, sizeof *l, 0), 0);

    ctx.order_line = kit;
    invp_bundle_block block;
    invp_bundle_totals(ctx, 4, handle, block);
    EXPECT_DOUBLE_EQ(block.net, 50) << "the comment between components does not end the group";
    EXPECT_DOUBLE_EQ(block.weight, 2);
    EXPECT_DOUBLE_EQ(block.price_st[2], (10.0 * 4 + 5.0 * 2) / 2) << "prices per kit unit";
    EXPECT_STREQ(block.vat_percent, "Multiple ");

    // A kit of quantity zero: no discount, zero prices.
    kit.despatched_qty = 0;
    ctx.order_line = kit;
    invp_bundle_totals(ctx, 4, handle, block);
    EXPECT_DOUBLE_EQ(block.price_st[0], 0);
    EXPECT_DOUBLE_EQ(block.discount, 0);

    // Directly followed by a line without the marker: zero totals.
    ctx.order_line = after;
    invp_bundle_totals(ctx, 4, handle, block);
    EXPECT_DOUBLE_EQ(block.net, 0);
    EXPECT_DOUBLE_EQ(block.gross, 0);
    EXPECT_STREQ(block.vat_percent, "Multiple ");
    dbi_close(handle, 0);
}

// A set priced on its own bundle line ('B') prints as any priced line: its
// quantity, net price, net value and VAT code; its component under it with
// its quantity alone.
TEST_F(InvoicePrint, ASetPricedOnItsBundleLinePrintsAsAPricedLine) {
    opdet_row set = order_line("OP7", 1, 'B', 30, 2, "S");
    opdet_row lamp = order_line("OP7", 2, 'P', 0, 2, "S");
    for (opdet_row* l : {&set, &lamp}) l->sell_despatched_qty = l->sell_ordered_qty = 2;
    field_set(lamp.bundle_link, "B   1");
    document({set, lamp});
    invp_spools_close(ctx);
    std::string squeezed;
    const std::string raw = spool_of("Invoices");
    for (char ch : raw)
        if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
    EXPECT_NE(squeezed.find("\nPROD1 Line 2.00 30.00 60.00 S\n"), std::string::npos) << raw;
    EXPECT_NE(squeezed.find("\n PROD2 Line 2.00\n"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("****"), std::string::npos) << raw;
}

TEST_F(InvoicePrint, LetterTotalChangesOnlyTheLetterTotal) {
    const int handle = dbi_open("op/opdet.m", 1, 0, 1);
    ASSERT_GE(handle, 0);
    opdet_row l1 = order_line("OP7", 1, 'P', 100, 1, "S");
    opdet_row component = order_line("OP7", 2, 'P', 50, 1, "S");
    component.bundle_link[0] = 'B';
    for (const opdet_row* l : {&l1, &component}) ASSERT_GE(dbi_write(handle, l, sizeof *l, 0), 0);
    ctx.opdet_handle = handle;
    ctx.doc_goods_total = 7;
    ctx.order_header.order_discount = -10;
    field_set(ctx.default_vat_code, "S");
    ctx.default_vat_rate = 17.5;
    invp_letter_total(ctx);
    EXPECT_NEAR(ctx.letter_total, 90 + 17.5 - 1.75, 1e-9) << "line, discount and their VAT; no component";
    EXPECT_EQ(ctx.doc_goods_total, 7);
    for (const invp_vat_slot& s : ctx.vat_slots) EXPECT_EQ(s.vat_code[0], '}');
    ctx.opdet_handle = -1;
    dbi_close(handle, 0);
}

}  // namespace
