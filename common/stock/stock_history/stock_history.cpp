// The stock history row of a movement of a queue layer.
#include "common/stock/stock_history/stock_history.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/stock_history/history_reports.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

constexpr int HISTORY_FILE = 319;      // stkhst.m
constexpr int COST_OF_SALE_EXT = 320;  // stkhstc.m
constexpr int TIME_EXT = 520;          // stkhstt.m
constexpr int SALES_EXT = 949;         // sthsts.m
constexpr int PROJECT_EXT = 1156;      // stkhstsr.m
constexpr int ORDER_LINE_FILE = 45;    // opdet.m
constexpr int ORDER_LINE_LENGTH = 899;
constexpr int LAST_NUMBER = 999999;

struct history_state {
    int handle = -1;              // stkhst.m, opened on first use
    int subcontract_handle = -1;  // schst.m
};

history_state& state() {
    static history_state s;
    return s;
}

std::string text(const char* s) { return s ? s : ""; }

// The history table of the movement, opened on first use (a failure is
// tried again at the next movement).
int history_handle(bool subcontract) {
    history_state& s = state();
    int& handle = subcontract ? s.subcontract_handle : s.handle;
    if (handle >= 0) return handle;
    char path[512];
    buildpath(path, subcontract ? "SCFILESDD" : "STFILESDD", subcontract ? "schst.m" : "stkhst.m");
    AOpen(path, nullptr, 1, &handle, 1, 1);
    return handle;
}

// The cost of sale is kept for sales movements once the sales line has
// filled the movement's cost-of-sale block.
bool cost_of_sale_kept(const st_history_move& move) {
    return using_da0398() && move.letter && std::strchr("RSV", move.letter) && move.movement &&
           move.movement->cos.set;
}

double at(const std::vector<char>& row, int offset) { return field_double(row.data() + offset); }

// The sales values of the order line (DA0702): by the key the order line
// services kept for a return when the batch return is off and stock comes
// in, else by the reference.
void sales_values(const st_history_move& move, stkhst_x& x) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (!syskey_yes("STBATCHRET", "10") && move.quantity > 0) fifo_saved_key(1, key);
    else std::snprintf(key, sizeof key, "%s", text(move.reference).c_str());
    std::vector<char> line(ORDER_LINE_LENGTH + 64, '\0');
    if (!FileRead(ORDER_LINE_FILE, 1, 'D', 1, key, 0, line.data(), 0)) return;
    const double q = at(line, 218);
    x.nett_price = at(line, 539);
    x.nvat_amount = at(line, 443);
    x.svat_amount = at(line, 708);
    const double left = q - move.quantity;
    if (move.letter == 'V') {
        // A share of the line's tax for what comes back.
        x.nvat_amount = q != 0 ? x.nvat_amount * left / q : 0;
        x.svat_amount = q != 0 ? x.svat_amount * left / q : 0;
    } else {
        x.nvat_rate = at(line, 451);
        x.svat_rate = at(line, 716);
    }
    if (move.quantity != 0 && left != 0) x.gross_price = x.nvat_amount / left + x.nett_price;
    x.tot_vat = x.nvat_amount + x.svat_amount;
}

// The unit cost of the layer, less the legal-paper share per whole unit
// of a receipt that carries one.
double unit_cost(const stque_row& layer, double quantity, double fiscal_value) {
    double cost = layer.unit_cost;
    if (using_legal_paper_doc() && pellround(cost, 6) != 0) {
        const double whole = pellround(quantity, 6) == 0 ? 1 : std::trunc(quantity);
        if (whole != 0) cost -= fiscal_value / whole;
    }
    return cost;
}

void fill(stkhst_row& row, stkhst_x& x, const stock_row& stock, const stque_row& layer, const st_history_move& move,
          long day) {
    char key[23];
    std::snprintf(key, sizeof key, "%-22.22s", std::string(stock_row_key(stock)).c_str());
    std::memcpy(row.stock_key, key, 22);
    char number[8];
    std::snprintf(number, sizeof number, "%06ld", day % 1000000);
    std::memcpy(row.history_day, number, 6);
    std::snprintf(row.reference, sizeof row.reference, "%-10.10s", text(move.reference).c_str());
    std::snprintf(row.reserved_48, sizeof row.reserved_48, "%-10.10s", "");
    std::snprintf(row.history_date, sizeof row.history_date, "%s", datconv(day).c_str());
    std::snprintf(row.movement_code, sizeof row.movement_code, "%-4.4s", text(move.code).c_str());
    std::snprintf(row.description, sizeof row.description, "%-60.60s", text(move.description).c_str());
    const std::string bin(field_text(layer.bin));
    std::snprintf(row.bin_issued, sizeof row.bin_issued, "%-10.10s", move.quantity < 0 ? bin.c_str() : "");
    std::snprintf(row.bin_received, sizeof row.bin_received, "%-10.10s", move.quantity > 0 ? bin.c_str() : "");
    field_set(row.batch_number, field_text(layer.batch_number));
    field_set(row.lot_number, field_text(layer.lot_number));
    field_set(row.expiry_date, field_text(layer.expiry_date));
    std::snprintf(row.reserved_196, sizeof row.reserved_196, "%-3.3s", "");
    field_set(row.serial_number, field_text(layer.serial_number));
    field_set(row.user_name, ch_getuser());
    row.quantity = move.quantity;
    if (move.quantity != 0) {
        row.unit_cost = unit_cost(layer, move.quantity, move.movement ? move.movement->fiscal_value : 0);
        row.labour_cost = layer.unit_cost_2;
        row.overhead_cost = layer.unit_cost_3;
        row.subcontract_cost = layer.unit_cost_4;
    }
    row.reserved_value = 0;
    std::snprintf(row.reserved_280, sizeof row.reserved_280, " ");
    std::snprintf(row.reserved_282, sizeof row.reserved_282, "%-46.46s", "");

    if (cost_of_sale_kept(move)) {
        const movement_cost_of_sale& cos = move.movement->cos;
        field_set(x.company, field_text(cos.data_set));
        double first = 0, second = 0;
        fifo_hist_cost_of_sale(stock, cos, row.unit_cost, move.quantity, &first, &second);
        x.transfer_price = first;
        x.transfer_price_loc = second;
        field_set(x.currency, field_text(cos.currency));
        field_set(x.invoice_status, "N");
    }
    if (using_da0526()) field_set(x.txntime, text(move.time));
    if (using_da0405()) field_set(x.pallet_number, text(move.pallet));
    if (using_da0702()) sales_values(move, x);
    if (using_pr_da0558()) field_set(x.project_code, text(move.project));
}

