// The EC rows of items, warehouses and documents on a temporary company:
// reads and saves, the rows of new lines built from their party and item,
// and the rows of purchase order lines.
#include "common/tax/ec_trade/ec_records.h"

#include <cstring>
#include <string>

#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// Gives the raw memory of a row as a string of its full width. The length is passed explicitly, so
// NUL bytes inside the row are kept. The fixture feeds these images to the tables, and
// ReadsSavesAndDeletes compares one with a run of zero bytes to prove that a buffer was blanked.
template <class R>
std::string bytes(const R& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Builds one EC item row image. Stock records, sales services and purchase services share the
// stocke_row layout, so the same helper seeds all three tables. Origin CN, process indicator P and
// scalar 4 are the same for every item, and what is not set stays zero.
std::string item(const char* key, const char* commodity, const char* ssd, const char* ind, double weight) {
    stocke_row r{};
    field_set(r.item_key, key);
    field_set(r.commodity_code, commodity);
    field_set(r.country_of_origin, "CN");
    field_set(r.our_ssd_state, ssd);
    field_set(r.statistic_ind, ind);
    field_set(r.process_ind, "P");
    r.weight = weight;
    r.supp_unit_scalar = 4;
    return bytes(r);
}

// Company c1 with one stock item, one sales service, one purchase service, a warehouse and a
// customer. The codes and states differ from row to row, so an expected text such as STOCK001/DE
// shows which row a value was taken from.
class EcRecords : public ServicesTest {
protected:
    // The base set-up runs first, then the company is made, and only then are keys and rows put
    // into it.
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "SL_INSTAL", "YES");
        // The blanks around GB are deliberate: the first three characters are " GB", and the tests
        // expect the trimmed "GB" as own state.
        set_key("c1", "ECSTATE", " GB ");
        // Weights are therefore printed with two decimals. The key for the scalar's decimals is
        // not set, and the scalar is expected without any: 4 prints as "4".
        set_key("c1", "STECKGDEC", "2");
        // This warehouse has an SSD state but neither a VAT state nor the mark that its screen was
        // saved. New stock lines are expected to take DE from it, and so is the first cached VAT
        // state.
        stkwhe_row wh{};
        field_set(wh.warehouse, "01");
        field_set(wh.our_ssd_state, "DE");
        put_rows("c1", "st/stkwhe.m", {bytes(wh)});
        char key[24];
        ec_stock_key(key, "01", "P1");
        // The stock item's own state is not the one a line takes.
        put_rows("c1", "st/stocke.m", {item(key, "STOCK001", "IT", "S", 1.25)});
        put_rows("c1", "op/opserve.m", {item("SERV1", "SERV0001", "NL", "Y", 0.5)});
        put_rows("c1", "po/poserve.m", {item("PSERV", "PSRV0001", "BE", "", 7)});
        // The customer supplies the defaults of new documents: the terms "CIF", "12" and "4" of
        // new lines, and the client's states and registration number of new headers.
        slcuste_row party{};
        field_set(party.account, "C001");
        field_set(party.state, "FR");
        field_set(party.delivery_terms, "CIF");
        field_set(party.nature_of_transact, "12");
        field_set(party.mode_of_transport, "4");
        field_set(party.vat_reg_state, "FR");
        field_set(party.vat_reg_no, "FR12345");
        put_rows("c1", "sl/slcuste.m", {bytes(party)});
    }
};

// With EC trade off, reads, saves and deletes have to answer 0 before they touch what the caller
// passed in.
TEST_F(EcRecords, NothingIsTouchedWithoutEcTrade) {
    // All three modules are switched off, because any one of them that is installed and has its
    // table is enough to put EC trade in use.
    for (const char* module : {"SL_INSTAL", "ST_INSTAL", "PL_INSTAL"}) set_key("c1", module, "NO");
    const child_run run = in_process([] {
        open_company("c1");
        char buffer[70];
        // The fill pattern makes a write visible. A missing row normally blanks the buffer, so
        // intact Q bytes prove that the call stopped before that step.
        std::memset(buffer, 'Q', sizeof buffer);
        char weight[32] = "kept";
        char key[24];
        ec_stock_key(key, "01", "P1");
        note("r", ec_item_read(key, buffer, weight, nullptr, EC_STOCK));
        note("untouched", std::string(buffer, sizeof buffer) == std::string(70, 'Q') ? 1L : 0L);
        note("weight", weight);
        note("save", ec_item_save(buffer, EC_STOCK, "W"));
        note("delete", ec_record_delete("SERV1", EC_SO_SERVICE, -1, 0, ""));
    });
    EXPECT_EQ(child_value(run.out, "r"), "0") << run.out;
    EXPECT_EQ(child_value(run.out, "untouched"), "1");
    EXPECT_EQ(child_value(run.out, "weight"), "kept");
    EXPECT_EQ(child_value(run.out, "save"), "0");
    EXPECT_EQ(child_value(run.out, "delete"), "0");
}

