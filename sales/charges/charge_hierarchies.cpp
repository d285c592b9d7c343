/*
 * Decides whether a customer or product belongs to a hierarchy, and sums an order's quantity or
 * discounted value over the products that do. A customer or stock key is first turned into its
 * hierarchy code, then the link rows are climbed from parent to parent until the wanted code turns
 * up. Answers are -1 for yes and 0 for no, and are kept in two ring caches that last until
 * CGClearHierCache or until newer answers overwrite them. The formula functions bind their
 * parameters first and return the binding error as their result when that fails.
 */
#include "sales/charges/charge_hierarchies.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/batches/run_logs.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/code_hierarchy.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/discount_shares.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/token_kinds.h"
#include "tables/sales_orders.h"

namespace {

// The _FILE numbers are what FileRead and FileWrite take; the _ROW ones are row sizes in bytes, to
// which the readers add 64 spare bytes.
constexpr int STOCK_FILE = 8;
constexpr int CUSTOMER_FILE = 18;
constexpr int ORDER_LINE_FILE = 45;
constexpr int HEADER_SCHEME_FILE = 1108;
constexpr int STOCK_ROW = 1734;
constexpr int ORDER_LINE_ROW = 899;

// Reads a fixed-width field that may lack a terminator: at most width characters, less the
// trailing blanks. A blank field gives an empty string; leading blanks stay.
std::string text_of(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A parameter text without its quotes and trailing blanks.
std::string parameter_text(const CGValue& slot) {
    // A null slot reads as empty. The quotes come off before the blanks, so "AB  " in quotes gives
    // AB; a single quote mark on its own is kept.
    std::string s = slot.v.s ? slot.v.s : "";
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Fills the slots from the formula's parameter list. On failure the problem is reported under the
// function's name and error is left for the caller to return as its result.
bool bind(const char* name, int count, CGValue* slots, CGParameterList* list, CGValue* error) {
    if (CGBindParameters(count, slots, list, error)) return true;
    CGReportParameterError(error->v.i, name);
    return false;
}

// The key has room for the longest form ring_key builds, 22 + 10 characters and the terminator.
// The answer is -1 or 0, as the functions return it.
struct HierEntry {
    char key[33] = {};
    int answer = 0;
};
// next is the slot written next and count the number of slots filled. Once the ring is full, next
// is also the oldest entry.
struct HierRing {
    HierEntry entries[CG_HIER_CACHE_SIZE];
    int next = 0;
    int count = 0;
};
HierRing customer_ring;
HierRing product_ring;

// Pads both parts to fixed widths so that they cannot run into each other: 10 + 10 characters for
// a customer code, 22 + 10 for a product. The 22 hold a stock key (2 for the warehouse, 20 for the
// product) or a shorter product group code.
void ring_key(char kind, const char* code, const char* hierarchy, char* key, size_t size) {
    if (kind == 'C')
        std::snprintf(key, size, "%-10.10s%-10.10s", code, hierarchy);
    else
        std::snprintf(key, size, "%-22.22s%-10.10s", code, hierarchy);
}

// Compares two keys as the runtime does, trailing blanks disregarded.
bool keys_equal(const char* a, const char* b) { return text_of(a, 32) == text_of(b, 32); }

// The link rows of code, read by the code index into a list of their own.
std::vector<hier_row> rows_of(int handle, const std::string& code) {
    // All rows are collected before any is used, because climb calls itself on the same handle and
    // its reads would move the position of a loop still under way.
    std::vector<hier_row> rows;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    hier_row row{};
    int status = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    // Without an exact match the read moves on to the first row after the key. The loop's
    // comparison then decides whether that row still belongs to code, so an unknown code gives an
    // empty list.
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    while (status >= 0 && text_of(row.code, HIER_CODE) == code) {
        rows.push_back(row);
        status = ARead(handle, DBI_NEXT, key, 2, 0, &row, sizeof row);
    }
    return rows;
}

// Searches depth first through every parent of code. With links A to B and B to C, asking for C
// from A finds B, climbs to it and there meets C. The code itself is not compared with hierarchy;
// product_answer and CustomerHierarchy settle that case beforehand.
bool climb(const std::string& start, const std::string& code, const std::string& hierarchy, int handle,
           std::set<std::string>& visited, int depth) {
    // visited is shared by all branches, so a loop in the links ends and a code reached by two
    // paths is searched once. The depth is tested first, so a code cut off by the limit is not
    // marked as visited.
    if (depth > CG_HIER_MAX_DEPTH || !visited.insert(code).second) return false;
    for (const hier_row& row : rows_of(handle, code)) {
        const std::string parent = text_of(row.parent, HIER_CODE);
        if (parent == hierarchy) return true;
        if (parent.empty() || parent == start) continue;
        if (CGHierChildlessTop(handle, reinterpret_cast<const char*>(&row))) continue;
        if (climb(start, parent, hierarchy, handle, visited, depth + 1)) return true;
    }
    return false;
}

int open_slot1(int file) {
    const int handle = FileOpen(file, 1);
    return handle;
}

// The customer's hierarchy code: false when the customer is missing.
bool customer_hierarchy_code(const std::string& customer, std::string& code) {
    // False means there is no such customer. A customer without an extension row is still found,
    // with an empty code.
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer.c_str());
    std::vector<char> row(1400);
    if (!FileRead(CUSTOMER_FILE, 1, 'D', 1, key, 0, row.data(), 0) || errcode < 0) return false;
    char ext[64] = {};
    std::snprintf(key, sizeof key, "%s", customer.c_str());
    if (!FileRead(CG_CUSTHIER_EXT_FILE, 1, 'D', 1, key, 0, ext, 0) || errcode < 0) {
        code.clear();
        return true;
    }
    // The hierarchy code is the ten characters from offset 10 of the extension row.
    code = text_of(ext + 10, 10);
    return true;
}

// The answer for a product's code (cached, else walked and cached).
int product_answer(const std::string& code, const std::string& hierarchy) {
    // A code belongs to its own hierarchy; this is answered without touching the cache or the link
    // file.
    if (code == hierarchy) return -1;
    int answer = 0;
    if (GetFromHierCache('P', code.c_str(), hierarchy.c_str(), &answer)) return answer;
    const int handle = open_slot1(CG_PRODHIER_FILE);
    // The walk starts from the code itself, so it is passed both as start and as the first code to
    // climb from. The answer is 0 when the link file does not open.
    answer = handle >= 0 ? CGHierIsDescendant(code.c_str(), code.c_str(), hierarchy.c_str(), handle) : 0;
    AddToHierCache('P', code.c_str(), hierarchy.c_str(), answer);
    return answer;
}

// Copies the bytes because a row offset such as 507 need not be aligned for a double, which a cast
// pointer would require.
double number_at(const char* row, int offset) {
    double v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}

// Records a counted line for scheme in opheadsc.m with its value, unless
// the row is there already.
void record_scheme_line(const char* scheme, const char* line_key, double value) {
    errcode_kept kept;
    char row[40] = {};
    // The key is 4 characters of scheme, 14 of line key and the five digits, 23 in all. The
    // terminator falls at offset 23 and the value goes in at 24, clear of it.
    std::snprintf(row, sizeof row, "%-4.4s%-14.14s00001", scheme, line_key);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row, 23);
    char found[40] = {};
    // A row already there is left alone, so repeating the calculation neither duplicates the line
    // nor changes its first recorded value.
    if (FileRead(HEADER_SCHEME_FILE, 2, 'D', 1, key, 0, found, 0) && errcode >= 0) return;
    std::memcpy(row + 24, &value, sizeof value);
    FileWrite(HEADER_SCHEME_FILE, 2, row, 0);
}

}  // namespace

