/*
 * Moves the delivery fields of an order header into a shipping work area and back again, each text
 * cut to the width of its target. The caller sets the work area's switches first, loads with
 * op_get_delivery_details, lets the fields be edited and stores with op_put_delivery_details.
 * Loading copies plainly, while storing first compares, so that a text the work area held only in
 * part is not shortened in the header by a mere round trip. The switches must be the same for both
 * calls.
 */
#include "common/orders/delivery_details/delivery_details.h"

#include <cstring>
#include <string_view>

#include "common/orders/shipping/ship_details.h"
#include "extensions/sales.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"

namespace {

// The terminated text of a field of width bytes.
std::string_view text_of(const char* field, size_t width) { return std::string_view(field, strnlen(field, width)); }

// Copies the text of from (width from_width) into to (width to_width),
// cut to fit and terminated; the bytes after the terminator stay as they
// were.
void copy_text(char* to, size_t to_width, const char* from, size_t from_width) {
    std::string_view text = text_of(from, from_width);
    // One byte is kept for the terminator, so to_width must be at least 1. With a target of 11
    // bytes, "A RESPONSE LONGER THAN TEN" becomes "A RESPONSE".
    if (text.size() > to_width - 1) text = text.substr(0, to_width - 1);
    std::memcpy(to, text.data(), text.size());
    to[text.size()] = '\0';
}

// Copies a work-area text back into a header field. A header text that
// the work area could only hold cut, and that came back unchanged, keeps
// its full text.
void put_text(char* to, size_t to_width, const char* from, size_t from_width) {
    // Cuts the header's text just as copy_text cut it on loading, so the two can be compared. A
    // header text "A RESPONSE LONGER THAN TEN" is compared as "A RESPONSE" when the work field has
    // 11 bytes; if the work field still says so, the header is left alone, down to the bytes after
    // its terminator.
    std::string_view header = text_of(to, to_width);
    if (header.size() > from_width - 1) header = header.substr(0, from_width - 1);
    if (header == text_of(from, from_width)) return;
    copy_text(to, to_width, from, from_width);
}

// Taking the arrays by reference lets the compiler supply both widths, so they cannot get out of
// step with the tables. A plain pointer does not match, which is why the address lines call
// copy_text themselves.
template <size_t N, size_t M>
void get_field(char (&to)[N], const char (&from)[M]) {
    copy_text(to, N, from, M);
}
template <size_t N, size_t M>
void put_field(char (&to)[N], const char (&from)[M]) {
    put_text(to, N, from, M);
}

}  // namespace

ship_details* op_get_delivery_details(ship_details* work, const ophead_row* header, const ophead_x* header_x) {
    if (work->use_address) {
        // The pointers have lost the array widths, so the width of address1 stands for all five
        // lines; they must stay equally wide.
        const char* const lines[5] = {header->address1, header->address2, header->address3, header->address4,
                                      header->address5};
        for (int i = 0; i < 5; ++i)
            copy_text(work->address[i], sizeof work->address[i], lines[i], sizeof header->address1);
    }
    // header_x may be null; it is tested first, and the postcode then stays as it was.
    if (header_x && using_da0820()) get_field(work->postcode, header_x->postcode);
    if (work->use_delmeth) get_field(work->delmeth, header->delivery_method);
    get_field(work->payer_ref, header->payer_reference);
    get_field(work->payer_response, header->payer_response);
    get_field(work->delreason, header->delivery_reason);
    get_field(work->shipnote, header->ship_note_flag);
    get_field(work->shipper[0], header->shipper1);
    get_field(work->shipper[1], header->shipper2);
    get_field(work->shipper[2], header->shipper3);
    get_field(work->shiptext, header->shipping_text);
    get_field(work->appear, header->appearance_text);
    get_field(work->shipdept, header->shipping_department);
    if (work->use_date_vehicle) {
        get_field(work->date_despatched, header->date_despatched);
        get_field(work->vehicle_ref, header->vehicle_reference);
    }
    // These are taken from the header a second time, so they keep the values as loaded when
    // shipnote and shipdept are edited later.
    get_field(work->loaded_shipnote, header->ship_note_flag);
    get_field(work->loaded_shipdept, header->shipping_department);
    return work;
}

// The postcode has no way back here, since only the ophead_row is passed in.
void op_put_delivery_details(ophead_row* header, const ship_details* work) {
    if (work->use_address) {
        char* const lines[5] = {header->address1, header->address2, header->address3, header->address4,
                                header->address5};
        for (int i = 0; i < 5; ++i)
            put_text(lines[i], sizeof header->address1, work->address[i], sizeof work->address[i]);
    }
    // A switch turned on only after loading would bring a field here that was never filled, and
    // its empty text would replace the header's delivery method.
    if (work->use_delmeth) put_field(header->delivery_method, work->delmeth);
    put_field(header->payer_reference, work->payer_ref);
    put_field(header->payer_response, work->payer_response);
    put_field(header->delivery_reason, work->delreason);
    put_field(header->ship_note_flag, work->shipnote);
    put_field(header->shipper1, work->shipper[0]);
    put_field(header->shipper2, work->shipper[1]);
    put_field(header->shipper3, work->shipper[2]);
    put_field(header->shipping_text, work->shiptext);
    put_field(header->appearance_text, work->appear);
    put_field(header->shipping_department, work->shipdept);
    // With the switch off, whatever stands in these two work fields is ignored.
    if (work->use_date_vehicle) {
        put_field(header->date_despatched, work->date_despatched);
        put_field(header->vehicle_reference, work->vehicle_ref);
    }
}
