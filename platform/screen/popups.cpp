/*
 * Builds the pop-ups: each call fills an overlay_view with lines and a list of accepted keys, and
 * popup_wait shows it and returns the answer. Confirmations share ask, and catalogue messages
 * share message_popup. entpass drives the terminal itself, because it edits a text instead of
 * waiting for one key. Confirmations and lists leave their key in gotkey, password entry leaves
 * its own in fnkey, and plain messages set neither.
 */
#include "platform/screen/popups.h"

#include <algorithm>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"

namespace {

// Adds at least one line: an empty text gives one empty line, "a\nb" gives two, and a closing
// newline adds an empty line at the end.
void add_lines(std::vector<std::string>& out, std::string_view text) {
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        out.emplace_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

// A confirmation: the text, the key line, F9 or F1.
int ask(std::string_view what, std::string_view key, std::string_view text, std::vector<std::string> args) {
    overlay_view v;
    v.kind = overlay_view::popup;
    v.what = std::string(what);
    v.key = std::string(key);
    v.args = std::move(args);
    add_lines(v.lines, text);
    add_lines(v.lines, fmsg("confirm_keys"));
    // Other keys ring the bell in popup_wait. The list set by allowkey is not consulted, so F1 and
    // F9 answer even when a program has restricted the keys.
    const int k = popup_wait(v, {KEY_F1, KEY_F9});
    gotkey = k;
    return k == KEY_F9 ? -1 : 0;
}

int message_popup(std::string_view key, const std::vector<std::string>& args, const std::vector<int>& keys) {
    overlay_view v;
    v.what = "POPUP";
    v.key = std::string(key);
    v.args = args;
    add_lines(v.lines, fmsg_list(key, args));
    return popup_wait(v, keys);
}

}  // namespace

// The empty key list tells popup_wait to take any key, typed characters included.
int fpopmsg_list(std::string_view key, const std::vector<std::string>& args) { return message_popup(key, args, {}); }

int fpopmsg_refusal(std::string_view key, const std::vector<std::string>& args) {
    std::vector<int> keys;
    // Lists the whole runtime range whatever allowkey says, so a refusal can be answered during a
    // restricted read.
    for (int k = KEY_F1; k <= KEY_LAST_NUMBER; ++k) keys.push_back(k);
    return message_popup(key, args, keys);
}

int poplist(const std::vector<std::string>& lines) {
    overlay_view v;
    v.kind = overlay_view::list;
    v.what = "POPLIST";
    for (const std::string& l : lines) add_lines(v.lines, l);
    std::vector<int> keys;
    // While nothing is restricted this lists all numbers from 1 to KEY_LAST_NUMBER, so a typed
    // character rings the bell here.
    for (int k = 1; k <= KEY_LAST_NUMBER; ++k)
        if (key_allowed(k)) keys.push_back(k);
    const int k = popup_wait(v, keys);
    gotkey = k;
    return k;
}

int poplist(std::initializer_list<std::string> lines) { return poplist(std::vector<std::string>(lines)); }

int pop_a(std::string_view text) {
    overlay_view v;
    v.what = "POPUP";
    add_lines(v.lines, text);
    return popup_wait(v, {});
}

void bell() { term().bell(); }

int confdel(int, int, std::string_view arg) {
    return ask("CONFIRM", "confirm_delete", fmsg("confirm_delete", std::string(arg)), {std::string(arg)});
}

int confirm(std::string_view text) { return ask("CONFIRM", "", text, {}); }

int entpass(std::string_view prompt, char* out, size_t size) {
    // Cleared before anything is asked, so out is already empty when the clerk gives up with F1.
    if (out && size) std::memset(out, 0, size);
    overlay_view v;
    v.what = "PASSWORD";
    add_lines(v.lines, prompt);
    show_screen();
    terminal& t = term();
    t.overlay(&v);
    edit_request r;
    r.form = "password";
    r.field = "password";
    r.row = 0;
    r.col = 0;
    // Leaves room for the NUL and stops at 40: a size of 9 gives width 8, a size of 100 gives 40.
    r.width = size > 1 && size - 1 < 40 ? static_cast<int>(size - 1) : 40;
    r.secret = true;
    std::string text;
    int k = 0;
    for (;;) {
        k = t.edit(r, text);
        if (k == KEY_F1 || k == KEY_F9 || k == KEY_ENTER_KEY) break;
        t.bell();
    }
    // v lives in this frame, so the overlay is taken down before the function returns.
    t.overlay(nullptr);
    const bool accepted = k != KEY_F1;
    if (accepted && out && size) field_set(out, size, text);
    // Leave nothing of the password behind in this frame's buffer.
    std::fill(text.begin(), text.end(), '\0');
    // Enter is reported as F9, so a caller has one value to test for acceptance.
    fnkey = accepted ? KEY_F9 : KEY_F1;
    return fnkey;
}

void fpopmsg_after_end(std::string_view key, std::vector<std::string> args) {
    // Splits at the first slash: "stock/orders" gives module "stock" and application "orders";
    // without a slash the whole text is the module.
    const char* slash = std::strchr(c_appid, '/');
    std::string module = slash ? std::string(c_appid, slash - c_appid) : std::string(c_appid);
    std::string application = slash ? std::string(slash + 1) : std::string();
    // Everything is captured by value, because the routine may run after this call has returned
    // and another application has become current. Its bool argument is ignored, so the message
    // appears either way.
    dbi_after_end([module = std::move(module), application = std::move(application), number = app_number(),
                   k = std::string(key), args = std::move(args)](bool) {
        // Brings back the application noted at the call while the message text is looked up and
        // shown.
        app_context_scope app(module, application, number);
        fpopmsg_list(k, args);
    });
}
