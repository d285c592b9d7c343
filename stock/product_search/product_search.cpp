// The product search: choosing the search, the browses of the stock records
// in code order, alpha order and under the description filter, and giving
// the chosen record back.
#include "stock/product_search/product_search.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "stock/product_search/text_search.h"
#include "extensions/stock.h"
#include "tables/stock.h"

static_assert(sizeof(stock_row) == ST_STOCK_ROW);
static_assert(sizeof(stock_x) == ST_STOCK_X);

namespace {

constexpr int FILE_STOCK = 8;
constexpr int STOCK_KEY = 22;     // warehouse 2 and product 20
constexpr int CODE_KEY_LEN = 24;  // key 1 as the browse compares it
constexpr int ALPHA_KEY_LEN = 12; // key 3
constexpr int START_KEY = 23;
constexpr int ALPHA_START = 10;
constexpr int FILTER_TEXT = 20;
constexpr int QUEUE_ROW = 388;

enum class search { none, code, alpha, filter, wh_first, serial };

// The working storage of the running search.
struct search_state {
    std::array<char, ST_STOCK_ROW> record{};
    std::array<char, ST_STOCK_X> extension{};
    char start_key[START_KEY + 1] = {};
    char filter_text[FILTER_TEXT + 1] = {};
    bool serial_only = false;
    bool text_filter = false;
};

search_state& state() {
    static search_state s;
    return s;
}

st_serialised_fn serialised_hook = nullptr;
sn_serial_browse_fn serial_browse_hook = nullptr;

const stock_row& as_stock(const char* row) { return *reinterpret_cast<const stock_row*>(row); }

bool branches_in_use() { return using_da0744() != 0; }
bool restriction_on() { return branches_in_use() && branch_restrict_flag(2) == 1; }

// Switches the branch restriction on for the length of a search (under
// branch restrictions only) and back to what it was.
class restriction_scope {
public:
    explicit restriction_scope(bool on) : on_(on) {
        if (!on_) return;
        previous_ = branch_restrict_flag(2);
        branch_restrict_flag(1);
    }
    ~restriction_scope() {
        if (on_) branch_restrict_flag(previous_ == 1 ? 1 : 0);
    }
    restriction_scope(const restriction_scope&) = delete;
    restriction_scope& operator=(const restriction_scope&) = delete;

private:
    bool on_;
    int previous_ = 0;
};

// The site's choice of searches.
struct site_searches {
    std::string first;  // STSTKBROW
    bool wh_first = false;
    bool serial = false;
};

site_searches read_site_searches() {
    site_searches s;
    s.first = syskey_value("STSTKBROW");
    s.wh_first = std::string_view(syskey_value("STWHBROWSE")) == "YES";
    s.serial = std::string_view(syskey_value("STSERENQ")) == "YES";
    return s;
}

std::string lower_prefix(const char* text) {
    std::string p;
    for (int i = 0; i < 2 && text && text[i]; ++i)
        p += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return p;
}

// The menu of searches; search::none when the clerk leaves it.
search search_menu(const site_searches& site, bool serial_offered, int select_count) {
    std::vector<std::string_view> entries{"stock_browse"};
    std::vector<search> meaning{search::code};
    if (select_count < 1) {
        entries.push_back("alpha_browse");
        meaning.push_back(search::alpha);
    }
    entries.push_back("filter_prod_desc");
    meaning.push_back(search::filter);
    if (site.wh_first) {
        entries.push_back("wh_desc_browse");
        meaning.push_back(search::wh_first);
    }
    if (serial_offered) {
        entries.push_back("ser_browse");
        meaning.push_back(search::serial);
    }
    const int answer = pcselbrw_list(entries);
    const int index = answer - 2;
    if (index < 0 || index >= static_cast<int>(meaning.size())) return search::none;
    return meaning[static_cast<size_t>(index)];
}

search choose_search(const site_searches& site, bool serials, int select_count, const char* warehouse_text) {
    const bool serial_offered = site.serial && serials && select_count < 1 && serial_browse_hook != nullptr;
    const std::string prefix = lower_prefix(warehouse_text);
    if (prefix == "d/") return search::filter;
    if (select_count >= 1) return search_menu(site, serial_offered, select_count);
    if (prefix == "a/") return search::alpha;
    if (site.wh_first || site.first == "SELECT" || (site.serial && serials))
        return search_menu(site, serial_offered, select_count);
    if (site.first.empty() || site.first == "CODE") return search::code;
    if (site.first == "ALPHA") return search::alpha;
    return search::none;
}

int bell_only() {
    bell();
    BrEnsue(0);
    return 0;
}

// The columns of the product browses; the first two change places in
// alpha order. The number of columns declared.
int declare_columns(bool alpha, bool filter) {
    int c = 1;
    const auto code_column = [&c] { brformat(c++, fmsg("stock_code"), BR_TEXT, 23, offsetof(stock_row, warehouse)); };
    const auto alpha_column = [&c] { brformat(c++, fmsg("alpha_code"), BR_TEXT, 11, offsetof(stock_row, alpha_code)); };
    if (alpha) {
        alpha_column();
        code_column();
    } else {
        code_column();
        alpha_column();
    }
    if (branches_in_use()) {
        brformat(c, fmsg("branch_uc"), BR_TEXT, 2, 0);
        brfmtfld(c++, branch_col);
    }
    brformat(c++, fmsg("description"), BR_TEXT, filter ? 20 : 21, offsetof(stock_row, description));
    brformat(c++, fmsg("bin_number"), BR_TEXT, 11, offsetof(stock_row, standard_bin));
    brformat(c++, fmsg("product_group_a"), BR_TEXT, 11, offsetof(stock_row, pgroup_a));
    brformat(c++, fmsg("product_group_b"), BR_TEXT, 11, offsetof(stock_row, pgroup_b));
    brformat(c++, fmsg("product_group_c"), BR_TEXT, 11, offsetof(stock_row, pgroup_c));
    return c - 1;
}

// The condition of the description filter on the SQL back end: the text
// as typed (its '%' and '_' no wildcards) anywhere in either description.
std::string description_condition(const char* text) {
    const std::string pattern = DBLikeToSQL(text ? text : "", true, true);
    return "(description LIKE " + pattern + " OR long_description LIKE " + pattern + ")";
}

// The description filter's text, switched on for one browse: on the SQL
// back end as the table's filter, on the indexed tables as the row filter's
// text test. Both are taken off again when the scope ends.
class description_filter {
public:
    description_filter(int handle, const char* text) : handle_(handle) {
        search_state& s = state();
        field_set(s.filter_text, rtrim(text ? text : ""));
        if (!*s.filter_text) return;
        if (DBIsTablefd(handle_)) {
            if (DBFilter(handle_, description_condition(s.filter_text).c_str()) < 0)
                aborterr(fmsg("syntax_error"));
            sql_ = true;
        } else {
            s.text_filter = true;
        }
    }
    ~description_filter() {
        if (sql_) DBFilter(handle_, "");
        state().text_filter = false;
    }
    description_filter(const description_filter&) = delete;
    description_filter& operator=(const description_filter&) = delete;

private:
    int handle_;
    bool sql_ = false;
};

// One browse of the products in code order (key 1) or alpha order (key 3)
// from the state's start key. Its key (F1, F8 or F9).
int browse_products(int handle, void* row, bool alpha, bool filter, int select_count, const char* title) {
    search_state& s = state();
    const int columns = declare_columns(alpha, filter);
    BrTitle(fmsg(title));
    BrSelrec(st_stock_browse_filter);
    if (filter) {
        brfunc(2, bell_only);
        brmsg(1, fmsg("list_136790"));
    }
    if (select_count < 1) {
        brfunc(8, brhold);
        brmsg(filter ? 2 : 1, fmsg("f8_change_seq"));
    } else if (!alpha) {
        BrSelect(0, select_count, 0, 0);
    }
    char key[RECORD_KEY_MAX + 1] = {};
    char* r = static_cast<char*>(row);
    if (alpha) {
        std::snprintf(key, ALPHA_KEY_LEN, "%-11.11s", s.start_key);
        std::memcpy(r + offsetof(stock_row, alpha_code), key, 11);
        return browse(columns, handle, key, ALPHA_KEY_LEN, 3, row, ST_STOCK_ROW);
    }
    std::snprintf(key, CODE_KEY_LEN, "%-23.23s", s.start_key);
    std::memcpy(r, key, START_KEY);
    return browse(columns, handle, key, CODE_KEY_LEN, 1, row, ST_STOCK_ROW);
}

// Leaves the table positioned by key 3 on the chosen row: the first row of
// its alpha code, then the following ones until its stock key comes back.
void position_alpha(int handle, const char* record) {
    const std::string stock_key(record, STOCK_KEY);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-11.11s", as_stock(record).alpha_code);
    std::array<char, ST_STOCK_ROW> row{};
    int rc = dbi_read(handle, DBI_EQUAL, key, 3, 0, row.data(), ST_STOCK_ROW);
    if (rc < 0) rc = dbi_read(handle, DBI_NEXT, key, 3, 0, row.data(), ST_STOCK_ROW);
    while (rc >= 0 && std::memcmp(row.data(), stock_key.data(), STOCK_KEY) != 0)
        rc = dbi_read(handle, DBI_NEXT, key, 3, 0, row.data(), ST_STOCK_ROW);
}

}  // namespace