// Whether EC trade is in use belongs to the company open: a process that
// opens another company answers as that company says, whichever it opened
// first.
TEST_F(EcRecords, InUseFollowsTheCompanyOpen) {
    make_company("c2");
    for (const char* module : {"SL_INSTAL", "ST_INSTAL", "PL_INSTAL"}) set_key("c2", module, "NO");
    const struct {
        // Both orders are run, so that neither a yes nor a no kept from the first company can pass
        // for the answer of the second.
        const char *first, *second;
    } orders[] = {{"c1", "c2"}, {"c2", "c1"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.first) + " then " + order.second);
        const child_run run = in_process([&order] {
            for (const char* company : {order.first, order.second}) {
                open_company(company);
                note(company, ec_trade_in_use() ? 1L : 0L);
                // c2 has no ECSTATE key, so its state must come back empty. A state left over from
                // c1 would show here as GB.
                char state[4] = "";
                ec_our_state(state);
                note(std::string(company) + " state", state);
            }
        });
        EXPECT_EQ(child_value(run.out, "c1"), "1") << run.out;
        EXPECT_EQ(child_value(run.out, "c2"), "0") << run.out;
        EXPECT_EQ(child_value(run.out, "c1 state"), "GB") << run.out;
        EXPECT_EQ(child_value(run.out, "c2 state"), "") << run.out;
    }
}

// Takes one service row through its whole life (found, missing, rewritten, written, deleted,
// deleted again) and then checks what a header row gets from its customer and from the save
// itself.
TEST_F(EcRecords, ReadsSavesAndDeletes) {
    const child_run run = in_process([] {
        open_company("c1");
        char our[4];
        ec_our_state(our);
        note("our", our);
        stocke_row row{};
        char weight[32], supp[32];
        note("found", ec_item_read("SERV1", &row, weight, supp, EC_SO_SERVICE));
        // The stored weight 0.5 and scalar 4 give "0.50/4": two decimals for the weight, none for
        // the scalar.
        note("texts", std::string(weight) + "/" + supp);
        // A missing row: blank buffer, empty texts.
        std::memset(&row, 'Q', sizeof row);
        note("missing", ec_item_read("NONE", &row, weight, supp, EC_SO_SERVICE));
        note("blank", bytes(row) == std::string(sizeof row, '\0') ? 1L : 0L);
        note("texts_missing", std::string(weight) + "/" + supp);
        // "R" rewrites a stored row only.
        field_set(row.item_key, "NEW1");
        // NEW1 is not stored yet, so mode "R" must answer 0 and must not create it. The "W" that
        // follows makes the row, after which the same "R" succeeds.
        note("rewrite_missing", ec_item_save(&row, EC_SO_SERVICE, "R"));
        note("write", ec_item_save(&row, EC_SO_SERVICE, "W"));
        row.weight = 9;
        note("rewrite", ec_item_save(&row, EC_SO_SERVICE, "R"));
        // A fresh row is read back, so the 9 can only come from the table and not from the row
        // that was saved. Null texts are allowed when only the row is wanted.
        stocke_row back{};
        ec_item_read("NEW1", &back, nullptr, nullptr, EC_SO_SERVICE);
        note("weight_back", static_cast<long>(static_cast<double>(back.weight)));
        note("delete", ec_record_delete("NEW1", EC_SO_SERVICE, -1, 0, ""));
        note("gone", ec_item_read("NEW1", nullptr, nullptr, nullptr, EC_SO_SERVICE));
        // Deleting a row that is already gone also answers -1, because the wanted state is
        // reached. Kind 10 has no table and answers 0.
        note("delete_missing", ec_record_delete("NEW1", EC_SO_SERVICE, -1, 0, ""));
        note("kind10", ec_record_delete("NEW1", 10, -1, 0, ""));
        // Header rows: an empty key writes nothing; a blank own state is
        // stored as ours.
        opheade_row head{};
        note("empty_key", ec_head_save(&head, "W", EC_SO_HEADER, -1, 0));
        ec_head_defaults("C001", &head, EC_SO_HEADER, "");
        field_set(head.doc_key, "ORD0000001");
        // The defaults are in place by now, so blanking the own state here leaves it to the save
        // to fill in GB.
        field_set(head.our_vat_state, "");
        note("head_write", ec_head_save(&head, "W", EC_SO_HEADER, -1, 0));
        opheade_row stored{};
        ec_head_read("ORD0000001", &stored, EC_SO_HEADER, -1, 0);
        // Expected is "GB/FR/FR12345/FR": own state from the settings, client VAT state and number
        // from the customer's registration, and client SSD state from the customer's plain state
        // field.
        note("head", std::string(field_text(stored.our_vat_state)) + "/" + std::string(field_text(stored.client_vat_state)) +
                         "/" + std::string(field_text(stored.client_reg_no)) + "/" +
                         std::string(field_text(stored.client_ssd_state)));
        // The same customer gives an invoice header no client SSD state; that default belongs to
        // order headers.
        opheade_row invoice{};
        ec_head_defaults("C001", &invoice, EC_INVOICE_HEADER, "");
        note("invoice_ssd", std::string(field_text(invoice.client_ssd_state)));
    });
    const std::string& o = run.out;
    EXPECT_EQ(child_value(o, "our"), "GB") << o;
    EXPECT_EQ(child_value(o, "found"), "-1");
    EXPECT_EQ(child_value(o, "texts"), "0.50/4");
    EXPECT_EQ(child_value(o, "missing"), "0");
    EXPECT_EQ(child_value(o, "blank"), "1");
    EXPECT_EQ(child_value(o, "texts_missing"), "/");
    EXPECT_EQ(child_value(o, "rewrite_missing"), "0");
    EXPECT_EQ(child_value(o, "write"), "-1");
    EXPECT_EQ(child_value(o, "rewrite"), "-1");
    EXPECT_EQ(child_value(o, "weight_back"), "9");
    EXPECT_EQ(child_value(o, "delete"), "-1");
    EXPECT_EQ(child_value(o, "gone"), "0");
    EXPECT_EQ(child_value(o, "delete_missing"), "-1");
    EXPECT_EQ(child_value(o, "kind10"), "0");
    EXPECT_EQ(child_value(o, "empty_key"), "0");
    EXPECT_EQ(child_value(o, "head_write"), "-1");
    EXPECT_EQ(child_value(o, "head"), "GB/FR/FR12345/FR");
    EXPECT_EQ(child_value(o, "invoice_ssd"), "");
}

