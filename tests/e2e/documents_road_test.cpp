// What the customer and the warehouse read of the demonstration company's
// day: clerks at scripted terminals take orders, print the quotation,
// acknowledgements, picking lists, despatch notes with their address
// labels, ship notes and their reprint, despatch, invoice, raise a credit
// note, order wool and receive it with its goods received note, and print
// an order from the enquiry. Every page of every job the day spools then
// fits a page of 80 columns and belongs to a document of a kind the day
// prints; each document numbers its pages from 1 and each the customer
// reads carries the seller's name and address as the company's lines
// give them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_orders.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

namespace fs = std::filesystem;

// A kind of document: the heading that starts its pages, the pattern whose
// first group names the document a page belongs to (a document's later
// pages may leave it out), and what it shows of the seller.
enum class seller { full, name, none };
struct document_kind {
    const char* name;
    std::regex heading;
    std::regex identity;
    seller shows;
};

const std::vector<document_kind>& kinds() {
    static const std::vector<document_kind> all = [] {
        std::vector<document_kind> k;
        auto add = [&](const char* name, const char* heading, const char* identity, seller shows) {
            const auto flags = std::regex::ECMAScript | std::regex::multiline;
            k.push_back({name, std::regex(heading, flags), std::regex(identity, flags), shows});
        };
        add("quotation", "\\bQUOTATION\\b", "Quotation +(\\S+)", seller::full);
        add("acknowledgement", "ORDER ACKNOWLEDGEMENT", "\\bOrder +(\\d\\S*)", seller::full);
        add("picking list", "^PICKING LIST\\b", "^PICKING LIST (\\S+)", seller::name);
        add("despatch summary", "DESPATCH SUMMARY", "(DESPATCH SUMMARY)", seller::full);
        add("despatch note", "DESPATCH NOTE", "\\bOrder +(\\d\\S*)", seller::full);
        add("ship note", "^SHIP NOTE\\b", "\\bOrder (\\d\\S*)", seller::full);
        add("invoice", "\\b(INVOICE|CREDIT NOTE)\\b", "\\bNumber +(\\S+)", seller::full);
        add("address labels", "^$", "^$", seller::full);
        add("order print", "^Sales order \\d", "^Sales order (\\S+)", seller::none);
        add("order summary", "^Orders of customer", "^Orders of customer (\\S+)", seller::none);
        add("run totals", "^(Quotation|Acknowledgement|Invoice) run totals", "^$", seller::none);
        add("purchase order", "PURCHASE ORDER \\d", "PURCHASE ORDER (\\S+)", seller::none);
        add("goods received note", "^Goods received note ", "^Goods received note (\\S+)", seller::none);
        return k;
    }();
    return all;
}

// The kind of that name.
const document_kind* kind_named(const std::string& name) {
    for (const document_kind& k : kinds())
        if (name == k.name) return &k;
    return nullptr;
}

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The first group of pattern in the text, or nothing.
std::optional<std::string> first_group(const std::string& text, const std::regex& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, pattern) || m.size() < 2 || !m[1].matched) return std::nullopt;
    return m[1].str();
}

// The page numbers a page prints ("Page 1", "Page    2 printed").
std::vector<int> page_numbers(const std::string& page) {
    std::vector<int> numbers;
    static const std::regex number("\\bPage +(\\d+)\\b");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1].str()));
    return numbers;
}

// One document found in the spool: its kind, its name, its job, its pages.
struct document {
    const document_kind* kind = nullptr;
    std::string name;
    std::string job;
    std::vector<std::string> pages;
};

// Reads every closed job of the spool into its documents; what does not
// belong to a document of a kind the day prints, a line wider than 80
// columns, a page numbered out of turn, goes into faults.
std::vector<document> documents_of(const fs::path& spool, std::vector<std::string>& faults) {
    std::vector<document> out;
    for (const spool_info& job : spool_list(spool.string())) {
        if (job.state != "closed") faults.push_back(job.file + " is not closed (" + job.state + ")");
        const std::string text = read_file(spool / job.file);
        for (const std::string& line : lines_of(text))
            if (utf8_chars(line) > 80) faults.push_back(job.file + ": a line of " + std::to_string(utf8_chars(line)) +
                                                        " columns: " + line);
        std::vector<std::string> pages;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\f', at);
            if (end == std::string::npos) end = text.size();
            if (!trim(text.substr(at, end - at)).empty()) pages.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        // Labels print on jobs of their own (print type 21), sheet after
        // sheet: one document of the job.
        if (job.type == 21) {
            if (!pages.empty()) out.push_back({kind_named("address labels"), job.title, job.file, pages});
            continue;
        }
        document* open = nullptr;
        for (const std::string& page : pages) {
            const document_kind* kind = nullptr;
            for (const document_kind& k : kinds())
                if (std::string(k.name) != "address labels" && std::regex_search(page, k.heading)) {
                    kind = &k;
                    break;
                }
            if (!kind) {
                faults.push_back(job.file + ": a page of no document the day prints:\n" + page);
                open = nullptr;
                continue;
            }
            const std::optional<std::string> name = first_group(page, kind->identity);
            const std::vector<int> numbers = page_numbers(page);
            const bool later = open && open->kind == kind && (!name || *name == open->name);
            if (!later) {
                out.push_back({kind, name.value_or(""), job.file, {}});
                open = &out.back();
            }
            open->pages.push_back(page);
            const int expected = static_cast<int>(open->pages.size());
            for (int n : numbers)
                if (n != expected)
                    faults.push_back(job.file + ": " + kind->name + " " + open->name + " prints page " +
                                     std::to_string(n) + " on its page " + std::to_string(expected));
        }
    }
    return out;
}

