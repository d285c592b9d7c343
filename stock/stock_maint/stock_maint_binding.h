// The fixed order of the stock record's form fields, walked by the field
// binding (maintenance) and by the enquiry texts.
#pragma once
#include <functional>

#include "platform/base/form_fields.h"

struct stkcr_state;

// Called for each field in the binding order with its bind number, name,
// element (0 for a plain field), variable and format. The Australian tax
// basis comes as "tax_basis" with no variable.
using stkcr_field_visitor =
    std::function<void(int number, const char* name, int row, const field_ref& ref, const char* format)>;
// Walks the fields that the run's settings bind, numbering them from 1,
// and records the bind numbers that validation and the look-ups use.
void stkcr_visit_fields(stkcr_state& st, const stkcr_field_visitor& visit);
// True when the product may still change its serial numbering, so that
// its field is bound.
bool stkcr_serial_bindable(stkcr_state& st);