// Filled by position, so the order must follow the members of CGHierarchyFunctions.
const CGHierarchyFunctions CGChargeHierarchyFunctions = {CustomerHierarchy, ProductHierarchy, CGHierSumQty,
                                                         CGHierSumOrdVal};

// code needs room for 11 characters. It comes back empty alike for a null or missing customer and
// for one without a hierarchy code.
void CGCustomerHierarchyCode(const char* customer, char* code) {
    std::string c;
    code[0] = '\0';
    if (customer_hierarchy_code(text_of(customer ? customer : "", 10), c)) std::snprintf(code, 11, "%s", c.c_str());
}

// Answers -1 when the row has a blank parent and is the only link row its code has; a second row
// for the same code makes it 0.
int CGHierChildlessTop(int handle, const char* row_bytes) {
    hier_row row{};
    std::memcpy(&row, row_bytes, sizeof row);
    if (!text_of(row.parent, HIER_CODE).empty()) return 0;
    return rows_of(handle, text_of(row.code, HIER_CODE)).size() == 1 ? -1 : 0;
}

// Null texts count as blank. start is the code the search set out from: a parent that leads back
// to it is not climbed again.
int CGHierIsDescendant(const char* start, const char* code, const char* hierarchy, int handle) {
    std::set<std::string> visited;
    const std::string s = text_of(start ? start : "", HIER_CODE), h = text_of(hierarchy ? hierarchy : "", HIER_CODE);
    return climb(s, text_of(code ? code : "", HIER_CODE), h, handle, visited, 0) ? -1 : 0;
}