// The documents of a kind.
std::vector<const document*> of_kind(const std::vector<document>& all, const char* kind) {
    std::vector<const document*> out;
    for (const document& d : all)
        if (std::string(d.kind->name) == kind) out.push_back(&d);
    return out;
}

std::string text_of(const document& d) {
    std::string t;
    for (const std::string& p : d.pages) t += p + "\f";
    return t;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

template <class Row>
void put(const char* path, const Row& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << path;
    EXPECT_GE(dbi_write(h, &row, sizeof row, 0), 0) << path << ": " << dbi_errmsg();
    dbi_close(h, 0);
}

// A forward order of Smith's, on the books as the demonstration company's
// own orders are: thirty deliveries, more than an acknowledgement's page
// holds.
void long_forward_order(const std::string& day) {
    constexpr int lines = 30;
    ophead_row h{};
    field_set(h.order_number, "000910");
    field_set(h.customer, "C001");
    field_set(h.cust_alpha, "SMITH");
    field_set(h.address1, "1 High Street");
    field_set(h.address2, "Leeds");
    field_set(h.invoice_account, "C001");
    field_set(h.statement_account, "C001");
    for (char* date : {h.date_entered, h.date_received, h.date_required, h.price_date}) field_set(date, 9, day);
    field_set(h.status, "1");
    field_set(h.hold, " ");
    for (char* flag : {h.hwo_make, h.back_to_back, h.ship_note_flag, h.comment_only}) field_set(flag, 2, "N");
    field_set(h.produce_invs, "Y");
    h.credit_limit = -2;
    h.net_total = h.lines_total = lines * 12.5;
    h.gross_total = lines * 15;
    put("op/ophead.m", h);
    for (int n = 1; n <= lines; ++n) {
        opdet_row l{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "000910", n);
        std::memcpy(l.line_key, key, 14);
        field_set(l.line_type, "S");
        field_set(l.product, "DELIVERY");
        field_set(l.description, "Delivery");
        field_set(l.long_description, "Delivery by van");
        field_set(l.category_code, "SRV");
        field_set(l.unit, "EACH");
        l.ordered_qty = l.sell_ordered_qty = 1;
        l.unit_factor = 1;
        l.list_price = l.net_price = l.sell_list_price = l.sell_net_price = l.net_value = 12.5;
        field_set(l.vat_code, "1");
        l.vat_rate = 20;
        l.vat_amount = 2.5;
        put("op/opdet.m", l);
    }
}

// The keys of a new sales order for customer up to its line screen.
std::string new_order(const char* customer) {
    return std::string("F6\nTAB\nTAB\nTAB\nTAB\n=") + customer + "\nF9\nF9\nF9\n";
}

// The keys of a picking list of one order, numbered by F6: the list only,
// or with the despatch notes of its order (accepted on the print run).
std::string picking_list(const char* order, bool despatch_notes) {
    return std::string("=C\nF9\n=i\nENTER\nENTER\nENTER\nENTER\n=") + order + "\nF9\nF9\nF9\nF6\nF9\n" +
           (despatch_notes ? "TAB\n=y\nF9\nF9\n" : "F9\n") + "F1\n";
}

class DocumentsRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        ASSERT_EQ(co_.make(GetParam()), "");
    }

    // Runs a program to its end as a clerk: its transcript; a failure when
    // it does not end well.
    std::string clerk(const char* bundle, const char* program, const std::vector<std::string>& parameters,
                      const std::string& keys) {
        const std::string name = std::to_string(++runs_) + "-" + program;
        const int pid = co_.start(bundle, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(120)), 0)
            << program << "\n" << co_.transcript(name) << co_.errors(name);
        const std::string transcript = co_.transcript(name);
        EXPECT_EQ(transcript.find("SCRIPT ENDED"), std::string::npos) << program << "\n" << transcript;
        return transcript;
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    clerk_company co_;
    int runs_ = 0;
};

