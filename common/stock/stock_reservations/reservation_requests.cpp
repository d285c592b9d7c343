// Reserving a quantity of a product for a project over its layers, and
// releasing all of a project's reservations of a product.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// The expiry test of the layers, as the last request set it.
struct expiry_settings {
    bool on = false;
    // Days added to today's date; a layer expiring within them is passed over as well.
    int warn_days = 0;
};
// Written by st_resv_request and read by st_resv_from_layers. Until a first request has run, the
// expiry test is off.
expiry_settings& expiry() {
    static expiry_settings e;
    return e;
}

// Quantities passed over while reserving. st_resv_auto clears them before each pass,
// st_resv_from_layers adds to them, and st_resv_auto then picks its result code from them.
st_resv_skipped& skipped() {
    static st_resv_skipped s;
    return s;
}

bool blank(const char* text, size_t width) { return !text || rtrim(field_text(text, width)).empty(); }

// Cuts or fills with blanks to exactly width characters: "AB" at width 6 gets four blanks. The
// buffer limits width to 63.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// Waits for one of the keys on the pop-up list of message key.
int ask(std::initializer_list<int> keys, const std::string& text) {
    std::vector<int> allowed(keys);
    // The list is handed over as a bare pointer, so the zero has to mark its end.
    allowed.push_back(0);
    allowkey(allowed.data());
    const int key = poplist({text});
    allowkey({0});
    return key;
}

// The product's quantity decimals, from its stock record (STQTYDEC when
// it cannot be read).
int item_decimals(const char* stock_key) {
    dir_table stock("STFILESDD", "stock.m", 0, 0);
    stock_row row{};
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", padded(stock_key, RESV_STOCK_KEY).c_str());
    if (stock.ok() && dbi_read(stock.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0)
        return st_resv_decimals(row);
    return syskey_int("STQTYDEC", "01");
}

}  // namespace

const st_resv_skipped& st_resv_last_skipped() { return skipped(); }