// Finds the first letter from A to F whose control row has "Y" at offset 11, or a blank when none
// has. The result is a static buffer that the next call overwrites, so CGProductHierarchyCode
// copies it at once.
const char* CGHierarchyGroupLetter() {
    static char letter[2];
    letter[0] = ' ';
    letter[1] = '\0';
    errcode_kept kept;
    for (char c = 'A'; c <= 'F'; ++c) {
        char key[RECORD_KEY_MAX + 1] = {c, '\0'};
        char row[16] = {};
        if (FileRead(CG_PGROUP_CONTROL_FILE, 2, 'D', 1, key, 0, row, 0) && errcode >= 0 && row[11] == 'Y') {
            letter[0] = c;
            break;
        }
    }
    return letter;
}

// The letter picks the field: A to C lie in the stock row 12 bytes apart from 452, D to F in the
// extension row 11 bytes apart from 24. So B reads at 464 and E at 35. A blank letter or a null
// row gives an empty code. The buffer is static and reused by each call.
const char* CGProductGroupCode(const char* letter, const char* stock_row, const char* stock_ext_row) {
    static char code[11];
    code[0] = '\0';
    const char l = letter ? letter[0] : ' ';
    const char* field = nullptr;
    if (l >= 'A' && l <= 'C' && stock_row) field = stock_row + 452 + 12 * (l - 'A');
    if (l >= 'D' && l <= 'F' && stock_ext_row) field = stock_ext_row + 24 + 11 * (l - 'D');
    if (field) std::snprintf(code, sizeof code, "%s", text_of(field, 10).c_str());
    return code;
}

// False means the stock row was not found. True can still come with an empty code, when no group
// letter is switched on or the product's group is blank, so callers test both.
bool CGProductHierarchyCode(const char* stock_key, char* code) {
    code[0] = '\0';
    const std::string letter = CGHierarchyGroupLetter();
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    // Pads the warehouse to two characters and trims the product. The minimum keeps the read
    // inside a key shorter than two: "W" gives "W " and an empty product.
    std::snprintf(key, sizeof key, "%-2.2s%s", stock_key, text_of(stock_key + std::min<size_t>(2, strnlen(stock_key, 2)), 20).c_str());
    std::vector<char> row(STOCK_ROW + 64);
    if (!FileRead(STOCK_FILE, 1, 'D', 1, key, 0, row.data(), 0) || errcode < 0) return false;
    char ext[160] = {};
    char ext_key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(ext_key, key, sizeof ext_key);
    // A missing extension row is no failure; it matters for letters D to F, whose code then comes
    // back empty.
    const bool has_ext = FileRead(CG_STOCK_EXT_PG_FILE, 1, 'D', 1, ext_key, 0, ext, 0) && errcode >= 0;
    std::snprintf(code, 11, "%s", CGProductGroupCode(letter.c_str(), row.data(), has_ext ? ext : nullptr));
    return true;
}