TEST_P(DocumentsRoad, EveryDocumentOfTheDayFitsItsPageCountsItsPagesAndNamesTheSeller) {
    // The seller as the company's lines give it: the demonstration company
    // prints them (OPPRINT YES).
    ASSERT_EQ(clerk_company::key_value("OPPRINT"), "YES");
    std::vector<std::string> company;
    for (int i = 1; i <= 6; ++i) company.push_back(clerk_company::key_value("COMPADDR" + std::to_string(i)));
    for (const std::string& line : company) ASSERT_FALSE(line.empty()) << "the demo company names its seller";

    // Jones's dresses through the grid and Smith's widgets and bolts (the
    // bolts back-ordered) with two address labels; the dresses' batches
    // are left to the picking.
    ASSERT_TRUE(co_.set_key("OPLABELS", "YES"));
    clerk(VESTRAD_BIN, "vstr_opord", {""},
          new_order("C002") + "=01\nTAB\n=SUMMERDRESS1\nF9\n=2\nTAB\n=3\nTAB\n=1\nF9\nF1\nF1\nF1\nF1\nF9\nF9\nF1\n");
    clerk(VESTRAD_BIN, "vstr_opord", {""},
          new_order("C001") + "=01\nTAB\n=WIDGET\nF9\n=10\nF9\nF9\nF9\n=01\nTAB\n=BOLT10\nF9\n=100\nF9\nENTER\n=0\n"
                              "F9\nF9\nF9\nF1\n=2\nF9\nF6\nENTER\nENTER\nF9\nF1\n");
    std::string day;
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
        if (clerk_text(h.order_number, sizeof h.order_number) == "000900")
            day = clerk_text(h.date_entered, sizeof h.date_entered);
    long_forward_order(day);
    expect_invariants("the orders");

    // The quotation, the acknowledgements of every order not yet
    // acknowledged, the picking lists (the lamps' with their despatch
    // note), the despatch notes of the orders still awaiting them with
    // Smith's labels and the run's summary.
    // Each run ends saying what it did, once.
    const std::string quotations = clerk(VESTRAD_BIN, "vstr_opquote", {""}, "F9\nF9\n");
    EXPECT_NE(quotations.find("Quotations printed: 1"), std::string::npos) << quotations;
    const std::string acknowledgements = clerk(VESTRAD_BIN, "vstr_opack", {""}, "F9\nF9\n");
    EXPECT_EQ(count_of(acknowledgements, "acknowledgements printed 8,"), 1) << acknowledgements;
    clerk(VESTRAD_BIN, "vstr_oppickle", {}, picking_list("000002", false));
    clerk(VESTRAD_BIN, "vstr_oppickle", {}, picking_list("000901", true));
    clerk(VESTRAD_BIN, "vstr_opdesp", {""}, "F9\n");
    ASSERT_TRUE(co_.set_key("OPLABELS", "NO"));
    expect_invariants("the notes");

    // Jones's ship note and its reprint; the orders go and are invoiced;
    // Smith is credited two widgets, invoiced by the next run.
    clerk(VESTRAD_BIN, "vstr_opshippr", {"P"}, "F9\nF9\n");
    clerk(VESTRAD_BIN, "vstr_opshippr", {"R"}, "F9\nF9\n");
    for (const char* order : {"000002", "000003", "000901"})
        clerk(VESTRAD_BIN, "vstr_opdent", {""}, std::string("=") + order + "\nF9\nF6\nF9\nF1\nF1\n");
    clerk(VESTRAD_BIN, "vstr_opinv", {""}, "F9\nF9\n");
    clerk(VESTRAD_BIN, "vstr_opdord", {"C"},
          "F6\nTAB\nTAB\n=C001\nF9\nF9\n=01\nTAB\n=WIDGET\nF9\n=2\nF9\n=1.20\nF9\nF9\nF9\nF1\nF9\nF1\n");
    clerk(VESTRAD_BIN, "vstr_opinv", {""}, "F9\nF9\n");
    expect_invariants("the invoices and the credit note");
    // Wool comes in from the mill against an order of the day: the
    // receipt prints its goods received note.
    const std::string order = clerk(VESTRAP_BIN, "vstr_poord", {""},
                                    "F6\nTAB\nTAB\n=S002\nF9\nF9\nF9\n=01\nENTER\n=JUMPERWOOL01\nF9\n=10\nENTER\n=10\n"
                                    "ENTER\n=10\nF9\nTAB\n=5000\nF9\nF9\nF9\nF1\nF10\nF9\nF1\n");
    const std::string raised = transcript_value(order, "order_no");
    ASSERT_NE(raised, "") << order;
    clerk(VESTRAP_BIN, "vstr_porecp", {},
          "F6\nF9\nTAB\n=S002\nTAB\nTAB\nTAB\nTAB\nTAB\n=" + raised + "\nF4\nENTER\nF1\nF1\n");
    expect_invariants("the goods received");
    // The enquiry prints Jones's order and his orders' summary.
    clerk(VESTRAD_BIN, "vstr_openq", {""}, "F9\n=000002\nF9\nF10\nF1\nF1\nF1\n");
    clerk(VESTRAD_BIN, "vstr_openq", {""}, "DOWN\nDOWN\nF9\n=C002\nF7\nF10\nF1\nF1\nF1\n");

    std::vector<std::string> faults;
    const std::vector<document> all = documents_of(co_.root() / "demo" / "spool", faults);
    for (const std::string& f : faults) ADD_FAILURE() << f;

    // Each document the customer or the warehouse reads names the seller:
    // his name and address, or on the warehouse's picking list his name.
    for (const document& d : all) {
        if (d.kind->shows == seller::none) continue;
        const std::string first = d.pages.front();
        const size_t lines = d.kind->shows == seller::full ? company.size() : 1;
        for (size_t i = 0; i < lines; ++i)
            EXPECT_NE(first.find(company[i]), std::string::npos)
                << d.kind->name << " " << d.name << " (" << d.job << ") lacks \"" << company[i] << "\":\n" << first;
    }

    // What the day printed, kind by kind.
    const struct {
        const char* kind;
        size_t count;
    } expected[] = {{"quotation", 1},       {"acknowledgement", 8}, {"picking list", 2},  {"despatch note", 4},
                    {"despatch summary", 1}, {"ship note", 2},       {"invoice", 4},       {"address labels", 1},
                    {"order print", 1},      {"order summary", 1},   {"purchase order", 1},
                    {"goods received note", 1}};
    for (const auto& e : expected) EXPECT_EQ(of_kind(all, e.kind).size(), e.count) << e.kind;

    // Smith's long order takes two pages, counted as its own.
    bool long_order = false;
    for (const document* a : of_kind(all, "acknowledgement"))
        if (a->name == "000910") {
            long_order = true;
            EXPECT_EQ(a->pages.size(), 2u) << text_of(*a);
            EXPECT_EQ(count_of(text_of(*a), "Delivery by van"), 30) << text_of(*a);
        }
    EXPECT_TRUE(long_order);

    // The quotation is valid for the company's thirty days from the day
    // of the demonstration company (the day of its orders).
    const long today = datchk(day);
    ASSERT_GT(today, 0) << day;
    for (const document* q : of_kind(all, "quotation"))
        EXPECT_NE(text_of(*q).find("Valid until " + datconv(today + 30)), std::string::npos) << text_of(*q);
    // Despatch notes give the day the goods go and their weight: Jones's
    // six dresses weigh 0.35 kg each.
    for (const document* n : of_kind(all, "despatch note"))
        EXPECT_NE(text_of(*n).find("Despatched " + datconv(today)), std::string::npos) << text_of(*n);
    bool jones = false;
    for (const document* n : of_kind(all, "despatch note"))
        if (n->name == "000002" && text_of(*n).find("DESPATCH NOTE") != std::string::npos) {
            jones = true;
            EXPECT_TRUE(std::regex_search(text_of(*n), std::regex("Total weight +2\\.100\\n"))) << text_of(*n);
        }
    EXPECT_TRUE(jones);
    // Smith's two labels name him above his address.
    for (const document* l : of_kind(all, "address labels")) {
        EXPECT_EQ(count_of(text_of(*l), "Smith and Sons"), 2) << text_of(*l);
        EXPECT_EQ(count_of(text_of(*l), "1 High Street"), 2) << text_of(*l);
    }
    // The ship note printed again says so; the first print does not.
    const std::vector<const document*> ship = of_kind(all, "ship note");
    ASSERT_EQ(ship.size(), 2u);
    EXPECT_EQ(text_of(*ship[0]).find("REPRINT"), std::string::npos) << text_of(*ship[0]);
    EXPECT_NE(text_of(*ship[1]).find("SHIP NOTE REPRINT"), std::string::npos) << text_of(*ship[1]);
    // The credit note names itself.
    int credit_notes = 0;
    for (const document* i : of_kind(all, "invoice"))
        if (text_of(*i).find("CREDIT NOTE") != std::string::npos) ++credit_notes;
    EXPECT_EQ(credit_notes, 1);
    expect_invariants("the day's documents");
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentsRoad, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
