#include "common/purchasing/receipt_helpers/receipt_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/order_records/order_records.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/extensions_stock.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int POSINF_FILE = 28;
constexpr int STQUET_FILE = 519;
constexpr int STKHSTT_FILE = 520;
constexpr int UPDATE_SLOT = 2;   // rows read for update
constexpr int LOOKUP_SLOT = 1;   // rows only looked at
constexpr int LAYER_KEY = 28;    // stock key (22) and sequence (6)
constexpr int ORDER_NUMBER = 10;
constexpr int SECONDS_A_DAY = 86400;

b2b_link_write_fn link_writer = nullptr;

std::string text_of(std::string_view field) { return std::string(rtrim(field)); }

// Reads through read while another user holds the row: a clerk is shown
// the pop-up message (with its argument) before each new try; a run
// without a clerk (or a stock run that talks to nobody) waits a second
// between tries and, after about a minute, writes the message to the run
// log and gives up. The status of the last try (LOCKED when given up).
int read_waiting(const std::function<int()>& read, const char* message, const std::string& argument) {
    row_lock_policy policy;
    if (st_settings().run_mode < 2) policy.popup = message;
    const std::string text = fmsg(message, argument);
    policy.popup_text = argument.c_str();
    policy.give_up = [&] { printlog(text); };
    return wait_for_row_lock(read, policy);
}


// An open table handle, closed when the scope ends; the close leaves
// errcode as the scope left it.
struct table_scope {
    dbi_handle table;
    explicit table_scope(const std::string& path) { AOpen(path.c_str(), nullptr, 1, table.out(), 1, 0); }
    ~table_scope() {
        const int saved = errcode;
        table.reset();
        errcode = saved;
    }
    int handle() const { return table.get(); }
};

// Whether the receipt's batch is the layer's.
bool same_batch(const stque_row& layer, const char* batch) {
    return text_of(field_text(layer.batch_number)) == text_of(batch ? batch : "");
}

// The number of a time part of up to two characters: an empty part is 0,
// a part with anything but digits and blanks is -1.
int time_part(std::string_view part) {
    const std::string_view t = trim(part);
    if (t.empty()) return 0;
    int value = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view part_at(std::string_view text, size_t from, size_t length) {
    if (from >= text.size()) return {};
    return text.substr(from, std::min(length, text.size() - from));
}

}  // namespace

int po_supplier_price_update(const char* supplier, const podet_row& line, const stock_row& stock, int mode) {
    const bool has_warehouse = !text_of(field_text(line.warehouse)).empty();
    const bool to_purchase_unit = has_warehouse && mode < 0 && !text_of(field_text(stock.purchase_units)).empty() &&
                                  stock.purchase_factor > 0;
    const bool stock_unit_price = mode > 0 && line.unit_factor != 0 && line.unit_factor != 1;

    char key[RECORD_KEY_MAX] = {};
    const std::string product = has_warehouse ? std::string(stock_row_key(stock))
                                              : std::string(field_text(line.product));
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier ? supplier : "", product.c_str());
    posinf_row row{};
    const int status = read_waiting(
        [&] {
            char k[RECORD_KEY_MAX];
            std::memcpy(k, key, sizeof k);
            FileRead(POSINF_FILE, UPDATE_SLOT, 'D', 1, k, 1, &row, 0);
            return errcode;
        },
        "supp_info_locked", text_of(key));
    if (status < 0) return 0;

    double price = 0;
    if (line.discount != 100) {
        price = line.foreign_exp_cost;
        if (to_purchase_unit) price = pellround(price / stock.purchase_factor, syskey_localdec());
        else if (stock_unit_price) price = line.tran_exp_fcost;
    }
    row.last_price = price;
    const int written = FileRewrite(POSINF_FILE, UPDATE_SLOT, &row);
    const int saved = errcode;
    FileUnlock(POSINF_FILE, UPDATE_SLOT);
    errcode = saved;
    return written != 0 ? 1 : 0;
}

