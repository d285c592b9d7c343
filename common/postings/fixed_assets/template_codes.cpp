// The codes of new asset templates (FATEMPLATE) and the default templates
// that new templates of order lines take their values from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/fixed_assets.h"

namespace {

constexpr int LAST_TEMPLATE = 99999;

bool template_exists(int templates, const char* code) {
    if (templates < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code);
    fatemp_row t{};
    return dbi_read(templates, DBI_EQUAL, key, 1, 0, &t, static_cast<int>(sizeof t)) >= 0;
}

}  // namespace

int fa_template_code_next(char* out, int templates) {
    const app_context_scope app("fa", "fa_integration", 10);
    dbi_handle own;
    if (templates < 0) {
        fa_context ctx;
        fa_int_init(ctx);
        fa_template_open(own.out(), 0, ctx.fa_dir, 0);
        templates = own.get();
    }
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg("syskey_not_found", "FATEMPLATE");
        return 0;
    }
    // A store that gives way to another writer ends its discrete
    // transaction and reads the counter again.
    const int taken = take_giving_way([&] {
        // The counter row is held from the read to its rewrite and its write
        // commits on its own, whatever becomes of a surrounding transaction:
        // no code is handed out twice.
        if (dbi_discrete_beginx() < 0) return 0;
        struct discrete_end {
            ~discrete_end() { dbi_discrete_commitx(); }
        } end;
        char key[16] = "FATEMPLATE";
        sysdir_rec row{};
        const int status = fa_wait_read(
            [&] { return dbi_read(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, static_cast<int>(sizeof row)); },
            "record_locked", "FATEMPLATE");
        if (status < 0) {
            if (status != LOCKED) fpopmsg("syskey_not_found", "FATEMPLATE");
            return 0;
        }
        long value = std::atol(std::string(field_text(row.value, sizeof row.value)).c_str());
        char code[16] = {};
        // One full turn of the numbers at most: when every code is carried by
        // a template there is none to give.
        for (int tries = 0;; ++tries) {
            if (tries >= LAST_TEMPLATE) {
                dbi_unlock(sysdir.get(), 0);
                fpopmsg("numbers_exhausted", "FATEMPLATE");
                return 0;
            }
            value = value >= LAST_TEMPLATE || value < 0 ? 1 : value + 1;
            std::snprintf(code, sizeof code, "T%05ld", value);
            if (!template_exists(templates, code)) break;
        }
        fa_put(row.value, sizeof row.value, fa_fmt("%05ld", value));
        const int written =
            give_way_when_locked(sysdir.get(), dbi_rewrt(sysdir.get(), &row, static_cast<int>(sizeof row), 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        if (written < 0) {
            fpopmsg("key_write_failed", "FATEMPLATE", errcode);
            return 0;
        }
        dbi_unlock(sysdir.get(), 0);
        std::snprintf(out, 9, "%s", code);
        return 1;
    });
    if (taken != ROW_GIVEN_WAY) return taken;
    fpopmsg("key_write_failed", "FATEMPLATE", LOCKED);
    return 0;
}

int fa_default_template_find(const char* fa_code, const char* customer, const char* product, fadeftp_row* record) {
    std::memset(record, 0, sizeof *record);
    const int h = FileOpen(FA_DEFAULT_TEMPLATE_FILE, 1);
    if (h < 0) return 0;
    const char* const blank = "";
    const char* const keys[7][3] = {
        {fa_code, customer, product}, {fa_code, customer, blank}, {fa_code, blank, product}, {fa_code, blank, blank},
        {blank, customer, product},   {blank, customer, blank},   {blank, blank, product},
    };
    for (const auto& k : keys) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", k[0], k[1], k[2]);
        if (dbi_read(h, DBI_EQUAL, key, 1, 0, record, static_cast<int>(sizeof *record)) >= 0) return -1;
    }
    std::memset(record, 0, sizeof *record);
    return 0;
}