// A blank hierarchy takes in every product. Other answers are cached under the stock key, on top
// of product_answer's entry for the group code, so a repeated product needs no stock read. A
// missing stock row gives 0 and is not cached, while a product without a group code is cached as
// 0.
int CGProductInHierarchy(const char* stock_key, const char* hierarchy) {
    const std::string h = text_of(hierarchy, 10);
    if (h.empty()) return -1;
    int answer = 0;
    if (GetFromHierCache('P', stock_key, h.c_str(), &answer)) return answer;
    char code[11];
    if (!CGProductHierarchyCode(stock_key, code)) return 0;
    answer = code[0] ? product_answer(code, h) : 0;
    AddToHierCache('P', stock_key, h.c_str(), answer);
    return answer;
}

CGValue CustomerHierarchy(CGParameterList* parameters) {
    static CGValue slots[2] = {{'S', {}}, {'S', {}}};
    CGValue error;
    if (!bind("CustomerHierarchy", 2, slots, parameters, &error)) return error;
    const std::string customer = parameter_text(slots[0]), hierarchy = parameter_text(slots[1]);
    CGTrace("CustomerHierarchy: CUSTOMER=[%s], HIER=[%s]\n", customer.c_str(), hierarchy.c_str());
    std::string code;
    // An empty code is turned away before the comparison below, so a customer without one does not
    // match a blank hierarchy.
    if (!customer_hierarchy_code(customer, code) || code.empty()) return cg_bool(0);
    if (code == hierarchy) return cg_bool(-1);
    int answer = 0;
    // Cached by the customer's hierarchy code, not the customer, so customers sharing a code share
    // the answer.
    if (GetFromHierCache('C', code.c_str(), hierarchy.c_str(), &answer)) return cg_bool(answer);
    const int handle = open_slot1(CG_CUSTHIER_FILE);
    answer = handle >= 0 ? CGHierIsDescendant(code.c_str(), code.c_str(), hierarchy.c_str(), handle) : 0;
    AddToHierCache('C', code.c_str(), hierarchy.c_str(), answer);
    return cg_bool(answer);
}

CGValue ProductHierarchy(CGParameterList* parameters) {
    static CGValue slots[2] = {{'S', {}}, {'S', {}}};
    CGValue error;
    if (!bind("ProductHierarchy", 2, slots, parameters, &error)) return error;
    // Only the quotes are taken off here; CGProductHierarchyCode does its own padding and trimming
    // of the two parts of the key.
    std::string stock_key = slots[0].v.s ? slots[0].v.s : "";
    if (stock_key.size() >= 2 && stock_key.front() == '"' && stock_key.back() == '"')
        stock_key = stock_key.substr(1, stock_key.size() - 2);
    const std::string hierarchy = parameter_text(slots[1]);
    CGTrace("ProductHierarchy: PRODUCT=[%s], HIER=[%s]\n", stock_key.c_str(), hierarchy.c_str());
    char code[11];
    if (!CGProductHierarchyCode(stock_key.c_str(), code) || !code[0]) return cg_bool(0);
    return cg_bool(product_answer(code, hierarchy));
}

