// Address and consignment labels of a note (see note_labels.h).
#include "sales/despatch_print/note_labels.h"

#include <cstdio>

#include "platform/print/print.h"
#include "sales/despatch_layout/despatch_layout.h"

int note_address_labels(const std::string company[6], const note_label_address& address, int count) {
    if (count <= 0) return 0;
    // Holding this to at least 1 lets the inner loop advance done on every pass; with 0 the outer
    // loop would never end.
    const int across = arraylim("destination_1") > 1 ? arraylim("destination_1") : 1;
    int printed = 0;
    int done = 0;
    while (done < count) {
        // A short last sheet binds fewer positions, so the previous sheet's values must go first.
        print_clear_fields();
        int field = 0;
        int on_sheet = 0;
        // With 3 across and a count of 7, the sheets take 3, 3 and 1 labels; field runs on across
        // positions, 12 to a label or 13 with the postcode.
        for (int position = 1; position <= across && done < count; ++position, ++done, ++on_sheet) {
            // a plain field and element 1 are the same place
            for (int i = 0; i < 6; ++i)
                usefield_text(++field, "company_name_" + std::to_string(i + 1), position, company[i]);
            usefield_text(++field, "customer_name", position, address.name);
            for (int i = 0; i < 5; ++i)
                usefield_text(++field, "destination_" + std::to_string(i + 1), position, address.line[i]);
            if (address.with_postcode) usefield_text(++field, "postcode", position, address.postcode);
        }
        // A failed sheet is not retried, since done has already moved on: if the second of those
        // sheets fails, the result is 4.
        if (printout("labelprint", field) == 0) printed += on_sheet;
    }
    print_clear_fields();
    return printed;
}

int note_consignment_labels(dl_note* note, int count) {
    int printed = 0;
    for (int n = 1; n <= count; ++n) {
        char number[16];
        // Pads with a zero to two digits and lets longer numbers through whole: 1 gives "01", 100
        // gives "100".
        std::snprintf(number, sizeof number, "%-2.2d", n);
        if (dl_print_plain(note, "label_header", {{"label_number", number}}) == 0) ++printed;
        dl_print_plain(note, "label_header2", {{"label_number", number}});
    }
    print_clear_fields();
    return printed;
}