int st_resv_request(const char* project, const char* stock_key, double qty, double* reserved, int mode) {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    // Cleared before any check, so a refused request reports 0.
    if (reserved) *reserved = 0;
    app_context_scope app("st", "st_reserve_stock", 1);
    if (blank(project, RESV_PROJECT)) return ST_RESV_BAD_PROJECT;
    if (blank(stock_key, RESV_STOCK_KEY)) return ST_RESV_BAD_ITEM;
    if (qty < 0) return ST_RESV_BAD_QTY;

    dir_table stock("STFILESDD", "stock.m", 0, 0);
    stock_row row{};
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", padded(stock_key, RESV_STOCK_KEY).c_str());
    if (!stock.ok() || dbi_read(stock.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return ST_RESV_STOCK_READ;
    if (row.traceability[0] == 'N') return ST_RESV_NO_ITEM_TRACK;

    // Has to be settled before any layer is chosen, since st_resv_from_layers takes no expiry
    // arguments and reads the shared settings.
    expiry().on = syskey_yes("STEXPIRY", "00") != 0;
    expiry().warn_days = expiry().on ? syskey_int("STWARNDAYS", "00") : 0;

    double dummy = 0;
    double& out = reserved ? *reserved : dummy;
    // Tested at the product's decimals: with two of them, 0.004 counts as zero and releases the
    // project's reservations. ST_RESV_AUTO skips the question.
    if (pellround(qty, st_resv_decimals(row)) == 0) {
        if (mode != ST_RESV_AUTO && ask({1, 9}, fmsg("oktodeleteres")) == 1) return ST_RESV_CANCELLED;
        return st_resv_release_project(project, key, &out);
    }
    if (mode == ST_RESV_SCREEN) return st_resv_project_stock_screen(key, project, qty, &out, 'U');
    if (mode == ST_RESV_AUTO) return st_resv_auto(project, key, qty, &out);
    // Only ST_RESV_ASK and other modes not handled above get this far: key 4 opens the layer
    // screen, key 8 spreads the quantity automatically, key 1 gives up.
    const int answer = ask({1, 4, 8}, fmsg("manual_auto", rtrim(field_text(key, RESV_STOCK_KEY))));
    if (answer == 1) return ST_RESV_CANCELLED;
    if (answer == 4) return st_resv_project_stock_screen(key, project, qty, &out, 'U');
    if (answer == 8) return st_resv_auto(project, key, qty, &out);
    return ST_RESV_BAD_KEY;
}

int st_resv_auto(const char* project, const char* stock_key, double qty, double* reserved) {
    double dummy = 0;
    double& got = reserved ? *reserved : dummy;
    got = 0;
    const int dp = item_decimals(stock_key);
    const double held = st_resv_project_qty(stock_key, project, nullptr);
    // When the project already holds the quantity, its layers are left as they are and no rows are
    // rewritten.
    if (pellround(held - qty, dp) == 0) {
        got = qty;
        return ST_RESV_OK;
    }
    // qty is a total, so what is held is released first and the whole is laid out again: 4 held
    // and 10 wanted frees the 4, then looks for 10 from the first layer on.
    if (held > 0) {
        double released = 0;
        const int code = st_resv_release_project(project, stock_key, &released);
        if (code != ST_RESV_OK) return code;
    }
    skipped() = st_resv_skipped{};
    int code = st_resv_from_layers(project, stock_key, qty, &got, 1);
    if (code != ST_RESV_OK) return code;
    if (pellround(got - qty, dp) >= 0) return ST_RESV_OK;
    const st_resv_skipped first = skipped();
    // Nothing was passed over, so the free stock itself is too small. If only held or expired
    // layers were passed over, a second pass would not help either, and the next line ends with
    // its own code.
    if (first.held == 0 && first.expired == 0 && first.uninspected == 0) return ST_RESV_NOT_ENOUGH_FREE;
    if (first.uninspected == 0) return ST_RESV_NOT_ENOUGH_GOOD;
    {
        app_context_scope app("st", "st_reserve_stock", 6);
        if (ask({1, 9}, fmsg("use_uninspected")) == 1) return ST_RESV_NOT_ENOUGH_GOOD;
    }
    // The user's consent is not enough by itself; the inspect setting must also be 'W' before
    // uninspected layers are used.
    if (st_settings().inspect != 'W') return ST_RESV_NO_INSPECT;
    skipped() = st_resv_skipped{};
    // got is not reset, so the second pass looks only for the remainder: 6 of 10 found in the
    // first pass leaves 4.
    code = st_resv_from_layers(project, stock_key, qty, &got, 2);
    if (code != ST_RESV_OK) return code;
    return pellround(got - qty, dp) >= 0 ? ST_RESV_OK : ST_RESV_NOT_ENOUGH_FREE;
}

int st_resv_from_layers(const char* project, const char* stock_key, double qty, double* reserved, int pass) {
    double dummy = 0;
    // *reserved is read as well as written: it must hold what is reserved so far, and each layer
    // taken is added to it.
    double& got = reserved ? *reserved : dummy;
    const int dp = item_decimals(stock_key);
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    if (!queue.ok()) return ST_RESV_QUEUE_BUSY;
    dir_table attributes("STFILESDD", "stquea.m", 0, 0);
    const std::string item = padded(stock_key, RESV_STOCK_KEY);
    gettime();
    // With today as day 100 and 5 warning days, a layer expiring on day 105 is passed over and one
    // expiring on day 106 is taken.
    const long last_good_day = today() + expiry().warn_days;

    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", item.c_str());
    dbi_read(queue.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stque_row layer{};
    st_resv_skipped& totals = skipped();
    // Goes through the product's layers in key order. The rounded remainder ends the loop, so a
    // tiny floating-point rest does not start on another layer.
    while (pellround(qty - got, dp) > 0 && dbi_read(queue.handle, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, item.data(), RESV_STOCK_KEY) == 0) {
        if (!(layer.quantity > 0 && layer.free_quantity > 0)) continue;
        char layer_key[RESV_KEY_BUFFER] = {};
        std::memcpy(layer_key, layer.stock_key, RESV_LAYER_KEY);
        stquea_row attribute{};
        // A layer without an attribute row counts as not held.
        if (attributes.ok() &&
            dbi_read(attributes.handle, DBI_EQUAL, layer_key, 1, 0, &attribute, sizeof attribute) >= 0 &&
            attribute.stock_held_flag[0] == 'Y') {
            totals.held += layer.free_quantity;
            continue;
        }
        const long expires = datchk(field_text(layer.expiry_date));
        // A layer without a valid expiry date gives no positive day number and is never treated as
        // expired.
        if (expiry().on && expires > 0 && expires <= last_good_day) {
            totals.expired += layer.free_quantity;
            continue;
        }
        // Pass 1 leaves layers marked 'N' aside and notes their quantity; pass 2 takes them.
        if (pass == 1 && layer.passed[0] == 'N') {
            totals.uninspected += layer.free_quantity;
            continue;
        }
        // The smaller of remainder and free quantity: for 10 wanted, layers with 6 and 7 free give
        // 6 and 4.
        const double take = qty - got < layer.free_quantity ? qty - got : layer.free_quantity;
        const int code = st_resv_reserve(-1, layer_key, project, take);
        // got is raised only after a successful call, so on an error it still tells what was
        // reserved before.
        if (code != ST_RESV_OK) return code;
        got += take;
    }
    // Running out of layers is no error here; the caller compares got with qty to see a shortfall.
    return ST_RESV_OK;
}

int st_resv_release_project(const char* project, const char* stock_key, double* reserved) {
    if (reserved) *reserved = 0;
    const std::string item = padded(stock_key, RESV_STOCK_KEY);
    const std::string p = padded(project, RESV_PROJECT);
    // The rows are copied aside first: each release erases the row it
    // releases.
    char path[512] = {};
    if (wk_create(path, sizeof path, sizeof(stresrv_row), 50) < 0) return ST_RESV_RESERVE_BUSY;
    dbi_handle work_table(dbi_open(path, 1, 0, 1));
    const int work = work_table.get();
    {
        // The inner block ends the use of the reservation table before the releases below begin to
        // change it.
        dir_table reservations("STFILESDD", "stresrv.m", 0, 0);
        if (reservations.ok() && work >= 0) {
            char key[RESV_KEY_BUFFER] = {};
            std::snprintf(key, sizeof key, "%s", item.c_str());
            stresrv_row row{};
            dbi_read(reservations.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            while (dbi_read(reservations.handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
                   std::memcmp(row.stock_key, item.data(), RESV_STOCK_KEY) == 0) {
                if (_scomp(field_text(row.project_code), p) == 0) dbi_write(work, &row, sizeof row, 0);
            }
        }
    }
    int code = ST_RESV_OK;
    stresrv_row row{};
    // Reads the copies from the first on. With no rows for the project the loop does not run and
    // the result is ST_RESV_OK.
    for (int mode = DBI_FIRST; work >= 0 && dbi_read(work, mode, nullptr, 1, 0, &row, sizeof row) >= 0;
         mode = DBI_NEXT) {
        char layer_key[RESV_LAYER_KEY + 1] = {};
        // The layer key is the front part of a reservation row, so it is copied from the start of
        // the record.
        std::memcpy(layer_key, &row, RESV_LAYER_KEY);
        code = st_resv_release(-1, layer_key, p.c_str());
    }
    // The work table is closed before its file is removed.
    work_table.reset();
    wk_remove(path);
    return code;
}