// Stores a new order line for a stock item, for a service and for a service without an EC row,
// then reads the row back and compares all the copied fields as one text.
TEST_F(EcRecords, NewLineRowsTakeTheirItemData) {
    struct line_case {
        const char* item_code;
        int item_kind;
        const char* expected;  // ind/process/terms/commodity/own state/weight
    };
    char stock_key[24];
    ec_stock_key(stock_key, "01", "P1");
    const line_case cases[] = {
        // A stock line's own state is its warehouse's, a service's its own.
        {stock_key, EC_STOCK, "S/P/CIF 12 4/STOCK001/DE/1.25"},
        {"SERV1", EC_SO_SERVICE, "Y/P/CIF 12 4/SERV0001/NL/0.50"},
        // Without an item row the line's weight, rounded.
        {"NOSERV", EC_SO_SERVICE, "//CIF 12 4///3.46"},
    };
    for (const line_case& c : cases) {
        const child_run run = in_process([&] {
            open_company("c1");
            // Mode 1 stores without a screen. The line weight 3.456 counts only for NOSERV, which
            // has no item row to take a weight from; with two decimals it becomes 3.46.
            note("r", ec_line_stats_build("ORD0000001   1", "C001", c.item_code, c.item_kind, "1", EC_SO_LINE, 1, 2, 2,
                                          1, 3.456, -1, 0, "", 0, ""));
            opdete_row row{};
            note("found", ec_line_read("ORD0000001   1", &row, EC_SO_LINE, -1, 0));
            char w[32];
            std::snprintf(w, sizeof w, "%.2f", static_cast<double>(row.weight));
            note("row", std::string(field_text(row.statistic_ind)) + "/" + std::string(field_text(row.process_ind)) +
                            "/" + std::string(field_text(row.delivery_terms)) + " " +
                            std::string(field_text(row.nature_of_transact)) + " " +
                            std::string(field_text(row.mode_of_transport)) + "/" +
                            std::string(field_text(row.commodity_code)) + "/" +
                            std::string(field_text(row.our_ssd_state)) + "/" + w);
            // The mark is expected as '1' for NOSERV too, so a line whose item has no EC row also
            // counts as filled and is not filled again later.
            note("set", std::string(1, row.item_data_set));
            // The cases share one line key. Without this delete the second case would find the row
            // of the first and test a refresh instead of a new row.
            ec_record_delete("ORD0000001   1", EC_SO_LINE, -1, 0, "");
        });
        SCOPED_TRACE(c.item_code);
        EXPECT_EQ(child_value(run.out, "r"), "-1") << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "found"), "-1");
        EXPECT_EQ(child_value(run.out, "row"), c.expected);
        EXPECT_EQ(child_value(run.out, "set"), "1");
    }
}