int b2b_sales_line_receive(const char* order_dir, const char* sales_line_key, double quantity, double stock_quantity,
                           int decimals, int stock_decimals, int mode, const stock_row& stock, double* taken) {
    // The sales tables are those of the company, which is where the
    // callers' sales directory points.
    (void)order_dir;
    if (taken) *taken = 0;
    const std::string line_key(field_text(sales_line_key ? sales_line_key : "", OPDET_KEY_SIZE - 1));
    const std::string order_number = line_key.substr(0, std::min<size_t>(ORDER_NUMBER, line_key.size()));
    const int line_number = line_key.size() > ORDER_NUMBER ? std::atoi(line_key.c_str() + ORDER_NUMBER) : 0;

    const int head_handle = FileOpen(OPHEAD_FILE, UPDATE_SLOT);
    const int line_handle = FileOpen(OPDET_FILE, UPDATE_SLOT);
    ophead_row head{};
    ophead_x head_x{};
    const int status = read_waiting(
        [&] {
            ophead_read(head_handle, order_number.c_str(), 1, head, head_x);
            return errcode;
        },
        "order_locked", text_of(order_number));
    if (status == LOCKED) return 0;
    if (status < 0) {
        alloc_tell("order_missing", text_of(order_number));
        return 0;
    }
    auto unlock_head = [&] {
        const int saved = errcode;
        dbi_unlock(head_handle, 0);
        errcode = saved;
    };

    opdet_row line{};
    opdet_x line_x{};
    if (opdet_read(line_handle, order_number.c_str(), line_number, 0, line, line_x) == 0) {
        unlock_head();
        alloc_tell("line_missing", text_of(line_key));
        return 0;
    }
    if (line.line_state[0] != 'B') {
        unlock_head();
        return 0;
    }

    int result = 0;
    const double take = std::min(quantity, line.ordered_qty - line.allocated_qty);
    if (take > 0) {
        const bool same_unit =
            mode < 1 || text_of(field_text(line.unit)) == text_of(field_text(stock.unit_code));
        line.allocated_qty = pellround(line.allocated_qty + take, decimals);
        if (line.allocated_qty < line.ordered_qty) {
            if (same_unit) {
                line.sell_allocated_qty = line.allocated_qty;
            } else {
                const double room = line.sell_ordered_qty - line.sell_despatched_qty - line.sell_allocated_qty;
                line.sell_allocated_qty =
                    pellround(line.sell_allocated_qty + std::min(stock_quantity, room), stock_decimals);
            }
        } else {
            result = -1;
            line.sell_allocated_qty = same_unit ? line.allocated_qty : line.sell_ordered_qty;
            line.line_state[0] = ' ';
        }
        if (opdet_rewrite(line_handle, line, line_x) == 0) {
            unlock_head();
            return 0;
        }
        if (taken) *taken = take;
    }
    unlock_head();
    return result;
}

int b2b_receipt_line_update(double quantity, double stock_quantity, const char* sales_line_key, int decimals,
                            int stock_decimals, int mode, const stock_row& stock) {
    const std::string key = text_of(field_text(sales_line_key ? sales_line_key : "", OPDET_KEY_SIZE - 1));
    // A receipt without a sales line has nothing to pass on.
    if (key.empty()) return 0;
    if (quantity > 0)
        b2b_sales_line_receive(st_settings().op_dir, sales_line_key, quantity, stock_quantity, decimals,
                               stock_decimals, mode, stock, nullptr);
    if (!link_writer) {
        printlog(fmsg("b2b_link_unavailable", key));
        errcode = DBI_ERROR;
        return -1;
    }
    char link_key[OPDET_KEY_SIZE] = {};
    std::snprintf(link_key, sizeof link_key, "%s", sales_line_key);
    return link_writer(link_key, 1, nullptr, nullptr, nullptr, nullptr, "Y");
}

int b2b_alloc_row_write(int handle, const char* queue_key, char kind, const char* order_ref, double quantity) {
    if (!(quantity > 0)) return 0;
    stalloc_row row{};
    char text[64];
    std::snprintf(text, sizeof text, "%-28.28s%c%-14.14s", queue_key ? queue_key : "", kind,
                  order_ref ? order_ref : "");
    std::memcpy(row.queue_key, text, LAYER_KEY + 15);
    row.alloc_qty = quantity;
    std::memset(row.gap_52, ' ', 49);
    int status = AWrite(handle, &row, sizeof row, 0);
    if (status != DUPLICATE) return status;
    // The layer is allocated to the line already: the new quantity joins it.
    stalloc_row held{};
    char key[RECORD_KEY_MAX] = {};
    std::memcpy(key, text, LAYER_KEY + 15);
    status = read_waiting([&] { return ARead(handle, 1, key, 1, 1, &held, sizeof held); }, "batch_locked",
                          text_of(std::string_view(text, LAYER_KEY)));
    if (status < 0) return status;
    held.alloc_qty += quantity;
    return ARewrite(handle, &held, sizeof held, 0);
}

