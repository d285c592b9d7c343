// Rows of contracts for the tests, written through the record layer so
// that their terms land in the extension tables.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_records.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"

namespace contract_test {

inline std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// Besides the contract tables this empties podet.m and ponlcode.m. A table is emptied only when it
// is listed here, so one that a new test starts to fill must be added, or its rows stay for the
// next test.
inline void clear_contracts() {
    for (const auto& [file, name] : {std::pair{POSCHED_FILE, "posched.m"}, {POSCHDC_FILE, "poschdc.m"},
                                     {POSCHEDD_FILE, "poschedd.m"}, {POSCHDDC_FILE, "poschddc.m"},
                                     {POSCHDDM_FILE, "poschddm.m"}, {POCONPO_FILE, "poconpo.m"},
                                     {47, "podet.m"}, {27, "ponlcode.m"}})
        common_test::clear_table(path_of(file, name).c_str());
}

// The number is padded with spaces to 10 characters, so "C1" is stored with eight spaces after it,
// as far as schedule has room.
inline void put_header(const char* number, double max_value, double value, double max_action = 0) {
    contract_header h{};
    contract_header_terms t{};
    contract_terms_init(t);
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", number);
    h.kind = 'A';
    h.suspended = 'N';
    field_set(h.supplier_code, "SUP1");
    field_set(h.pl_company, "t1");
    h.max_value = max_value;
    h.max_value_action = max_action;
    h.value = value;
    h.create_date = static_cast<int32_t>(today());
    // The columns must be marked before the write, as this names the extension table that takes
    // the terms in t.
    FXMarkColumns(POSCHED_FILE, POSCHDC_FILE);
    FileWritex(POSCHED_FILE, 0, -1, &h, &t, 0, sizeof h, sizeof t);
}

// The members without a default come first, so a test can write {1, 'S', "P1", 10, 2.5} and leave
// out the rest.
struct line_spec {
    int number;
    char type;
    const char* product;
    double max_qty;
    double price;
    double discount = 0;
    double quantity = 0;
    char complete = 'N';
    long start = 0;
    long end = 0;
    char suspended = 'N';
    const char* call_off = "";  // call-off tolerance text
    const char* unit = "";      // the line's unit
};

inline void put_line(const char* contract, const line_spec& s) {
    contract_line l{};
    contract_line_terms t{};
    contract_line_x_init(t);
    const std::string key = contract_line_key(contract, nullptr, s.number);
    // The key is copied over the start of the record, so the key fields must remain the first
    // CONTRACT_LINE_KEY bytes of contract_line.
    std::memcpy(&l, key.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = s.type;
    field_set(l.warehouse, s.type == 'S' ? "  " : "01");
    field_set(l.product, s.product);
    field_set(l.unit_code, s.unit);
    l.max_qty = s.max_qty;
    l.price = s.price;
    l.discount = s.discount;
    l.quantity = s.quantity;
    l.unit_qty_decimals[0] = '0';
    t.complete[0] = s.complete;
    t.suspended[0] = s.suspended;
    field_set(t.contract_call_off_to, s.call_off);
    t.line_start_date = static_cast<int32_t>(s.start);
    // An end of 0 is stored as 99999, while a start of 0 is stored as it is.
    t.line_end_date = static_cast<int32_t>(s.end ? s.end : 99999);
    if (s.type == 'C') field_set(t.description, std::string("comment ") + s.product);
    char slot[CONTRACT_LINE_KEY + 1] = {};
    // Contract mode is set just before the write, and this function does not set it back.
    contract_mode_set(true);
    contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, t);
}

}  // namespace contract_test
