/*
 * Switches the screen runtime between applications by writing one context to several places: the
 * screen state, c_appid, _module and the message catalogue. setapp and restapp each write them
 * all, so a further place would have to be added to both. saveapp pushes the context on a stack
 * and restapp pops it, so the two pair like brackets.
 */
#include "platform/screen/appctx.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_state.h"

char c_appid[64] = "";

namespace {

struct saved_context {
    std::string module, application;
    int n = 0;
    open_form* form = nullptr;
};

constexpr size_t max_depth = 32;

std::vector<saved_context>& stack() {
    static std::vector<saved_context> s;
    return s;
}

std::string saved_language;

bool plain(std::string_view s) {
    if (s.empty() || s.size() > 40) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

int setapp(std::string_view module, std::string_view application, int n) {
    if (!plain(module) || !plain(application)) return -1;
    screen_state& s = scr();
    s.module = std::string(module);
    s.application = std::string(application);
    s.app_n = n;
    field_set(c_appid, s.module + "/" + s.application);
    field_set(_module, module);
    msg_set_application(module, application);
    return 0;
}

void saveapp() {
    if (stack().size() >= max_depth) aborterr(fmsg("app_stack_full"));
    const screen_state& s = scr();
    stack().push_back({s.module, s.application, s.app_n, s.current});
}

void restapp() {
    if (stack().empty()) return;
    saved_context c = stack().back();
    stack().pop_back();
    screen_state& s = scr();
    s.module = c.module;
    s.application = c.application;
    s.app_n = c.n;
    // An empty module means the context was kept before any setapp; c_appid then goes back to ""
    // rather than "/".
    field_set(c_appid, c.module.empty() ? std::string() : c.module + "/" + c.application);
    field_set(_module, c.module);
    msg_set_application(c.module, c.application);
    // The kept pointer is only compared with the open forms, never followed, since the form may
    // have been closed in the meantime.
    for (auto& f : s.forms)
        if (f.get() == c.form) {
            select_form(f.get());
            break;
        }
}

int app_number() { return scr().app_n; }

// One slot, not a stack: a second savelang replaces the first.
void savelang() { saved_language = msg_language(); }

int chgelang(std::string_view code) { return msg_set_language(code) ? 0 : -1; }

void restlang() { msg_set_language(saved_language); }