// Adds up, in unit, the quantities of the order's lines whose product is in the hierarchy. With a
// record_scheme, each line counted is also recorded for that scheme; CGHierSumQty passes null and
// records nothing.
double CGHierQuantity(const char* order, const char* unit, const char* hierarchy, const char* record_scheme) {
    errcode_kept kept;
    char order_key[11];
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", order_key);
    std::vector<char> row(ORDER_LINE_ROW + 64);
    bool more = FileRead(ORDER_LINE_FILE, 1, 'D', 1, key, 0, row.data(), 0) && errcode >= 0;
    // The order number is just the first ten characters of a line key, so when no row matches it
    // exactly the next read brings the first line. The loop ends at the first row of another
    // order.
    if (!more) more = FileRead(ORDER_LINE_FILE, 1, 'N', 1, key, 0, row.data(), 0) && errcode >= 0;
    double sum = 0;
    for (; more && std::memcmp(row.data(), order_key, 10) == 0;
         more = FileRead(ORDER_LINE_FILE, 1, 'N', 1, key, 0, row.data(), 0) && errcode >= 0) {
        const char* r = row.data();
        if (r[16] != 'P' && r[16] != 'b') continue;
        char line_key[15];
        std::snprintf(line_key, sizeof line_key, "%.14s", r);
        if (opdeth_exists(line_key)) continue;
        char stock_key[23];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", text_of(r + 18, 2).c_str(),
                      text_of(r + 22, 20).c_str());
        if (!CGProductInHierarchy(stock_key, hierarchy)) continue;
        // The byte at offset 78 chooses between two stored quantities: "D" takes the one at 523,
        // anything else the one at 507.
        const double quantity = number_at(r, r[78] == 'D' ? 523 : 507);
        const std::string line_unit = text_of(r + 66, 4);
        double converted = 0;
        // A line whose unit cannot be converted is logged and left out of the sum. The widths in
        // the formats also limit how much is read from row fields that have no terminator.
        if (!Templateconvunit(line_unit.c_str(), unit, stock_key, quantity, &converted)) {
            char first[160], second[160];
            std::snprintf(first, sizeof first, "%7.7s %10.10s %9.9s %2.2s %7.7s %20.20s", fmsg("c_invoice").c_str(),
                          order_key, fmsg("lp_warehouse").c_str(), r + 18, fmsg("c_product").c_str(), r + 22);
            std::snprintf(second, sizeof second, "%11.11s %4.4s %35.35s %6.6s %2.2s %6.6s",
                          fmsg("line_number").c_str(), r + 10, fmsg("no_unit_conv").c_str(), line_unit.c_str(),
                          "->", unit);
            log_header(first, {second});
            // The popup shows once: the flag drops from -1 to 0 and further lines are only logged
            // until it is set to -1 again.
            if (unit_conv_warning == -1) {
                fpopmsg("missing_unit_conv");
                unit_conv_warning = 0;
            }
            continue;
        }
        // Comes after the conversion, so the recorded lines are exactly those in the sum. What is
        // recorded is the number at offset 250, not the quantity.
        if (record_scheme && *record_scheme) record_scheme_line(record_scheme, line_key, number_at(r, 250));
        sum += converted;
    }
    return sum;
}

CGValue CGHierSumQty(CGParameterList* parameters) {
    static CGValue slots[3] = {{'S', {}}, {'S', {}}, {'S', {}}};
    CGValue error;
    if (!bind("CGHierSumQty", 3, slots, parameters, &error)) return error;
    const std::string order = parameter_text(slots[0]), unit = parameter_text(slots[1]),
                      hierarchy = parameter_text(slots[2]);
    return cg_number(CGHierQuantity(order.c_str(), unit.c_str(), hierarchy.c_str(), nullptr));
}

// Sums net value less discount over the order's lines in the hierarchy: a line of net 100 with a
// discount of 15 adds 85.
CGValue CGHierSumOrdVal(CGParameterList* parameters) {
    static CGValue slots[3] = {{'S', {}}, {'S', {}}, {'S', {}}};
    CGValue error;
    if (!bind("CGHierSumOrdVal", 3, slots, parameters, &error)) return error;
    const std::string order = parameter_text(slots[0]), unit = parameter_text(slots[1]),
                      hierarchy = parameter_text(slots[2]);
    CGDiscStepList steps;
    CGLineStepList line_steps;
    char status[2] = {};
    double total_all = 0, total_goods = 0;
    // Must run before the line loop: it fills the steps, status and order totals that
    // CGDiscClassValue takes for each line.
    CGOrderChargeList(&steps, &line_steps, unit.c_str(), hierarchy.c_str(), order.c_str(), status, &total_all,
                      &total_goods);
    errcode_kept kept;
    char order_key[11];
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order.c_str());
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", order_key);
    // The lines are read into memory first, so the file reads made while valuing one line cannot
    // come between two next reads here.
    std::vector<opdet_row> lines;
    opdet_row line{};
    bool more = FileRead(ORDER_LINE_FILE, 1, 'D', 1, key, 0, &line, 0) && errcode >= 0;
    if (!more) more = FileRead(ORDER_LINE_FILE, 1, 'N', 1, key, 0, &line, 0) && errcode >= 0;
    for (; more && std::memcmp(line.line_key, order_key, 10) == 0;
         more = FileRead(ORDER_LINE_FILE, 1, 'N', 1, key, 0, &line, 0) && errcode >= 0)
        lines.push_back(line);
    double sum = 0;
    for (opdet_row& l : lines) {
        if (l.line_type[0] != 'P' && l.line_type[0] != 'b') continue;
        char stock_key[23];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", text_of(l.warehouse, 2).c_str(),
                      text_of(l.product, 20).c_str());
        if (!CGProductInHierarchy(stock_key, hierarchy.c_str())) continue;
        double converted = 0;
        // The converted quantity is not used; the call only tests that the line's unit converts to
        // unit. Lines that fail are left out without a message.
        if (!Templateconvunit(text_of(l.unit, 4).c_str(), unit.c_str(), stock_key, l.sell_ordered_qty, &converted))
            continue;
        sum += l.net_value - CGDiscClassValue(cgglob.repository_list, &steps, &line_steps, status, &l, 0, true,
                                              total_all, total_goods);
    }
    return cg_number(sum);
}

