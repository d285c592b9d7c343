#include "platform/base/form_fields.h"

#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"

namespace {

const form_runtime* runtimes[2] = {nullptr, nullptr};
form_owner current = FORMS_SCREEN;

// A development build ends a program that binds a field while the runtime
// its binding goes to has no form in use, so that a binding that goes to
// the wrong runtime shows at once instead of as a screen that silently
// ignores what the clerk types.
#ifdef VESTRA_DEVELOPMENT
constexpr bool loud_field_faults = true;
#else
constexpr bool loud_field_faults = false;
#endif

const form_runtime* other_than(form_owner o) { return runtimes[o == FORMS_SCREEN ? FORMS_PRINT : FORMS_SCREEN]; }

template <class Q>
int ask_in_order(form_owner first, Q query) {
    int answer = -1;
    if (const form_runtime* r = runtimes[first]) answer = query(r);
    if (answer != 1) {
        if (const form_runtime* r = other_than(first)) {
            const int second = query(r);
            if (second == 1 || answer == -1) answer = second;
        }
    }
    return answer;
}

}  // namespace

void form_runtime_register(form_owner owner, const form_runtime* handlers) { hook_note("form_runtime_register", static_cast<bool>(handlers)); runtimes[owner] = handlers; }

void form_runtime_use(form_owner owner) { current = owner; }

form_owner form_runtime_current() { return current; }

int usefield(int number, std::string_view name, int row, const field_ref& value, std::string_view format) {
    const form_runtime* r = runtimes[current];
    if (!r || !r->bind) return -1;
    const int rc = r->bind(number, name, row, value, format);
    // A form may lack a field (a print form skips it, a screen of several
    // pages binds each page's fields to whichever page is current); a bind
    // while the runtime has no form in use at all is a fault of the program.
    const bool fault = !r->enquire || r->enquire("", name, nullptr) < 0;
    if (rc != 0 && fault && loud_field_faults)
        aborterr(fmsg("field_not_bound", name, number, current == FORMS_PRINT ? "print" : "screen"));
    return rc;
}

int fieldenq(std::string_view form, std::string_view field, field_info* info) {
    return ask_in_order(current, [&](const form_runtime* r) {
        return r->enquire ? r->enquire(form, field, info) : -1;
    });
}

int PFieldenq(std::string_view form, std::string_view field, field_info* info) {
    return ask_in_order(FORMS_PRINT, [&](const form_runtime* r) {
        return r->enquire ? r->enquire(form, field, info) : -1;
    });
}

int PFieldenq(std::string_view form, int number, field_info* info) {
    return ask_in_order(FORMS_PRINT, [&](const form_runtime* r) {
        return r->enquire_nth ? r->enquire_nth(form, number, info) : -1;
    });
}

int arraylim(std::string_view field, int* first, int* last) {
    const form_runtime* r = runtimes[current];
    if (!r || !r->limits) return -1;
    return r->limits(field, first, last);
}
