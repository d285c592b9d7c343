// The address pop-up of a delivery location.
#include <string>

#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "purchasing/order_locations/order_locations.h"
#include "tables/purchasing_order_locations.h"

// Shows one location's address until a key is pressed: the row is fetched, the form opened, its
// fields filled with trailing blanks cut, and the form closed again. The fetch's answer is not
// looked at: po_location_fetch clears row first, so an unknown code shows blank fields. When the
// form does not open, nothing is shown.
void po_location_address(const char* code) {
    const app_context_scope app("po", "location_codes", 1);
    polocs_row row{};
    po_location_fetch(2, code, row);
    if (openform("location_address") < 0) return;
    const char* lines[5] = {row.address_1, row.address_2, row.address_3, row.address_4, row.address_5};
    for (int i = 0; i < 5; ++i) putarray("location_address", "address", i + 1, std::string(rtrim(field_text(lines[i], 41))));
    putfield("location_address", "postcode", std::string(rtrim(field_text(row.postcode, sizeof row.postcode))),
             "cost_centre", std::string(rtrim(field_text(row.cost_centre, sizeof row.cost_centre))));
    fkeys(fmsg("press_return"));
    allowkey({0});
    getkey();
    closform("location_address");
}
