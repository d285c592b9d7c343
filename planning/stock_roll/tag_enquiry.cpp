// The pegging enquiry: the tags of one MRP recommendation, read once per
// run and kept, shown page by page; a tag naming another recommendation
// opens a level deeper, a document tag its header.
#include "planning/stock_roll/tag_enquiry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "planning/stock_roll/roll_lines.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/planning.h"

namespace {

// Upper limit of rows on a page whatever the form's array holds; show_level sizes its buffer of
// menu keys by it.
constexpr int PAGE_MAX = 12;
// A chain of link keys or drill-downs deeper than this is taken for a
// loop of the MRP calculation's data.
constexpr int CHAIN_MAX = 32;

// One line of the enquiry, held as display text except for pegged, the key that key 9 follows. The
// quantity is already rounded to the decimals in force when the node was built.
struct tag_node {
    char type = ' ';
    std::string order, line, pegged, quantity;
};

struct enquiry_state {
    int rows = PAGE_MAX;
    // Table handles, -1 while closed. The readers test them, so a stock or tags table that fails
    // to open costs only the product's decimals or the extra tags, while without recommendations
    // nothing can be shown.
    int tags = -1, recommendations = -1, stock = -1;
    // Number of show_level calls now running, one inside another; the tables stay open and the row
    // count stays fixed while it is above 0.
    int active = 0;
    bool settings_read = false;
    int default_decimals = 2;
    std::string mr_directory, st_directory;
    std::map<std::string, tag_node> nodes;  // "%-6.6s%06d": tag number, sequence
    // The recommendation the enquiry started from, which stays in the orig_ fields of the form
    // while deeper levels are shown.
    mrmrpr_row first{};
    bool first_set = false;
    std::vector<std::string> chain;  // the recommendations being shown or followed
};

enquiry_state& st() {
    static enquiry_state s;
    return s;
}

// The decimals, the directories of the tables and the tags read are the
// open company's: a company opened anew reads its own tags,
// recommendations and stock.
[[maybe_unused]] const bool company_forgotten_on_open = (db_on_company_open("pegging enquiry", [] {
                                                             // Clearing only the flag and the nodes is enough:
                                                             // the next open_tables reads the decimals and
                                                             // directories again, and build_nodes finds no kept
                                                             // tags and goes back to the tables.
                                                             enquiry_state& s = st();
                                                             s.settings_read = false;
                                                             s.nodes.clear();
                                                         }),
                                                         true);

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void open_tables() {
    enquiry_state& s = st();
    if (!s.settings_read) {
        s.settings_read = true;
        const char* d = syskey_value("STQTYDEC");
        // Only the first character counts: "3" gives 3 decimals, while a missing value or a
        // non-digit gives 2.
        s.default_decimals = d && *d >= '0' && *d <= '9' ? *d - '0' : 2;
        char dir[512] = {};
        buildpath(dir, "MRFILESDD", "");
        s.mr_directory = dir;
        buildpath(dir, "STFILESDD", "");
        s.st_directory = dir;
    }
    auto open = [](int& h, const std::string& dir, const char* name) {
        // A handle already open is kept, so a nested enquiry goes on with the tables of the outer
        // one.
        if (h >= 0) return;
        std::string path = dir;
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
        AOpen(path.c_str(), nullptr, 0, &h, 0, 0);
        if (h < 0) h = -1;
    };
    open(s.tags, s.mr_directory, "mrtags.m");
    open(s.recommendations, s.mr_directory, "mrmrpr.m");
    open(s.stock, s.st_directory, "stock.m");
}

// The enquiry's tables serve its calls while any is active (a call from
// within another keeps them): only the outermost end closes them.
void close_tables() {
    enquiry_state& s = st();
    if (s.active > 0) return;
    for (int* h : {&s.tags, &s.recommendations, &s.stock}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// Takes exactly 6 bytes, so it does not depend on a terminator in the record; the result is the
// prefix of the node keys.
std::string tag_number(const mrmrpr_row& r) { return std::string(r.tag_number, 6); }

std::string tag_text(const mrmrpr_row& r) {
    char t[16];
    std::snprintf(t, sizeof t, "MRP-%6.6d", std::atoi(tag_number(r).c_str()));
    return t;
}

// Warehouse padded to 2 and product padded to 20, 22 characters in all, which with the terminator
// fills the buffer exactly. The padding matters because the text serves as a key for the stock
// table and for the stock roll.
std::string stock_key_of(const mrmrpr_row& r) {
    char k[23];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", text_of(r.order_warehouse, 3).c_str(), text_of(r.product, 20).c_str());
    return k;
}

std::string date_text(long day) { return day > 0 ? datconv(day) : ""; }

// The line reference as shown: the first 3 characters of a works order
// line, a date for forecasts and schedules, else the line.
std::string line_text(char type, const char* line) {
    // The 6 bytes are copied first because the field may have no terminator, which atol needs.
    const std::string raw(line, 6);
    if (type == 'C' || type == 'F') return std::string(rtrim(raw.substr(0, 3)));
    if (type == 'G' || type == 'M' || type == 'X' || type == 'Y') return date_text(std::atol(raw.c_str()));
    return std::string(rtrim(raw));
}

// Both parts have fixed width, so the map keeps a tag's nodes together and in sequence order: tag
// "000123" with sequence 2 gives "000123000002". The modulo holds the sequence to six digits.
std::string node_key(const std::string& tag, int sequence) {
    char k[24];
    std::snprintf(k, sizeof k, "%-6.6s%06d", tag.c_str(), sequence % 1000000);
    return k;
}

// The tags of the recommendation: node 1 its own peg, then its tag rows.
// Kept for the run once read. The count of nodes.
int build_nodes(const mrmrpr_row& r) {
    enquiry_state& s = st();
    const std::string tag = tag_number(r);
    int n = 0;
    // Sequences start at 1, so the search from 0 lands on the tag's first node if there is one;
    // the walk ends at the first key with another tag number.
    for (auto it = s.nodes.lower_bound(node_key(tag, 0)); it != s.nodes.end() && it->first.compare(0, 6, tag) == 0;
         ++it)
        ++n;
    if (n > 0) return n;
    int decimals = s.default_decimals;
    if (s.stock >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", stock_key_of(r).c_str());
        stock_row stock{};
        // The product's own decimals win over the default, but only when the stock record is found
        // and holds a digit there.
        if (ARead(s.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0 && stock.number_of_dp[0] >= '0' &&
            stock.number_of_dp[0] <= '9')
            decimals = stock.number_of_dp[0] - '0';
    }
    auto quantity = [&](double q) {
        char t[40];
        std::snprintf(t, sizeof t, "%-20.*f", decimals, q);
        return std::string(t);
    };
    tag_node own;
    own.type = r.peg_type[0] ? r.peg_type[0] : ' ';
    own.order = text_of(r.peg_order, 10);
    own.line = line_text(own.type, r.peg_line);
    own.pegged = text_of(r.link_key, 35);
    own.quantity = quantity(r.peg_quantity);
    s.nodes[node_key(tag, ++n)] = own;
    // The recommendation's own peg counts as the first tag, so a count of 1 means there are no tag
    // rows to read.
    if (r.tag_count > 1 && s.tags >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-6.6s", tag.c_str());
        mrtags_row t{};
        // The key holds the tag number alone; when no row equals it, the next row in key order is
        // taken, and the loop condition then checks that it belongs to this tag.
        bool ok = ARead(s.tags, DBI_EQUAL, key, 1, 0, &t, sizeof t) >= 0 ||
                  ARead(s.tags, DBI_NEXT, key, 1, 0, &t, sizeof t) >= 0;
        // The rows end where the tag number changes or a read fails; tag_count is not used as a
        // limit, so the pages follow the rows really found.
        while (ok && std::strncmp(t.tag_number, tag.c_str(), 6) == 0) {
            tag_node node;
            node.type = t.tag_type[0] ? t.tag_type[0] : ' ';
            node.order = text_of(t.order_number, 10);
            node.line = line_text(node.type, t.line_ref);
            node.pegged = text_of(t.pegged_key, 35);
            node.quantity = quantity(t.quantity);
            s.nodes[node_key(tag, ++n)] = node;
            ok = ARead(s.tags, DBI_NEXT, key, 1, 0, &t, sizeof t) >= 0;
        }
    }
    return n;
}

// The orig_ fields come from the recommendation the enquiry started from, the mr_ fields and row 1
// of the hist_ arrays from the one now shown.
void header_fields(const mrmrpr_row& r, int level, int pages) {
    const enquiry_state& s = st();
    const mrmrpr_row& o = s.first;
    putfield("tag_details", "orig_mrrec_tag", tag_text(o), "orig_product", text_of(o.product, 20), "orig_warehouse",
             text_of(o.order_warehouse, 3), "orig_move_date", date_text(o.rec_date));
    putfield("tag_details", "orig_wh_prod", stock_key_of(o), "tot_page_no", std::to_string(pages), "mr_tag",
             tag_text(r), "mr_move_date", date_text(r.rec_date));
    char lv[8];
    std::snprintf(lv, sizeof lv, "%02d", level);
    putfield("tag_details", "mr_wh_prod", stock_key_of(r), "mr_product", text_of(r.product, 20), "mr_warehouse",
             text_of(r.order_warehouse, 3), "mr_level", std::string(lv));
    putarray("tag_details", "hist_move_date", 1, date_text(r.rec_date));
    putarray("tag_details", "hist_ordno", 1, tag_text(r));
    putarray("tag_details", "hist_wh_prod", 1, stock_key_of(r));
    putarray("tag_details", "hist_warehouse", 1, text_of(r.order_warehouse, 3));
    putarray("tag_details", "hist_product", 1, text_of(r.product, 20));
    putarray("tag_details", "hist_level", 1, std::string(lv));
}

// Puts the page of nodes from sequence first (1-based) on the form.
void show_page(const std::string& tag, int first, int count) {
    const enquiry_state& s = st();
    for (int row = 1; row <= s.rows; ++row) {
        const int sequence = first + row - 1;
        // Rows past the last node are written as blanks, otherwise a short last page would still
        // show lines of the page before.
        const auto it = sequence <= count ? s.nodes.find(node_key(tag, sequence)) : s.nodes.end();
        const bool shown = it != s.nodes.end();
        putarray("tag_details", "order_no", row, shown ? it->second.order : "");
        putarray("tag_details", "tagtype", row, shown ? std::string(1, it->second.type) : "");
        putarray("tag_details", "tag", row, shown ? it->first : "");
        putarray("tag_details", "line_no", row, shown ? it->second.line : "");
        putarray("tag_details", "tag_quantity", row, shown ? it->second.quantity : "");
    }
    // With 12 rows, a page starting at sequence 13 is page 2.
    putfield("tag_details", "page_no", std::to_string((first - 1) / s.rows + 1));
}

// False for a null or blank key, a closed table or a key not found; the key is padded to 35
// characters before the read.
bool read_recommendation(const char* key, mrmrpr_row& r) {
    const enquiry_state& s = st();
    if (!key || std::string(rtrim(key)).empty() || s.recommendations < 0) return false;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-35.35s", key);
    return ARead(s.recommendations, DBI_EQUAL, k, 1, 0, &r, sizeof r) >= 0;
}

// True also when the chain is full, so the caller refuses a key that repeats and a descent that is
// too deep in the same way.
bool on_chain(const std::string& key) {
    const auto& c = st().chain;
    return std::find(c.begin(), c.end(), key) != c.end() || static_cast<int>(c.size()) >= CHAIN_MAX;
}

// Holds a key on the chain for the life of a call, so that every return path takes it off again.
// Copying is barred because a copy would remove a second key.
struct chain_link {
    explicit chain_link(const std::string& key) { st().chain.push_back(key); }
    ~chain_link() { st().chain.pop_back(); }
    chain_link(const chain_link&) = delete;
    chain_link& operator=(const chain_link&) = delete;
};

int show_level(const mrmrpr_row& r, int roll_level, int level, mr_roll_context* context);

}  // namespace

// Returns 1 to carry on in the level above, also after a bell for a key that cannot be shown, and
// 0 to leave all levels, which show_level passes upwards. Level 0 opens and closes the form;
// deeper levels draw on the same one.
int mr_tag_enquiry(const char* key, int roll_level, int level, mr_roll_context* context) {
    const app_context_scope kept("mr", "mr_tag_enq", 10);
    enquiry_state& s = st();
    open_tables();
    char padded_key[40];
    // Padded so that the same key with or without trailing blanks compares equal on the chain.
    std::snprintf(padded_key, sizeof padded_key, "%-35.35s", key ? key : "");
    mrmrpr_row r{};
    if (on_chain(padded_key) || !read_recommendation(key, r)) {
        bell();
        close_tables();
        return 1;
    }
    const chain_link link(padded_key);
    // A recommendation without tags is not shown; its link key is followed at the same level. The
    // key stays on the chain meanwhile, so links that lead back to it end with a bell instead of
    // recursing for ever.
    if (r.tag_count < 1) {
        close_tables();
        const std::string next = text_of(r.link_key, 35);
        return mr_tag_enquiry(next.c_str(), roll_level, level, context);
    }
    if (level == 0) openform("tag_details");
    // The page size is measured only by the outermost enquiry, since the levels waiting below a
    // nested one have already worked out their pages from it. An array of 1 to 8 gives 8 rows, one
    // of 1 to 20 gives 12.
    if (s.active == 0) {
        int first = 0, last = 0;
        useform("tag_details");
        if (arraylim("order_no", &first, &last) > 0 && last >= first)
            s.rows = std::min(last, PAGE_MAX) - first + 1;
        if (s.rows < 1) s.rows = PAGE_MAX;
    }
    ++s.active;
    if (level == 0 || !s.first_set) {
        s.first = r;
        s.first_set = true;
    }
    const int result = show_level(r, roll_level, level + 1, context);
    // Must come before close_tables, which leaves the tables open while the count is above 0.
    --s.active;
    if (level == 0) closform("tag_details");
    close_tables();
    return result;
}

namespace {

int show_level(const mrmrpr_row& r, int roll_level, int level, mr_roll_context* context) {
    enquiry_state& s = st();
    const std::string tag = tag_number(r);
    const int count = build_nodes(r);
    // The count is at least 1, the recommendation's own peg; with 12 rows, 12 nodes make 1 page
    // and 13 make 2.
    const int pages = (count - 1) / s.rows + 1;
    int first = 1;
    int at = 1;
    // Working depth, raised by each use of key 8; roll_level itself stays unchanged because its
    // sign decides whether key 8 is offered and how the roll is called.
    int roll = roll_level;
    for (;;) {
        useform("tag_details");
        header_fields(r, level, pages);
        show_page(tag, first, count);
        // The legend's message name and the list of allowed keys are built side by side and must
        // agree: a single page at the first level, with roll_level not negative, gives "list_19"
        // and keys 1 and 9.
        std::string legend = "list_1";
        std::vector<int> keys = {1, 9};
        if (count > s.rows) legend += "3", keys.push_back(3);
        if (s.active > 1) legend += "5", keys.push_back(5);
        if (count > s.rows) legend += "67", keys.push_back(6), keys.push_back(7);
        if (level > 1 || roll_level < 0) legend += "8", keys.push_back(8);
        legend += "9";
        // The 0 ends the list handed to allowkey.
        keys.push_back(0);
        fkeys(fmsg(legend));
        // The last page may be short: with 13 nodes and 12 rows, first is 13 and one row is shown.
        const int shown = std::min(s.rows, count - first + 1);
        char keys_text[PAGE_MAX][16] = {};
        for (int i = 0; i < shown; ++i) {
            std::snprintf(keys_text[i], sizeof keys_text[i], "%s", node_key(tag, first + i).c_str());
            usefield(i + 1, "order_no", i + 1, keys_text[i]);
        }
        allowkey(keys.data());
        const int key = menu(shown, std::clamp(at, 1, std::max(shown, 1)), 0);
        // Keeps the row the user was on, for key 9 below and for the cursor when the form is drawn
        // again.
        if (fieldnum >= 1 && fieldnum <= shown) at = fieldnum;
        switch (key) {
            case 1: return 1;
            case 5: return 0;
            case 3: first = 1; at = 1; break;
            case 6:
                // With 24 nodes and 12 rows, first at 13 gives 25, beyond the count, so that page
                // is the last.
                if (first + s.rows > count)
                    fpopmsg("last_page");
                else
                    first += s.rows, at = 1;
                break;
            case 7:
                if (first == 1)
                    fpopmsg("first_page");
                else
                    first = std::max(1, first - s.rows), at = 1;
                break;
            case 8: {
                // The form is closed while the stock roll has the screen and opened again
                // afterwards; the top of the loop then fills it anew.
                closform("tag_details");
                ++roll;
                // From a roll_level of -1 the first roll gets depth 1, from a roll_level of 2 it
                // gets 3.
                const int depth = roll_level < 0 ? roll + 1 : roll;
                const int back = mr_stock_roll("mr", "mr_tag_enq", stock_key_of(r).c_str(), depth, roll_level < 0);
                setapp("mr", "mr_tag_enq", 10);
                openform("tag_details");
                // Tested only after the form is open again, because the level 0 call closes it on
                // the way out.
                if (back == 0) return 0;
                if (context) mr_roll_stock_text(context);
                break;
            }
            case 9: {
                // Turns the cursor row into a sequence: first 13 and row 3 give node 15.
                const auto it = s.nodes.find(node_key(tag, first + at - 1));
                if (it == s.nodes.end()) break;
                // The reference stays good while a nested enquiry adds nodes of its own, as
                // inserting into a std::map does not move existing entries.
                const tag_node& node = it->second;
                switch (node.type) {
                    case 'B': case 'C': case 'F': case 'G': case 'X': case 'Y': case 'M': case 'S': case 'V': {
                        const app_context_scope source("st", "mr_stock_roll", 10);
                        mr_roll_show_source(node.type == 'G' ? 'X' : node.type, node.order.c_str(), node.pegged.c_str(),
                                            roll, context, 0, node.line.c_str());
                        break;
                    }
                    case 'P': case 'Q': case 'R': case 'W':
                        // The level passed is already above 0, so the nested call neither opens
                        // nor closes the form; its 0 is handed on to end every level.
                        if (mr_tag_enquiry(node.pegged.c_str(), roll, level, context) == 0) return 0;
                        break;
                    default: bell(); break;
                }
                break;
            }
            default: bell(); break;
        }
    }
}

}  // namespace