void st_set_serial_search(st_serialised_fn serialised, sn_serial_browse_fn browse) {
    hook_note("st_set_serial_search", serialised != nullptr || browse != nullptr);
    serialised_hook = serialised;
    serial_browse_hook = browse;
}

int st_stock_desc_match(const char* row) {
    const search_state& s = state();
    if (restriction_on() && !branch_wh_ok(std::string(field_text(row, 2)).c_str())) return 0;
    const stock_row& r = as_stock(row);
    // The text as typed, '%' and '_' included, as the SQL back end's
    // escaped pattern takes it.
    for (std::string_view field : {field_text(r.description), field_text(r.long_description)}) {
        char text[64] = {};
        char pattern[FILTER_TEXT + 1] = {};
        field_set(text, sizeof text, field);
        field_set(pattern, sizeof pattern, s.filter_text);
        if (str_find_text(text, pattern, 1) > 0) return 1;
    }
    return 0;
}

int st_stock_browse_filter(const char* row) {
    const search_state& s = state();
    if (s.serial_only && !(serialised_hook && serialised_hook(row) == 1)) return 0;
    if (restriction_on() && !branch_wh_ok(std::string(field_text(row, 2)).c_str())) return 0;
    if (s.text_filter && !st_stock_desc_match(row)) return 0;
    return 1;
}