// Selects the extension tables the row writes (the selection lasts for
// one extended call).
void mark_extensions(const st_history_move& move) {
    FileClearExtensionMarks(HISTORY_FILE);
    if (cost_of_sale_kept(move)) FXMarkColumns(HISTORY_FILE, COST_OF_SALE_EXT);
    FXMarkColumns(HISTORY_FILE, TIME_EXT);
    if (using_da0702()) FXMarkColumns(HISTORY_FILE, SALES_EXT);
    if (using_pr_da0558()) FXMarkColumns(HISTORY_FILE, PROJECT_EXT);
}

// The running number the next row of the day takes: the last row's plus
// one, 0 for the day's first; -1 when the day's last number is taken.
int next_number(int handle, const char* day_key) {
    char key[40];
    std::snprintf(key, sizeof key, "%.28s%06d", day_key, LAST_NUMBER);
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) return -1;
    stkhst_row before{};
    if (dbi_read(handle, DBI_PREVIOUS, nullptr, 1, 0, &before, sizeof before) < 0) return 0;
    if (std::memcmp(before.stock_key, day_key, 28) != 0) return 0;
    return std::atoi(std::string(field_text(before.running_number, 6)).c_str()) + 1;
}

}  // namespace

void fifo_hist_cost_of_sale(const stock_row& stock, const movement_cost_of_sale& cos, double unit_cost,
                            double quantity, double* first, double* second) {
    *first = *second = 0;
    if (pellround(quantity, 6) == 0) return;
    const int dp = st_settings().value_dp;
    const rate_record* rate = &cos.conversion;
    const rate_record* pair = using_da0659() ? rate : nullptr;
    if (!cos.given) {
        if (cos.value != 0) {
            *second = pellround(cos.value, dp);
        } else {
            const double cost = syskey_yes("OPWTCOST", "00") ? static_cast<double>(stock.standard_cost) : unit_cost;
            *second = opc_apply_discount(rate, cost, cos.discount, -1, 0, 1, dp);
        }
        *first = opc_convert_currency(rate, *second, -1, -1, -1, dp, pair);
    } else {
        const std::string currency(rtrim(field_text(cos.currency)));
        const bool own = currency.empty() || currency == rtrim(field_text(cos.base_currency));
        *first = own ? pellround(cos.given_value, dp)
                     : opc_convert_currency(rate, cos.given_value, -1, -1, -1, dp, pair);
        *second = opc_convert_currency(rate, *first, 0, -1, -1, dp, pair);
    }
    // A rate that divides by nothing leaves nothing to write.
    if (!std::isfinite(*first)) *first = 0;
    if (!std::isfinite(*second)) *second = 0;
}

int st_history_write(const stock_row& stock, const stque_row& layer, const st_history_move& move) {
    app_context_scope app("st", "st_history", 10);
    const int handle = history_handle(move.subcontract != 0);
    const std::string stock_key(stock_row_key(stock));
    if (handle < 0) {
        history_failure("hist_open_error", "");
        return -1;
    }
    long day = datchk(text(move.date));
    if (day <= 0) {
        gettime();
        day = today();
    }

    stkhst_row row{};
    stkhst_x x{};
    fill(row, x, stock, layer, move, day);
    // A duplicate is a row another process wrote meanwhile: the next
    // number is taken, as far as the day's numbers go.
    for (;;) {
        const int number = next_number(handle, row.stock_key);
        if (number < 0) {
            history_message("no_more_history", stock_key);
            return -1;
        }
        std::snprintf(row.running_number, sizeof row.running_number, "%06d", number % 1000000);  // 999999 at most
        if (move.subcontract) AWrite(handle, &row, sizeof row, 0);
        else {
            mark_extensions(move);
            writex(HISTORY_FILE, handle, &row, &x, 0, sizeof row, sizeof x);
        }
        if (errcode >= 0) return 0;
        if (errcode != DUPLICATE) break;
    }
    const int status = errcode;
    // LOCKED is the store giving way to another writer: the caller takes
    // its transaction back and runs it again, nothing told.
    if (status != LOCKED) history_failure("hist_write_error", stock_key);
    errcode = status;
    return -1;
}
