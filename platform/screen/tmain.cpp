/*
 * Turns a bundle's command line into one call of a program's entry function. Options are read up
 * to the first other word, which names the program; it is looked up in the tables, and the program
 * name, time and screen are set up before the entry runs. A wrong command line ends in usage,
 * which does not return, so the steps after each check rely on it having passed. That happens
 * before screen_configure, so usage has no screen to give back.
 */
#include "platform/screen/tmain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/screen/screen_state.h"

namespace {

std::string bundle_code(const char* identity) {
    std::string id = identity ? identity : "";
    const size_t tab = id.find('\t');
    return tab == std::string::npos ? id : id.substr(0, tab);
}

[[noreturn]] void usage(const std::string& bundle, const char* identity, const runtime_callback* callbacks,
                        const program_table_entry* programs, const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", bundle.c_str(), problem.c_str());
    std::fprintf(stderr, "%s\n", fmsg("usage_line", bundle).c_str());
    std::string list;
    // Each name brings its own leading blank; a null table gives an empty list.
    for (const program_table_entry* p = programs; p && p->name; ++p) list += std::string(" ") + p->name;
    std::fprintf(stderr, "%s\n", fmsg("usage_programs", list).c_str());
    std::string id = identity ? identity : "";
    for (char& c : id)
        if (c == '\t') c = ' ';
    const version_record* v = callbacks && callbacks[0] ? callbacks[0]() : nullptr;
    if (v) {
        // The version text of a bundle without a master version record
        // says so in words that read like a fault; the line says what the
        // version is instead.
        const std::string text = v->version_text ? v->version_text : "";
        const std::string module = v->module_code ? v->module_code : "";
        // strnlen stops at the array's nine bytes, so a date that fills them without a closing
        // null is not read past its end.
        const std::string date(v->date, strnlen(v->date, sizeof v->date));
        id = text.empty() || text == "No Master Version file" ? fmsg("version_line_build", id, module, date)
                                                              : fmsg("version_line", id, module, text, date);
    }
    std::fprintf(stderr, "%s\n", id.c_str());
    std::fflush(stderr);
    std::exit(2);
}

}  // namespace

int tmain(int argc, char** argv, const char* identity, const runtime_callback* callbacks,
          const program_table_entry* programs, const program_table_entry* unlisted) {
    const std::string bundle = bundle_code(identity);
    // The environment gives the defaults; an option found below overwrites them.
    std::string script = env_text("VESTRA_SCRIPT");
    std::string transcript = env_text("VESTRA_TRANSCRIPT");
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        auto value = [&](const std::string& opt, std::string& out) -> bool {
            if (a == opt) {
                // The next word is taken as the value whatever it looks like, and i moves past it.
                // The form with "=" may give an empty value, which clears what the environment had
                // set.
                if (i + 1 >= argc) usage(bundle, identity, callbacks, programs, fmsg("option_needs_value", opt));
                out = argv[++i];
                return true;
            }
            if (a.rfind(opt + "=", 0) == 0) {
                out = a.substr(opt.size() + 1);
                return true;
            }
            return false;
        };
        if (a == "--") {
            ++i;
            break;
        }
        if (value("--script", script) || value("--transcript", transcript)) continue;
        if (a.rfind("--", 0) == 0) usage(bundle, identity, callbacks, programs, fmsg("unknown_option", a));
        // The first word that is no option ends the scan, so later words beginning with "--" reach
        // the program as its parameters.
        break;
    }
    if (i >= argc) usage(bundle, identity, callbacks, programs, "");
    const std::string name = argv[i];
    const program_table_entry* chosen = nullptr;
    for (const program_table_entry* table : {programs, unlisted})
        for (const program_table_entry* p = table; !chosen && p && p->name; ++p)
            if (name == p->name) chosen = p;
    if (!chosen || !chosen->entry) usage(bundle, identity, callbacks, programs, fmsg("unknown_program", name));

    setprog(name);
    gettime();
    screen_configure(script, transcript);
    program_params params;
    // For "bundle --script f prog A B", argc is 6 and i is 3, so count is 2 and values begins at
    // argv[4], which is A.
    params.count = argc - i - 1;
    params.values = argv + i + 1;
    if (!script.empty()) {
        // The transcript starts with the program and its parameters.
        std::string line = "START " + bundle + " " + name;
        for (int p = 0; p < params.count; ++p) line += " " + transcript_quote(params[p]);
        term().note(line);
    }
    // Reached again only when the entry returns; a program that ends the process itself does not
    // come back to the finish handlers below.
    const int rc = chosen->entry(params);
    run_finish_handlers();
    return rc;
}