int b2b_receipt_allocate(const char* batch, const char* order_ref, const char* stock_key, double quantity) {
    const table_scope queue(st_table_path("stque.m"));
    const table_scope allocations(st_table_path("stalloc.m"));
    if (queue.handle() < 0) return queue.handle();
    if (allocations.handle() < 0) return allocations.handle();

    const std::string stock(field_text(stock_key ? stock_key : "", STOCK_KEY_LENGTH));
    char head[STOCK_KEY_LENGTH + 1];
    std::snprintf(head, sizeof head, "%-22.22s", stock.c_str());
    const bool fifo = st_settings().lifo_fifo == 'F';
    const int step = fifo ? 3 : 2;  // previous under FIFO, next otherwise

    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", head);
    if (fifo) std::memset(key + STOCK_KEY_LENGTH, HighChar(), 6);
    // An equal read of a key no layer has positions the table there.
    ARead(queue.handle(), 1, key, 1, 0, nullptr, 0);
    stque_row layer{};
    int status = ARead(queue.handle(), step, key, 1, 0, &layer, sizeof layer);
    while (status >= 0 && quantity > 0 && std::memcmp(layer.stock_key, head, STOCK_KEY_LENGTH) == 0) {
        if (!same_batch(layer, batch)) break;
        char layer_key[RECORD_KEY_MAX] = {};
        std::memcpy(layer_key, layer.stock_key, LAYER_KEY);
        const std::string shown(layer_key, LAYER_KEY);
        status = read_waiting(
            [&] {
                char k[RECORD_KEY_MAX];
                std::memcpy(k, layer_key, sizeof k);
                return ARead(queue.handle(), 1, k, 1, 1, &layer, sizeof layer);
            },
            "batch_locked", shown);
        if (status < 0) break;
        const double free_quantity = layer.free_quantity;
        const double take = std::min(free_quantity, quantity);
        status = b2b_alloc_row_write(allocations.handle(), layer_key, 'S', order_ref, take);
        if (status < 0) {
            printlog(fmsg("alloc_write_failed", shown, text_of(order_ref ? order_ref : ""), status));
            dbi_unlock(queue.handle(), 0);
            errcode = status;
            break;
        }
        if (take > 0) {
            layer.free_quantity -= take;
            quantity -= take;
        }
        status = ARewrite(queue.handle(), &layer, sizeof layer, 0);
        if (status < 0) break;
        std::memcpy(key, layer_key, sizeof key);
        status = ARead(queue.handle(), step, key, 1, 0, &layer, sizeof layer);
    }
    // Running off the product's layers is the walk's normal end.
    if (status == ENDFILE || status == MISSING) status = 0;
    errcode = status;
    return status;
}

void time_now_format(char* text) {
    const std::string now = numtim(systimn(eff_time()), ":99");
    std::snprintf(text, 9, "%s", now.c_str());
}

int time_text_check(const char* text, int days) {
    const std::string_view t = text ? std::string_view(text) : std::string_view();
    const int hours = time_part(part_at(t, 0, 2));
    const int minutes = time_part(part_at(t, 3, 2));
    const std::string_view seconds_part = part_at(t, 6, 2);
    const bool with_seconds = !trim(seconds_part).empty();
    const int seconds = time_part(seconds_part);
    const char* refusal = nullptr;
    if (hours < 0 || hours > 23) refusal = "invalid_hours";
    else if (minutes < 0 || minutes > 59) refusal = "invalid_minutes";
    else if (seconds < 0 || seconds > 59) refusal = "invalid_seconds";
    else if (t.size() < 3 || t[2] != ':') refusal = "invalid_sep";
    else if (with_seconds && t[5] != ':') refusal = "invalid_sep";
    else if (!with_seconds && t.size() > 5 && t[5] != ' ') refusal = "invalid_sep";
    if (refusal) {
        fpopmsg(refusal);
        return 0;
    }
    if (days > 0) {
        const long now = systimn(eff_time()) + static_cast<long>(days) * SECONDS_A_DAY;
        const long entered = hours * 3600L + minutes * 60L + static_cast<long>(days) * SECONDS_A_DAY;
        if (entered > now) {
            fpopmsg("time_too_late");
            return 0;
        }
    }
    return -1;
}

void stquet_time_read(char* out, const char* queue_key) {
    stquet_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", queue_key ? queue_key : "");
    out[0] = 0;
    if (FileRead(STQUET_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &row, 0) != 0)
        std::snprintf(out, sizeof row.txntime, "%s", std::string(field_text(row.txntime)).c_str());
}

void stkhstt_field_read(char* out, const char* key) {
    stkhstt_row row{};
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    out[0] = 0;
    if (FileRead(STKHSTT_FILE, LOOKUP_SLOT, 'D', 1, k, 0, &row, 0) != 0)
        std::snprintf(out, sizeof row.txntime, "%s", std::string(field_text(row.txntime)).c_str());
}

void b2b_set_link_writer(b2b_link_write_fn fn) { hook_note("b2b_set_link_writer", fn != nullptr); link_writer = fn; }