// Writes over the slot at next without looking for the same key, so callers add only after
// GetFromHierCache has missed. After the last slot next returns to 0, and count stops at the
// ring's size.
void AddToHierCache(char kind, const char* code, const char* hierarchy, int answer) {
    HierRing& ring = kind == 'C' ? customer_ring : product_ring;
    HierEntry& e = ring.entries[ring.next];
    ring_key(kind, code, hierarchy, e.key, sizeof e.key);
    e.answer = answer;
    CGTrace(kind == 'C' ? "AddToHierCache: CUSTOMER=[%s], HIER=[%s], RESULT=[%s]\n"
                        : "AddToHierCache: PRODUCT=[%s], HIER=[%s], RESULT=[%s]\n",
            code, hierarchy, answer ? "TRUE" : "FALSE");
    ring.next = (ring.next + 1) % CG_HIER_CACHE_SIZE;
    if (ring.count < CG_HIER_CACHE_SIZE) ++ring.count;
    CGTrace("              : CACHED=[%d], NEXT SLOT=[%d]\n", ring.count, ring.next);
}

// Returns -1 and sets answer on a hit. On a miss it returns 0 and leaves answer as it was, so the
// return value must be tested, not the answer.
int GetFromHierCache(char kind, const char* code, const char* hierarchy, int* answer) {
    HierRing& ring = kind == 'C' ? customer_ring : product_ring;
    char key[40];
    ring_key(kind, code, hierarchy, key, sizeof key);
    CGTrace(kind == 'C' ? "GetFromHierCache: CUST=[%s], HIER=[%s]\n" : "GetFromHierCache: Search.. PROD=[%s], HIER[%s]\n",
            code, hierarchy);
    for (int n = 0; n < ring.count; ++n) {
        // Goes from the newest entry back to the oldest. Adding twice the size keeps the number
        // positive: with next at 0 the first slot looked at is the last of the ring.
        const int slot = (ring.next - 1 - n + 2 * CG_HIER_CACHE_SIZE) % CG_HIER_CACHE_SIZE;
        const HierEntry& e = ring.entries[slot];
        CGTrace("ENTRY=[%d], KEY=[%s], VALUE=[%s]\n", slot, e.key, e.answer ? "TRUE" : "FALSE");
        if (keys_equal(e.key, key)) {
            *answer = e.answer;
            CGTrace("FOUND IT=[%s]\n", "FOUND");
            return -1;
        }
    }
    CGTrace("FOUND IT=[%s]\n", "NOT IN CACHE");
    return 0;
}

// Entries carry no age, so after a change to the hierarchy links or product groups old answers
// stay in use until this is called or the ring overwrites them.
void CGClearHierCache() {
    customer_ring = HierRing{};
    product_ring = HierRing{};
}

void CGRelease(void* block) { CGFree(block); }
