// The hooks through which later parts of the system plug into stock
// record maintenance, with the honest answers given without them.
#include <cstring>

#include "common/stock/tech_pages/tech_pages.h"
#include "platform/base/hooks.h"
#include "platform/screen/popups.h"
#include "stock/reproduction/reproduction.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_internal.h"

namespace {

// Holds the replaceable routines of stock record maintenance in module-wide pointers, which the
// st_set_ functions fill and the stkcr_ functions hand out. Reproduction and the technical pages
// have built-in defaults, so their pointers are not null; the others start null and mean "not
// available". Callers of those must test for null, as st_delete_check does.
st_repro_fn repro_hook = st_reproduce;
const st_ec_services* ec_services = nullptr;
st_ns_archived_fn ns_archived_hook = nullptr;
st_ns_link_fn ns_link_hook = nullptr;
st_model_check_fn model_check_hook = nullptr;
st_model_browse_fn model_browse_hook = nullptr;
st_usage_fn usage_hook = nullptr;
// The pages' own screen, in the stock record's application.
void stock_record_pages(const char* stock_key, int maintain, int first, int last, int archive) {
    techdesc_pages(stock_key, maintain, first, last, "st", "st_stock_maint", archive);
}

st_techdesc_fn techdesc_hook = stock_record_pages;

}  // namespace

// A null restores the built-in routine instead of clearing the hook.
void st_set_reproduction(st_repro_fn fn) { hook_note("st_set_reproduction", static_cast<bool>(fn)); repro_hook = fn ? fn : st_reproduce; }
void st_set_ec_services(const st_ec_services* services) {
    hook_note("st_set_ec_services", services != nullptr);
    // Only the pointer is kept, so the services must outlive their use here.
    ec_services = services;
}
// Sets both hooks together; passing null for one clears it.
void st_set_nonstock(st_ns_archived_fn archived, st_ns_link_fn link) {
    hook_note("st_set_nonstock", archived != nullptr || link != nullptr);
    ns_archived_hook = archived;
    ns_link_hook = link;
}
void st_set_models(st_model_check_fn check, st_model_browse_fn browse) {
    hook_note("st_set_models", check != nullptr || browse != nullptr);
    model_check_hook = check;
    model_browse_hook = browse;
}
// Null takes the check away, and deletions that need it are then refused.
void st_set_usage_check(st_usage_fn fn) { hook_note("st_set_usage_check", fn != nullptr); usage_hook = fn; }
void st_set_techdesc(st_techdesc_fn fn) { hook_note("st_set_techdesc", static_cast<bool>(fn)); techdesc_hook = fn ? fn : stock_record_pages; }

st_repro_fn stkcr_repro_hook() { return repro_hook; }
const st_ec_services* stkcr_ec() { return ec_services; }
st_usage_fn stkcr_usage_hook() { return usage_hook; }
st_model_check_fn stkcr_model_check_hook() { return model_check_hook; }
st_model_browse_fn stkcr_model_browse_hook() { return model_browse_hook; }
st_techdesc_fn stkcr_techdesc_hook() { return techdesc_hook; }

// Without a hook no record counts as archived.
int st_ns_archived(const char* stock_key) { return ns_archived_hook ? ns_archived_hook(stock_key) : 0; }

int st_ns_link(const char* stock_key, const char* project) {
    if (ns_link_hook) return ns_link_hook(stock_key, project);
    // Unlike the archive question, a link is an action the user asked for, so its absence is
    // announced.
    fpopmsg("ns_not_available");
    return 0;
}

int stkcr_ec_read(const char* stock_key, char* row) {
    // Cleared first, so the caller's row, at least 70 bytes, holds zeros when there is no reader.
    std::memset(row, 0, 70);
    return ec_services && ec_services->item_read ? ec_services->item_read(stock_key, row) : 0;
}
