// Goods sent back at a receipt through the vestrap bundle under the script
// driver: the supplier return note printed at the end, and the debit note
// raised from the return, edited, posted into the purchase ledger and
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/goods_receipt/receipt_test_support.h"
#include "records/catalogue/catalogue_test_support.h"
#include "tables/purchase_ledger_items.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_debit_notes.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    Row r{};
    if (table.ok())
        while (dbi_read(table.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    return out;
}

// The spool texts of the company's spool directory, in job order.
std::vector<std::string> spools(const grn_company& co) {
    std::vector<std::pair<long, std::string>> jobs;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(co.dir(), ec))
        if (e.path().extension() == ".txt" && e.path().parent_path().filename() == "spool")
            jobs.push_back({std::atol(e.path().filename().c_str()), common_test::slurp(e.path())});
    std::sort(jobs.begin(), jobs.end());
    std::vector<std::string> out;
    for (auto& j : jobs) out.push_back(j.second);
    return out;
}

TEST(GoodsReceiptReturns, AReturnPrintsItsNoteAndRaisesADebitNoteThatIsPosted) {
    grn_company co;
    co.install({"DA0615"});
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"PO_INSTAL", "YES"}, {"PL_INSTAL", "YES"}, {"PODEBTYPE", "BOTH"}, {"PODEBQTY", "RETURNED"},
             {"PODEBBATCH", "7"}, {"PONLACC", "5000"}, {"POVATCODE", "1"}, {"PLLASTINV", "0015"},
             {"POLASTDBN", "0042"}, {"POPRTPRICE", "YES"}})
        co.set_key(k, v);
    test_financial_calendar();
    co.printed_order("000125", {{10, 5}});
    co.stock("P1", 5, 5);
    {
        ponlcode_row coding{};
        char key[40];
        std::snprintf(key, sizeof key, "O%-10.10s%4d%8s%06d", "000125", 1, "", 0);
        field_set(coding.coding_key, key);
        field_set(coding.account, "5000");
        coding.value = coding.base_value = 50;
        common_test::put_row("po/ponlcode.m", coding);
    }
    ASSERT_TRUE(co.projects_seen({"DA0615"}));
    // Two of the five received go back to the supplier; the debit note is
    // due on the 15th of June.
    const std::string script = header_script("000125", "ENTER\nENTER\n=15/06/24\nF9") + "=-2\nENTER\nF9\n" +
                               "=DAM\nENTER\n=Broken\nENTER\nENTER\n=Q00001\nF9\n" +
                               // End of the order: the return note, then the debit note.
                               "F1\nF10\nF9\n" +
                               // The batch accepted, its preview printed, the editor left,
                               // the posting confirmed.
                               "F9\nF10\nF1\n=CONFIRM\nF9\nENTER\n" + "F1\n";
    const poord_result r = co.receipt(script, "debit");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;

    const std::vector<podbhd_row> headers = rows_of<podbhd_row>("po/podbhd.m");
    ASSERT_EQ(headers.size(), 1u) << r.transcript;
    EXPECT_EQ(headers[0].posted_status[0], 'P');
    const std::vector<podbdet_row> lines = rows_of<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(static_cast<double>(lines[0].debit_qty), 2);
    EXPECT_EQ(static_cast<double>(lines[0].foreign_value), -10);
    EXPECT_EQ(text(lines[0].due_date, sizeof lines[0].due_date), "15/06/24");
    const std::vector<plinv_row> ledger = rows_of<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    EXPECT_EQ(text(ledger[0].document_key, 29), "PI0016S001    DB0042-1  /001");
    EXPECT_EQ(static_cast<double>(ledger[0].total_value), -10);

    // The return note, the preview and the posted note, in that order.
    std::vector<std::string> notes;
    for (const std::string& s : spools(co))
        if (s.find("Supplier return note") != std::string::npos || s.find("Debit note batch") != std::string::npos)
            notes.push_back(s);
    ASSERT_EQ(notes.size(), 3u) << r.transcript;
    EXPECT_NE(notes[0].find("Broken"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("UNPOSTED"), std::string::npos) << notes[1];
    EXPECT_EQ(notes[2].find("UNPOSTED"), std::string::npos) << notes[2];
    EXPECT_NE(notes[2].find("POSTED"), std::string::npos) << notes[2];
}

}  // namespace