TEST_F(EcRecords, StoredItemDataIsNotRefreshed) {
    const child_run run = in_process([] {
        open_company("c1");
        opdete_row row{};
        field_set(row.line_key, "ORD0000001   2");
        field_set(row.commodity_code, "TYPED001");
        row.item_data_set = '1';
        ec_line_save(&row, "W", EC_SO_LINE, -1, 0);
        opdete_row stale{};
        field_set(stale.line_key, "ORD0000001   3");
        field_set(stale.commodity_code, "OLD00001");
        ec_line_save(&stale, "W", EC_SO_LINE, -1, 0);
        for (const char* key : {"ORD0000001   2", "ORD0000001   3"}) {
            ec_line_stats_build(key, "C001", "SERV1", EC_SO_SERVICE, "1", EC_SO_LINE, 1, 2, 2, 1, 0, -1, 0, "", 0, "");
            opdete_row back{};
            ec_line_read(key, &back, EC_SO_LINE, -1, 0);
            note(key, std::string(field_text(back.commodity_code)));
        }
    });
    EXPECT_EQ(child_value(run.out, "ORD0000001   2"), "TYPED001") << run.out;
    EXPECT_EQ(child_value(run.out, "ORD0000001   3"), "SERV0001");
}

// Covers where a purchase order line gets its weight: from the stock item, from the line when
// weights come from stock, from the service, or from the line again when the service has no EC
// row.
TEST_F(EcRecords, PurchaseOrderLineRows) {
    struct po_case {
        char type;
        const char* item;
        bool weight_from_stock;
        const char* expected;  // "weight/scalar" or "missing"
    };
    const po_case cases[] = {
        {'P', "P1", false, "1.25/4.00"},
        {'P', "P1", true, "2.50/4.00"},  // the line's own weight
        {'S', "PSERV", true, "7.00/4.00"},
        {'S', "NONE", false, "2.50/0.00"},
        {'C', "P1", false, "missing"},  // any other type deletes the row
    };
    for (const po_case& c : cases) {
        // The key is set before the child runs, so the child finds the wanted value when it loads
        // the decimals settings.
        set_key("c1", "STECWEIGHT", c.weight_from_stock ? "YES" : "NO");
        const child_run run = in_process([&] {
            open_company("c1");
            // A first call stores a row with weight 1. The second call thus meets an existing row,
            // which it must replace or, for type C, delete; a leftover 1.00 would show that it did
            // neither.
            ec_po_line_set("PO00000001  1", "01", "P1", 'P', 1);
            note("r", ec_po_line_set("PO00000001  1", "01", c.item, c.type, 2.5));
            podete_row row{};
            if (ec_po_line_read("PO00000001  1", nullptr, nullptr, &row)) {
                char t[64];
                // Both numbers are printed with two decimals whatever the settings say, which is
                // why the scalar 4 is expected as 4.00.
                std::snprintf(t, sizeof t, "%.2f/%.2f", static_cast<double>(row.weight),
                              static_cast<double>(row.supp_unit_scalar));
                note("row", t);
            } else {
                note("row", "missing");
            }
        });
        SCOPED_TRACE(std::string(1, c.type) + c.item);
        EXPECT_EQ(child_value(run.out, "r"), "-1") << run.out;
        EXPECT_EQ(child_value(run.out, "row"), c.expected);
    }
}

// Walks through the four answers of the keyed list: SSD state, VAT state once the mark is set, a
// remembered state, and an empty state for an unknown warehouse.
TEST_F(EcRecords, WarehouseVatStateThroughTheCache) {
    const child_run run = in_process([] {
        open_company("c1");
        ll_list* cache = ec_wh_cache_create();
        char state[4];
        ec_wh_vat_state_cached(state, "01", -1, cache);
        note("first", state);
        // Saved by the warehouse screen: the VAT state counts.
        stkwhe_row wh{};
        field_set(wh.warehouse, "02");
        field_set(wh.our_ssd_state, "DE");
        field_set(wh.our_vat_state, "AT");
        wh.vat_state_set = '1';
        // Writes the row directly, with the mark '1' that the warehouse screen sets on saving. The
        // VAT state AT must now win over the SSD state DE.
        FileWrite(34, 2, &wh, 0);
        ec_wh_vat_state_cached(state, "02", -1, cache);
        note("set", state);
        // Read once: a later change is not seen through the cache.
        ec_record_delete("01", EC_WAREHOUSE, -1, 0, "");
        ec_wh_vat_state_cached(state, "01", -1, cache);
        note("cached", state);
        ec_wh_vat_state_cached(state, "09", -1, cache);
        note("missing", state);
        ec_wh_cache_free(cache);
    });
    EXPECT_EQ(child_value(run.out, "first"), "DE") << run.out;
    EXPECT_EQ(child_value(run.out, "set"), "AT");
    EXPECT_EQ(child_value(run.out, "cached"), "DE");
    EXPECT_EQ(child_value(run.out, "missing"), "");
}

}  // namespace
