/*
 * Builds the reservation tests' data by writing rows straight into the tables, without the service
 * under test, and reads rows back for comparison. setup empties the tables and stores keys, unit
 * and projects; a test then adds stock, layers and reservations. A layer has to exist before
 * reserved is called on it, because that reads the layer and writes it back. Items are passed as
 * full 22-character stock keys, since several functions copy or compare exactly that many bytes.
 */
#include "common/stock/stock_reservations/reservation_test_support.h"

#include <cstdio>
#include <cstring>

#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "tables/projects.h"
#include "tables/units.h"

namespace resv_test {

using namespace common_test;

using read_back::rows_of;

std::string layer_key(const char* sequence, const char* item) {
    char key[40];
    // Both parts are padded and cut, giving 28 characters: kItem with "000001" is W1WIDGET, 14
    // blanks, then 000001.
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s", item, sequence);
    return key;
}

void setup() {
    for (const char* t : {"st/stock.m", "st/stque.m", "st/stquea.m", "st/stresrv.m", "st/stockrv.m", "st/strsvaud.m",
                          "st/stalloc.m", "st/stunitd.m", "pr/prpj.m", "pb/pbldet.m"})
        clear_table(t);
    set_projects({"DA0558"});
    set_key("PR_INSTAL", "YES");
    set_key("STLIFOFIFO", "FIFO");
    set_key("STBATINFO", "YES");
    set_key("STINSPECT", "WARNING");
    set_key("STEXPIRY", nullptr);
    set_key("STWARNDAYS", nullptr);
    stunitd_row unit{};
    field_set(unit.unit_code, "EA");
    field_set(unit.description, "Each");
    field_set(unit.no_of_decs, "0");
    put_row("st/stunitd.m", unit);
    project("P1", "First project");
    project("P2", "Second project");
    project("P3", "Third project");
}

void stock_record(const char* item, double on_hand, char tracking, const char* decimals) {
    stock_row r = stock_test::widget_record(item, tracking, decimals);
    field_set(r.unit_code, "EA");
    r.traceability[1] = '\0';
    r.units = on_hand;
    put_row("st/stock.m", r);
}

void layer(const char* sequence, double quantity, double free, const char* batch, char passed, const char* expiry,
           const char* item) {
    stque_row q{};
    // Copies 22 bytes with no terminator, so a shorter item would be read past its end.
    std::memcpy(q.stock_key, item, 22);
    field_set(q.sequence, sequence);
    field_set(q.batch_number, batch);
    q.passed[0] = passed;
    field_set(q.expiry_date, expiry);
    q.quantity = quantity;
    q.free_quantity = free;
    put_row("st/stque.m", q);
}

void reserved(const char* sequence, const char* project, double qty, const char* item) {
    stresrv_row r{};
    // The row begins with its layer key, so these 28 bytes fill the stock key and the sequence
    // together.
    std::memcpy(&r, layer_key(sequence, item).data(), 28);
    field_set(r.project_code, project);
    r.res_qty = qty;
    put_row("st/stresrv.m", r);
    stque_row q = read_layer(sequence, item);
    // Call this once for a layer and project. A second call would replace the row but lower the
    // free quantity and raise the total again.
    q.free_quantity -= qty;
    put_row("st/stque.m", q);
    stockrv_row t{};
    const double before = item_total(item);
    std::memcpy(t.base_key, item, 22);
    // item_total answers -1 when the item has no row, which must count as 0: a first reservation
    // of 2 stores 2, not 1.
    t.proj_res_qty = (before < 0 ? 0 : before) + qty;
    put_row("st/stockrv.m", t);
}

void project(const char* code, const char* description) {
    prpj_row p{};
    field_set(p.prpjkey_string, code);
    field_set(p.description, description);
    put_row("pr/prpj.m", p);
}

stque_row read_layer(const char* sequence, const char* item) {
    return read_back::row_of<stque_row>("st/stque.m", layer_key(sequence, item));
}

std::vector<std::string> reservations() {
    std::vector<std::string> out;
    for (const stresrv_row& r : rows_of<stresrv_row>("st/stresrv.m")) {
        char qty[32];
        // Drops trailing zeros, so tests expect "0.5" and "4", whatever the item's decimals.
        std::snprintf(qty, sizeof qty, "%g", r.res_qty);
        // The first 28 bytes are the layer key. Only blanks at its end are cut, so those between
        // item and sequence stay in the text tests compare.
        out.push_back(std::string(rtrim(std::string_view(reinterpret_cast<const char*>(&r), 28))) + "|" +
                      std::string(rtrim(field_text(r.project_code))) + "=" + qty);
    }
    return out;
}

double item_total(const char* item) {
    for (const stockrv_row& r : rows_of<stockrv_row>("st/stockrv.m"))
        if (std::memcmp(r.base_key, item, 22) == 0) return r.proj_res_qty;
    return -1;
}

std::vector<strsvaud_row> audit_rows() { return rows_of<strsvaud_row>("st/strsvaud.m"); }

void bom_commitment(const char* project, double committed) {
    pbldet_row d{};
    field_set(d.detail_key, "D1");
    d.record_type[0] = 'C';
    field_set(d.item_ref, "W1WIDGET            ");
    d.class_[0] = '4';
    field_set(d.order_key, project);
    d.committed = committed;
    put_row("pb/pbldet.m", d);
}

pbldet_row bom_detail() {
    const dbi_handle table(dbi_open("pb/pbldet.m", 0, 0, 0));
    const int h = table.get();
    pbldet_row after{};
    char key[16] = "D1";
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    // After a failure the zeroed row is still returned.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &after, sizeof after), 0) << "detail D1";
    return after;
}

}  // namespace resv_test
