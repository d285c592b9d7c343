// The size and colour grid of an invoice: the lines of one family in one
// colour (per warehouse, net price and VAT rate) merged into one grid line
// that prints its sizes across with the quantity despatched under each.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_details/details_common.h"
#include "sales/invoice_details/invoice_details.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"

namespace {

constexpr int KEY = 50;
constexpr int LINE = static_cast<int>(sizeof(opdet_row));
constexpr int SIZE_KEY = KEY + 4;
constexpr int SIZE_DESC_AT = SIZE_KEY;
constexpr int SIZE_QTY_AT = SIZE_KEY + 13;
constexpr int SIZE_RECORD = SIZE_QTY_AT + 8;
constexpr int MAX_COLUMNS = 10;


void make_list(ll_list& l, int size, int key) {
    ll_destroy(&l);
    l = ll_list{};
    l.data_size = size;
    l.dup_mode = 'U';
    l.key_count = 1;
    l.key_length[0] = key;
    ll_create(&l);
}

// A size or colour code row by code; true when found.
bool read_code(int handle, std::string_view code, opprdsiz_row* row) {
    if (handle < 0) return false;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", std::string(code).c_str());
    const int kept = errcode;
    const bool found = ARead(handle, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
    errcode = kept;
    return found;
}

// Merges the order line into its grid line: the cost price and the net
// price per transaction unit become averages weighted by the despatched
// quantities; quantities and values are added.
void merge(opdet_row& g, const opdet_row& l) {
    const double stock_qty = g.despatched_qty + l.despatched_qty;
    if (stock_qty != 0) g.unit_cost = (g.unit_cost * g.despatched_qty + l.unit_cost * l.despatched_qty) / stock_qty;
    const double sell_qty = g.sell_despatched_qty + l.sell_despatched_qty;
    if (sell_qty != 0)
        g.sell_net_price = (g.sell_net_price * g.sell_despatched_qty + l.sell_net_price * l.sell_despatched_qty) / sell_qty;
    g.ordered_qty += l.ordered_qty;
    g.allocated_qty += l.allocated_qty;
    g.despatched_qty += l.despatched_qty;
    g.net_value += l.net_value;
    g.vat_amount += l.vat_amount;
    g.sell_ordered_qty += l.sell_ordered_qty;
    g.sell_allocated_qty += l.sell_allocated_qty;
    g.sell_despatched_qty += l.sell_despatched_qty;
}

// The number of size columns of a "sizes" block: the upper limit of the
// line form's "size" array, 10 when above 10 or not above 0.
int size_columns() {
    const print_form* form = print_form_find("print_form3");
    int first = 0, last = 0;
    if (!form || !form->field_limits("size", &first, &last) || last < 1 || last > MAX_COLUMNS) return MAX_COLUMNS;
    return last;
}

bool is_grid_line(const invp_details_state& s) { return s.grid_mode && s.current_grid_key[0]; }

}  // namespace

int invp_grid_build(invoice_run_context& ctx) {
    invp_details_state& s = invp_details(ctx);
    vestra_code_config config{};
    sizecol_load_config(&config);
    s.family_length = config.family_length;
    s.size_length = config.size_length;
    s.colour_length = config.colour_length;
    make_list(s.grid_lines, KEY + LINE, KEY);
    make_list(s.grid_members, 14, 14);
    make_list(s.grid_sizes, SIZE_RECORD, SIZE_KEY);
    s.grid_mode = false;
    s.current_grid_key[0] = '\0';
    ctx.lines_to_print = 0;

    char key_format[64];
    std::snprintf(key_format, sizeof key_format, "%%-2.2s%%%d.%ds%s", config.family_length, config.family_length,
                  "%-10.10s%12.2f%12.2f");
    dbi_handle sizes, colours, own_lines;
    AOpen(config.size_table_path, nullptr, 0, sizes.out(), 0, 0);
    AOpen(config.colour_table_path, nullptr, 0, colours.out(), 0, 0);
    int opdet = ctx.opdet_handle;
    if (opdet < 0) {
        const std::string path = invp_table_path(ctx.order_dir, "OPFILESDD", "opdet.m");
        AOpen(path.c_str(), nullptr, 0, own_lines.out(), 0, 0);
        opdet = own_lines.get();
    }

    char order[16] = {};
    std::snprintf(order, sizeof order, "%-10.10s", ctx.order_header.order_number);
    opdet_row l{};
    for (bool first = true; opdet >= 0; first = false) {
        if (!invp_read_on(opdet, order, 1, &l, sizeof l, first)) break;
        if (std::strncmp(l.line_key, order, 10) != 0) break;
        char family[21] = {}, colour[11] = {};
        const std::string warehouse(field_text(l.warehouse));
        const std::string product(field_text(l.product));
        if (!sizecol_check_product(&config, warehouse.c_str(), product.c_str(), family, colour)) {
            ++ctx.lines_to_print;
            continue;
        }

        char member[14];
        std::memcpy(member, l.line_key, 14);
        ll_write_quiet(&s.grid_members, member);

        char full[160], key[KEY + 1];
        std::snprintf(full, sizeof full, key_format, warehouse.c_str(), family, colour, l.net_price, l.vat_rate);
        std::snprintf(key, sizeof key, "%-50.50s", full);
        std::vector<char> entry(KEY + LINE);
        if (ll_read(&s.grid_lines, 'D', 0, key, entry.data())) {
            opdet_row g;
            std::memcpy(&g, entry.data() + KEY, LINE);
            merge(g, l);
            std::memcpy(entry.data() + KEY, &g, LINE);
            ll_rewrite(&s.grid_lines, entry.data());
        } else {
            opdet_row g = l;
            put_text(g.product, sizeof g.product, family);
            opprdsiz_row col{};
            if (read_code(colours.get(), colour, &col)) {
                std::string text(rtrim(field_text(g.description)));
                text += ' ';
                text += rtrim(field_text(col.description));
                put_text(g.description, sizeof g.description, text);
                put_text(g.long_description, sizeof g.long_description, text);
            }
            std::memcpy(entry.data(), key, KEY);
            std::memcpy(entry.data() + KEY, &g, LINE);
            ll_write(&s.grid_lines, entry.data());
            ++ctx.lines_to_print;
        }

        // The size's entry, sorted by the size's sequence; a size the size
        // table lacks sorts first under a heading of stars.
        char size_entry[SIZE_RECORD] = {};
        const std::string size_code = product.size() > static_cast<size_t>(config.family_length)
                                          ? product.substr(config.family_length, config.size_length)
                                          : std::string();
        opprdsiz_row siz{};
        if (read_code(sizes.get(), size_code, &siz)) {
            std::snprintf(size_entry, SIZE_KEY + 1, "%-50.50s%4.4s", key, std::string(field_text(siz.sequence)).c_str());
            put_text(size_entry + SIZE_DESC_AT, 13, field_text(siz.description));
        } else {
            std::snprintf(size_entry, SIZE_KEY + 1, "%-50.50s0000", key);
            put_text(size_entry + SIZE_DESC_AT, 13, "**********");
        }
        char found[SIZE_RECORD];
        char size_key[SIZE_KEY + 1];
        std::memcpy(size_key, size_entry, SIZE_KEY);
        size_key[SIZE_KEY] = '\0';
        if (ll_read(&s.grid_sizes, 'D', 0, size_key, found)) {
            row_put_double(found, SIZE_QTY_AT, row_double(found, SIZE_QTY_AT) + l.despatched_qty);
            ll_rewrite(&s.grid_sizes, found);
        } else {
            row_put_double(size_entry, SIZE_QTY_AT, l.despatched_qty);
            ll_write(&s.grid_sizes, size_entry);
        }
    }
    if (s.grid_lines.count == 0) return 0;
    s.grid_mode = true;
    s.grid_positioned = false;
    ctx.invp_line_source = 1;
    return -1;
}

int invp_grid_next_line(invoice_run_context& ctx) {
    invp_details_state& s = invp_details(ctx);
    std::vector<char> entry(KEY + LINE);
    if (!s.grid_mode || s.grid_lines.state != LL_CREATED ||
        !ll_read(&s.grid_lines, s.grid_positioned ? 'N' : 'F', 0, nullptr, entry.data())) {
        s.grid_mode = false;
        s.current_grid_key[0] = '\0';
        ctx.invp_line_source = 2;
        return 0;
    }
    s.grid_positioned = true;
    std::memcpy(s.current_grid_key, entry.data(), KEY);
    s.current_grid_key[KEY] = '\0';
    std::memcpy(&ctx.order_line, entry.data() + KEY, LINE);
    return -1;
}

int invp_grid_member(invoice_run_context& ctx) {
    invp_details_state& s = invp_details(ctx);
    if (s.grid_members.state != LL_CREATED) return 0;
    char key[15] = {};
    std::memcpy(key, ctx.order_line.line_key, 14);
    return ll_read(&s.grid_members, 'D', 0, key, nullptr) ? -1 : 0;
}

int invp_grid_print_sizes(invoice_run_context& ctx) {
    invp_details_state& s = invp_details(ctx);
    if (!is_grid_line(s) || s.grid_sizes.state != LL_CREATED) return 0;
    const int columns = size_columns();
    const std::string key(s.current_grid_key, KEY);
    // The colour of the grid line: after the warehouse and the family.
    const size_t colour_at = 2 + static_cast<size_t>(s.family_length);
    const std::string colour_code =
        std::string(rtrim(key.substr(colour_at, static_cast<size_t>(s.colour_length))));
    std::string colour_desc;
    {
        vestra_code_config config{};
        sizecol_load_config(&config);
        dbi_handle colours, sizes;
        AOpen(config.colour_table_path, nullptr, 0, colours.out(), 0, 0);
        opprdsiz_row row{};
        if (read_code(colours.get(), colour_code, &row)) {
            colour_desc = rtrim(field_text(row.description));
        } else {
            AOpen(config.size_table_path, nullptr, 0, sizes.out(), 0, 0);
            if (read_code(sizes.get(), colour_code, &row)) colour_desc = rtrim(field_text(row.description));
        }
    }

    std::vector<std::pair<std::string, double>> entries;
    char entry[SIZE_RECORD];
    for (char how = 'F'; ll_read(&s.grid_sizes, how, 0, nullptr, entry); how = 'N')
        if (std::memcmp(entry, key.data(), KEY) == 0)
            entries.push_back({std::string(field_text(entry + SIZE_DESC_AT, 13)), row_double(entry, SIZE_QTY_AT)});

    for (size_t at = 0; at < entries.size(); at += static_cast<size_t>(columns)) {
        const size_t n = std::min(entries.size() - at, static_cast<size_t>(columns));
        auto bind = [&] {
            int fields = 0;
            for (size_t c = 0; c < n; ++c) {
                const auto& [desc, qty] = entries[at + c];
                char text[32];
                if (ctx.qty_format[0])
                    std::snprintf(text, sizeof text, ctx.qty_format, qty);
                else
                    std::snprintf(text, sizeof text, "%.*f", ctx.stock_qty_decimals, qty);
                usefield_text(++fields, "size", static_cast<int>(c) + 1, desc);
                usefield_text(++fields, "size_qty", static_cast<int>(c) + 1, std::string(rtrim(text)));
            }
            usefield_text(++fields, "colour_code", 1, colour_code);
            usefield_text(++fields, "colour_desc", 1, colour_desc);
            return fields;
        };
        invp_print_fitting(ctx, "sizes", bind);
    }
    return 0;
}

int invp_grid_batch_match(const invoice_run_context& ctx, const char* memo_row) {
    const invp_details_state* s = ctx.details.get();
    if (!s || !is_grid_line(*s)) return std::memcmp(memo_row + 48, ctx.order_line.line_key, 14) == 0 ? -1 : 0;
    const size_t f = static_cast<size_t>(s->family_length), z = static_cast<size_t>(s->size_length),
                 c = static_cast<size_t>(s->colour_length);
    const bool family = std::memcmp(memo_row + 2, s->current_grid_key + 2, f) == 0;
    const bool colour = std::memcmp(memo_row + 2 + f + z, s->current_grid_key + 2 + f, c) == 0;
    return family && colour ? -1 : 0;
}

int invp_grid_release(invoice_run_context& ctx) {
    if (!ctx.details) return 0;
    invp_details_state& s = *ctx.details;
    ll_destroy(&s.grid_lines);
    ll_destroy(&s.grid_members);
    ll_destroy(&s.grid_sizes);
    s.grid_mode = false;
    s.current_grid_key[0] = '\0';
    return 0;
}