int st_stock_browse(void* record, void* extension, int stock_handle, int wh_handle, int serials, int select_count,
                    char* warehouse_text, const char* product_text, int* positioned) {
    app_context_scope app("st", "stock_search", 0);
    search_state& s = state();
    s = search_state{};
    std::memcpy(s.record.data(), record, ST_STOCK_ROW);
    if (extension) std::memcpy(s.extension.data(), extension, ST_STOCK_X);
    const auto give_back = [&] {
        std::memcpy(record, s.record.data(), ST_STOCK_ROW);
        if (extension) std::memcpy(extension, s.extension.data(), ST_STOCK_X);
        fnkey = gotkey = 1;
        return 1;
    };
    if (branches_in_use() && !branch_check_user()) return give_back();

    const site_searches site = read_site_searches();
    search mode = choose_search(site, serials != 0, select_count, warehouse_text);
    if (mode == search::none) return give_back();

    s.serial_only = serials != 0;
    int key = 1;
    bool alpha_last = false;
    {
        restriction_scope restriction(branches_in_use());
        const char* product = product_text ? product_text : "";
        bool first = true;
        for (;;) {
            if (mode == search::wh_first) {
                char code[3] = {};
                if (!st_wh_browse(code, product, wh_handle)) {
                    key = 1;  // left the warehouses: the search ends with it
                    break;
                }
                if (warehouse_text) field_set(warehouse_text, 3, code);
                field_set(s.start_key, code);
                mode = search::code;
                first = false;
            }
            if (mode == search::serial) {
                std::array<char, QUEUE_ROW> queue{};
                serial_browse_hook(queue.data(), product);
                key = 1;  // the enquiry gives no product back
                break;
            }
            // The warehouse takes its two places of the key even when it is
            // typed short, so that the product stands where the key has it.
            if (first && mode == search::code)
                std::snprintf(s.start_key, sizeof s.start_key, "%-2.2s%s", warehouse_text ? warehouse_text : "",
                              product);
            if (first && mode == search::alpha) std::snprintf(s.start_key, ALPHA_START + 1, "%s", product);
            if (first && mode == search::filter) s.start_key[0] = '\0';
            first = false;

            const bool alpha = mode == search::alpha;
            if (mode == search::filter) {
                description_filter filter(stock_handle, std::string(product).substr(0, FILTER_TEXT).c_str());
                key = browse_products(stock_handle, record, false, true, select_count, "filter_prod_desc");
            } else {
                key = browse_products(stock_handle, record, alpha, false, select_count,
                                      alpha ? "alpha_browse" : "stock_browse");
            }
            alpha_last = alpha;
            if (key != 8) break;
            // F8: the other order, from the row under the cursor.
            const stock_row& at = as_stock(static_cast<const char*>(record));
            if (!alpha && select_count < 1) {
                mode = search::alpha;
                std::snprintf(s.start_key, ALPHA_START + 1, "%s", std::string(field_text(at.alpha_code)).c_str());
            } else {
                mode = search::code;
                std::snprintf(s.start_key, sizeof s.start_key, "%.22s",
                              std::string(field_text(static_cast<const char*>(record), STOCK_KEY)).c_str());
            }
        }
    }
    if (key != 9) return give_back();

    char read_key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(read_key, record, STOCK_KEY);
    FXMarkColumns(FILE_STOCK, -1);
    FileReadx(FILE_STOCK, 0, stock_handle, 'D', 1, read_key, 0, record, extension, 0, ST_STOCK_ROW,
              extension ? ST_STOCK_X : 0);
    const int status = errcode;
    if (alpha_last) {
        if (positioned) *positioned = 1;
        position_alpha(stock_handle, static_cast<const char*>(record));
    }
    errcode = status;
    fnkey = gotkey = 9;
    return 9;
}
