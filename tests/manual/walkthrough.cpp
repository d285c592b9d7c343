// vestra-walkthrough: runs the walk-throughs of the manual's pages on the
// demonstration company and checks the manual's links.
//
//   vestra-walkthrough demo BUILD ROOT
//       makes the demo company afresh under ROOT with BUILD's programs.
//   vestra-walkthrough run [--update] BUILD ROOT PAGE...
//       runs every walk-through of each PAGE, each on its own copy of
//       ROOT; with --update the screens it shows are written into the page.
//   vestra-walkthrough links SOURCE
//       checks every relative link of README.md and doc/, and that every
//       program of the bundles' tables has its page under doc/manual/.
//   vestra-walkthrough reference [--update] SOURCE
//       checks (or with --update writes) the pages made from the tree:
//       system keys, project switches, rooms.
//
// The format of a walk-through is described in doc/dev/walkthroughs.md.
// Exits 0 when everything holds, 1 when something drifted (each fault on
// the error stream with its page, line and screen), 2 for a wrong call.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_settings.h"
#include "platform/db/pg_store.h"
#include "platform/db/store.h"
#include "tests/manual/reference.h"

namespace fs = std::filesystem;

namespace {

// The day of every run, so that the screens shown in the pages stay as
// they were captured.
constexpr const char* walk_today = "20260302";
// Stands both for the folder below the root that holds the company and for the name handed to the
// company tool, so the two must stay the same word.
constexpr const char* walk_company = "demo";
// Already in NAME=value form, unlike the two constants above, because it goes into the environment
// lists as it is.
constexpr const char* walk_time = "VESTRA_TIME=10:00:00";

// A file that cannot be opened reads as "", the same as an empty one. check_reference and
// bundle_programs build on this: a missing page differs from its text, and a missing table file
// gives no programs.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// A closing newline adds no empty line at the end: "a\n\nb\n" gives "a", "" and "b". Writing the
// lines back with a newline after each therefore returns a text that ended in one unchanged.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

// Takes off blanks and tabs at both ends. A text of nothing else gives "", which the parser uses
// to tell blank lines and missing names.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Starts args with env added to this process's environment, its output and
// errors to out; its exit status, -1 when it did not end normally.
int run_process(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out) {
    // From here two processes run this code. The child must leave through execv or _exit and never
    // return to the caller, or the rest of the walk-throughs would run twice.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // putenv keeps the pointer instead of a copy; the strings belong to env, which outlives
        // the execv below. A name that is already in the environment is replaced.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::FILE* f = std::fopen(out.c_str(), "w");
        if (f) {
            // Both descriptors share one open file and so one position, which keeps output and
            // errors in the order they were written instead of overwriting each other.
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        // With its input on /dev/null a program that reads from the terminal meets the end of
        // input at once and does not hang the run.
        std::FILE* null = std::fopen("/dev/null", "r");
        if (null) dup2(fileno(null), 0);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must not change until execv has
        // taken them.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so the first argument has to be a path to the program.
        execv(argv[0], argv.data());
        // Reached when execv failed. 127 is the status shells give for a command not found, and
        // _exit leaves the parent's buffered output, copied by the fork, unwritten.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A program ended by a signal has no exit status and gives -1, which a caller can tell from
    // the statuses 0 to 255 of a normal end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- the walk-through format -------------------------------------------

// One line of a walk-through block.
struct step {
    enum kind_t { run_step, keys_step, screen_step, show_step, spool_step, status_step, company_step, project_step } kind =
        keys_step;
    // Kept for the faults, so that each names the line of the step that did not hold.
    int line = 0;                   // in the page, from 1
    std::vector<std::string> words; // run: the bundle, program, parameters; keys: script lines;
                                    // company: the company tool's verb and arguments; project: its name
    std::string text;               // screen:, show:, spool:
    // Set by status: alone, the exit status the run is to end with; a run without such a step is
    // expected to end with 0.
    int status = 0;
};

struct walkthrough {
    std::string name;
    int line = 0;  // of the opening fence
    // Counted from 1, it is at the same time the index from 0 of the line after the fence, which
    // is where place_screens inserts a new screen.
    int end_line = 0;  // of the closing fence
    // Turns the verdict round: run_pages then accepts a failure and counts a pass as a fault.
    // fail_reason is printed beside the accepted failure.
    bool expect_fail = false;
    std::string fail_reason;
    std::vector<step> steps;
};

// The words of a keys: or run: line: bare words and "quoted texts" (\" and
// \\ inside); a bare KEY*N stands for the key N times.
bool split_words(const std::string& text, std::vector<std::string>& words, bool& quoted_any, std::vector<bool>& quoted,
                 std::string& error) {
    // words and quoted grow together, one flag to a word, so that keys_to_script can tell the text
    // "F9" from the key F9. Both are added to, not emptied. For example F9 "a b" gives the words
    // F9 and a b with the flags false and true.
    quoted_any = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            std::string w;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // A backslash gives the next character as it stands, whichever it is, so an
                // escaped quote does not end the text. A backslash at the very end of the line has
                // nothing to escape and is kept, and the quote is then found unclosed.
                if (text[j] == '\\' && j + 1 < text.size()) ++j;
                w += text[j];
            }
            // The loop ran off the line without meeting the closing quote.
            if (j >= text.size()) {
                error = "a quote is not closed";
                return false;
            }
            words.push_back(w);
            quoted.push_back(true);
            quoted_any = true;
            i = j + 1;
            continue;
        }
        // Quotes count at the start of a word alone. A column value with a blank must therefore be
        // quoted as a whole, "name=Desk lamp"; written name="Desk lamp" it would fall into the two
        // words name="Desk and lamp".
        size_t j = text.find_first_of(" \t", i);
        if (j == std::string::npos) j = text.size();
        words.push_back(text.substr(i, j - i));
        quoted.push_back(false);
        i = j;
    }
    return true;
}

// The names are in capitals because keys_to_script raises the page's word before it looks here, so
// f9 and F9 are the same key. A name found here goes into the script as it is.
const std::set<std::string>& key_names() {
    static const std::set<std::string> names = {"F1",   "F2",    "F3",    "F4",  "F5",   "F6",   "F7",   "F8",
                                                "F9",   "F10",   "F11",   "F12", "F13",  "F14",  "ENTER", "TAB",
                                                "BTAB", "UP",    "DOWN",  "LEFT", "RIGHT", "PGUP", "PGDN", "HOME",
                                                "END",  "SPACE", "ESC"};
    return names;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The script lines of a keys: line, or false with what is wrong.
bool keys_to_script(const std::string& text, std::vector<std::string>& lines, std::string& error) {
    // The line F9 "S001" TAB*2 becomes the four script lines F9, =S001, TAB, TAB. Lines are added
    // as the words are read, so after a false the list may hold the keys before the bad word.
    std::vector<std::string> words;
    std::vector<bool> quoted;
    bool any = false;
    if (!split_words(text, words, any, quoted, error)) return false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (quoted[i]) {
            // The equals sign marks typed text in a script. Quoted words leave the loop here, so a
            // star inside a text is not read as a count.
            lines.push_back("=" + words[i]);
            continue;
        }
        std::string key = upper(words[i]);
        int times = 1;
        const size_t star = key.find('*');
        if (star != std::string::npos) {
            const std::string n = key.substr(star + 1);
            // One or two digits bound the count at 99 and keep std::stoi from overflowing or
            // throwing. A count of 0 is accepted and adds no line.
            if (n.empty() || n.size() > 2 || !std::all_of(n.begin(), n.end(), ::isdigit)) {
                error = "not a count: " + words[i];
                return false;
            }
            times = std::stoi(n);
            // Cut back to the name before the look-up, so that TAB*3 is checked as TAB.
            key = key.substr(0, star);
        }
        if (!key_names().count(key)) {
            error = "not a key: " + words[i] + " (texts are \"quoted\")";
            return false;
        }
        for (int t = 0; t < times; ++t) lines.push_back(key);
    }
    return true;
}

// The walk-throughs of a page: fenced blocks opened by ```walkthrough NAME.
bool parse_page(const std::vector<std::string>& lines, std::vector<walkthrough>& out, std::string& error) {
    // The names met on this page so far; the same name may stand on another page.
    std::set<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string l = trim(lines[i]);
        // Other fenced blocks pass by here. The 14 below is the length of this opening, three
        // backticks and the eleven letters of the word.
        if (l.rfind("```walkthrough", 0) != 0) continue;
        walkthrough w;
        w.name = trim(l.substr(14));
        w.line = static_cast<int>(i) + 1;
        // insert reports false for a name that is already in the set, so one test serves both for
        // noting the name and for finding a duplicate.
        if (w.name.empty() || !names.insert(w.name).second) {
            error = "line " + std::to_string(w.line) + ": a walk-through needs a name of its own on its fence";
            return false;
        }
        size_t j = i + 1;
        for (; j < lines.size() && trim(lines[j]) != "```"; ++j) {
            const std::string t = trim(lines[j]);
            const int n = static_cast<int>(j) + 1;
            // Lines that begin with # are remarks inside a block; they and blank lines make no
            // step but still count in the line numbers.
            if (t.empty() || t[0] == '#') continue;
            // The first colon parts the step from its text, so later colons belong to the text:
            // screen: Total: 5 looks for "Total: 5".
            const size_t colon = t.find(':');
            if (colon == std::string::npos) {
                error = "line " + std::to_string(n) + ": no step: " + t;
                return false;
            }
            const std::string what = t.substr(0, colon);
            const std::string rest = trim(t.substr(colon + 1));
            step s;
            s.line = n;
            std::string why;
            if (what == "run") {
                s.kind = step::run_step;
                std::vector<bool> q;
                bool any = false;
                // words[0] becomes the bundle's file name and words[1] the program, so both have
                // to be there; run_walkthrough reads them without a further test.
                if (!split_words(rest, s.words, any, q, why) || s.words.size() < 2) {
                    error = "line " + std::to_string(n) + ": run: takes a bundle and a program " + why;
                    return false;
                }
            } else if (what == "keys") {
                s.kind = step::keys_step;
                // The words of a keys step are finished script lines, which run_walkthrough copies
                // into the script unchanged.
                if (!keys_to_script(rest, s.words, why)) {
                    error = "line " + std::to_string(n) + ": " + why;
                    return false;
                }
            } else if (what == "screen" || what == "show" || what == "spool") {
                s.kind = what == "screen" ? step::screen_step : what == "show" ? step::show_step : step::spool_step;
                s.text = rest;
                // One pair of outer quotes is taken off and the inside is left as it is, without
                // the backslash rules of split_words. Quotes are the way to look for a text with
                // blanks at its ends, since trim has removed bare ones.
                if (s.text.size() >= 2 && s.text.front() == '"' && s.text.back() == '"') s.text = s.text.substr(1, s.text.size() - 2);
            } else if (what == "company") {
                s.kind = step::company_step;
                std::vector<bool> q;
                bool any = false;
                // Two verbs of the company tool are let through. Both need at least one more word,
                // the path or the key.
                if (!split_words(rest, s.words, any, q, why) || s.words.size() < 2 ||
                    (s.words[0] != "put" && s.words[0] != "set-key")) {
                    error = "line " + std::to_string(n) + ": company: takes put PATH COLUMN=VALUE... or set-key KEY VALUE " + why;
                    return false;
                }
            } else if (what == "project") {
                s.kind = step::project_step;
                s.words = {rest};
                // One to eight letters or digits, so the name makes exactly one line of the
                // company's projects file.
                if (rest.empty() || rest.size() > 8 ||
                    !std::all_of(rest.begin(), rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
                    error = "line " + std::to_string(n) + ": project: takes a project's name (DA0551)";
                    return false;
                }
            } else if (what == "status") {
                s.kind = step::status_step;
                s.status = std::atoi(rest.c_str());
            } else if (what == "expect-fail") {
                // Says something about the whole walk-through and is no step: it skips the order
                // check below, so it may stand ahead of the first run:.
                w.expect_fail = true;
                w.fail_reason = rest;
                continue;
            } else {
                error = "line " + std::to_string(n) + ": unknown step " + what;
                return false;
            }
            // w.steps does not hold this step yet, so running asks whether a run: came earlier. A
            // keys: or screen: ahead of the first run: is refused, while company: and project: may
            // also stand between two runs.
            const bool setup = s.kind == step::company_step || s.kind == step::project_step;
            const bool running = std::any_of(w.steps.begin(), w.steps.end(),
                                             [](const step& t) { return t.kind == step::run_step; });
            if (s.kind != step::run_step && !setup && !running) {
                error = "line " + std::to_string(n) + ": a walk-through starts with run: (after its company: and project: steps)";
                return false;
            }
            w.steps.push_back(s);
        }
        // The end of the page was reached without a closing fence, and all that followed has been
        // read as steps.
        if (j >= lines.size()) {
            error = "line " + std::to_string(w.line) + ": the walk-through is not closed";
            return false;
        }
        // A company: or project: step at the very end would change a copy that no run then reads.
        if (w.steps.empty() || w.steps.back().kind == step::company_step || w.steps.back().kind == step::project_step) {
            error = "line " + std::to_string(w.line) + ": a walk-through ends with a run: and its steps";
            return false;
        }
        w.end_line = static_cast<int>(j) + 1;
        out.push_back(w);
        // The outer loop goes on from the line after the closing fence, so no line of this block
        // is looked at twice.
        i = j;
    }
    return true;
}

// ---- running ------------------------------------------------------------

struct screen_shot {
    std::vector<std::string> lines;  // without the frame
};

// The SCREEN blocks of a transcript, in order.
std::vector<screen_shot> screens_of(const std::string& transcript) {
    // The position of a block in this list is what ties it to its SCREEN line in the script, so a
    // block must not be skipped or merged.
    std::vector<screen_shot> out;
    const std::vector<std::string> lines = split_lines(transcript);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The blank belongs to the test: it asks for a header with something after the word.
        if (lines[i].rfind("SCREEN ", 0) != 0) continue;
        screen_shot s;
        // Moves the outer loop's own index, which ends on END SCREEN. A transcript cut off inside
        // a block gives the rest of its lines as the last screen.
        for (++i; i < lines.size() && lines[i] != "END SCREEN"; ++i) {
            std::string l = lines[i];
            // The frame goes when both bars are there, then the blanks at the right: "|Order   |"
            // becomes "Order". The pages so hold no trailing blanks, and a changed width of empty
            // space is no drift.
            if (l.size() >= 2 && l.front() == '|' && l.back() == '|') l = l.substr(1, l.size() - 2);
            while (!l.empty() && l.back() == ' ') l.pop_back();
            s.lines.push_back(l);
        }
        out.push_back(s);
    }
    return out;
}

// The same text serves for the search of screen: and for the picture in the page. A step's text is
// one line of the page, so it has to stand within a single row of the screen.
std::string picture(const screen_shot& s) {
    std::string out;
    for (const std::string& l : s.lines) out += l + "\n";
    return out;
}

// Of 30 lines with n at 12 the last 12 are given, from index 18; a text with fewer lines is given
// whole. The indent sets them off from the fault they explain.
std::string tail_of(const std::string& text, size_t n) {
    const std::vector<std::string> lines = split_lines(text);
    std::string out;
    for (size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) out += "    " + lines[i] + "\n";
    return out;
}

// Every text of the spool files of the company at root.
std::string spool_text(const fs::path& root) {
    // The whole spool is read, whichever program wrote the file, so a spool: step also finds what
    // an earlier run of the same walk-through printed or what was in the copied folder. The
    // newline after each file keeps a text from matching across two files.
    std::string all;
    const fs::path dir = root / walk_company / "spool";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return all;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) all += read_file(e.path()) + "\n";
    return all;
}

// Holds the first fault alone. shown may be filled although ok is false, with the screens taken
// before the fault.
struct run_result {
    bool ok = true;
    std::string fault;                          // page:line: what, with the screen
    std::map<std::string, std::string> shown;  // show: name -> picture
};

// On PostgreSQL a company's folder names schemas of the server, so a copy
// of the folder alone would share the demo's rows with every other
// walk-through. Each store of a copy is made afresh from a template of the
// demo's store. Saving one copies every table of the store, some seconds a
// store, so it is done once for the demo rather than once a page: when the
// demo is made, and dropped with it. A page run on a demo made before its
// templates were kept saves the one it misses, for the pages after it.
std::string walk_template_of(const pg_settings& demo) { return "vx_walk_" + demo.schema; }

// The settings of every store on PostgreSQL under root.
std::vector<fs::path> sql_store_files(const fs::path& root) {
    // The list is complete before it is returned, so callers may delete the files they go through.
    // A demo without such files gives an empty list, and the functions built on it then have
    // nothing to do.
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == pg_settings_name) found.push_back(it->path());
    return found;
}

// Saves the walk template of the demo's store in dir unless it is there.
// "" or what failed.
std::string walk_template_save(const std::string& dir, const pg_settings& demo) {
    // A template that is there is taken as it stands, without comparing it with the store. That is
    // why make_demo drops the old ones before it saves.
    if (pg_schema_present(demo.connection(), walk_template_of(demo))) return "";
    int st = 0;
    const std::unique_ptr<db_store> store = pg_store_open(dir, false, "", "", &st);
    // One message for two failures, the store that does not open and the template that is not
    // saved. The folder tells which store it was and dbi_errmsg tells why.
    if (!store || pg_template_save(store.get(), walk_template_of(demo)) < 0) return dir + ": " + dbi_errmsg();
    return "";
}

// Saves the walk templates of every store of the demo at demo_root. "" or
// what failed.
std::string walk_templates_save(const fs::path& demo_root) {
    for (const fs::path& f : sql_store_files(demo_root)) {
        // The store functions are given the folder with a closing slash, here and in the functions
        // below.
        const std::string dir = f.parent_path().string() + "/";
        pg_settings demo;
        if (pg_settings_read(dir, demo) < 0) return dir + ": " + dbi_errmsg();
        if (std::string fault = walk_template_save(dir, demo); !fault.empty()) return fault;
    }
    return "";
}

// Drops the walk templates of the stores of the demo at demo_root.
void walk_templates_drop(const fs::path& demo_root) {
    for (const fs::path& f : sql_store_files(demo_root)) {
        pg_settings demo;
        // Settings that cannot be read are passed over, so that one bad store does not keep the
        // templates of the others.
        if (pg_settings_read(f.parent_path().string() + "/", demo) < 0) continue;
        pg_conn c(demo.connection(), "");
        // The template's name is derived from the demo's settings, so this has to run while the
        // demo's folder is still there. IF EXISTS lets a demo without templates through, and
        // CASCADE takes the tables in the schema along.
        if (c.ensure(demo.file) == 0) c.exec("DROP SCHEMA IF EXISTS " + pg_quote_ident(walk_template_of(demo)) + " CASCADE");
    }
}

// Expects the files to be copied already: root has the demo's folders, and its settings files
// still name the demo's schemas. Returns "" or the first fault, with the stores after it left as
// they were.
std::string copy_sql_stores(const fs::path& demo_root, const fs::path& root) {
    for (const fs::path& f : sql_store_files(root)) {
        // The same place in the demo: root/demo/x gives demo/x, and so demo_root/demo/x.
        const fs::path rel = fs::relative(f.parent_path(), root);
        const std::string from_dir = (demo_root / rel).string() + "/";
        pg_settings demo;
        if (pg_settings_read(from_dir, demo) < 0) return from_dir + ": " + dbi_errmsg();
        // Does nothing when the template exists, which is the usual case after make_demo.
        if (std::string fault = walk_template_save(from_dir, demo); !fault.empty()) return fault;
        std::error_code ec;
        // The copied settings lead to the demo's own rows. They must be gone before the store is
        // made below, or the copy would go on pointing at the demo.
        fs::remove(f, ec);
        int st = 0;
        // The store is wanted on the server, not open here: the handle returned is let go as soon
        // as it has been tested.
        if (!pg_store_open(f.parent_path().string() + "/", true, demo.connect, walk_template_of(demo), &st))
            return f.parent_path().string() + ": " + dbi_errmsg();
    }
    return "";
}

// Runs w on a copy of the demo under demo_root; page names the page in
// faults.
run_result run_walkthrough(const walkthrough& w, const std::string& page, const fs::path& build, const fs::path& source,
                           const fs::path& demo_root) {
    run_result r;
    const std::string where = page + ":";
    // mkdtemp writes the name it chose over the six X, so this has to be an array of its own and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vestra-walk-XXXXXX";
    const char* base = mkdtemp(tmpl);
    if (!base) {
        r.ok = false;
        r.fault = where + std::to_string(w.line) + ": no temporary folder";
        return r;
    }
    const fs::path work = base;
    // The company lies one level down, so that scripts, transcripts and logs are written beside it
    // and not into it.
    const fs::path root = work / "root";
    std::error_code ec;
    fs::copy(demo_root, root, fs::copy_options::recursive, ec);
    // The stores are not touched when the folder copy failed; either fault ends up in the same
    // string.
    const std::string sql_fault = ec ? ec.message() : copy_sql_stores(demo_root, root);
    if (!sql_fault.empty()) {
        r.ok = false;
        r.fault = where + std::to_string(w.line) + ": the demo company could not be copied: " + sql_fault;
        // A copy that stopped half way may already have stores on the server, so they are dropped
        // here as at a normal end.
        pg_stores_drop_under(root.string());
        fs::remove_all(work, ec);
        return r;
    }
    // Root, day, time and user are fixed, so that two runs of a page can show the same screen. The
    // root is the copy, which leaves the demo unchanged for the next walk-through.
    const std::vector<std::string> env = {"VESTRA_ROOT=" + root.string(), std::string("VESTRA_COMPANY=") + walk_company,
                                          std::string("VESTRA_TODAY=") + walk_today, "VESTRA_HOME=" + source.string(),
                                          walk_time, "VESTRA_USER=clerk", "TERM=dumb"};
    // The first fault stays and later calls do nothing, since what follows a drift is often its
    // consequence. It sets r.ok, which the loops below test to stop.
    auto fail = [&](int line, const std::string& what, const std::string& shown) {
        if (!r.ok) return;
        r.ok = false;
        r.fault = where + std::to_string(line) + ": " + what + (shown.empty() ? "" : "\n" + shown);
    };
    // The steps of one run: its script, and per SCREEN line the checks on it.
    // The company: and project: steps before a run change the copy first.
    size_t i = 0;
    // Numbers the files of each run, so that the scripts and transcripts of one walk-through do
    // not overwrite each other.
    int run_no = 0;
    // One turn takes the setup steps up to the next run:, then that run with its own steps. The
    // same copy serves for all turns, so a later run finds what an earlier one saved.
    while (i < w.steps.size() && r.ok) {
        for (; i < w.steps.size() && r.ok && w.steps[i].kind != step::run_step; ++i) {
            const step& s = w.steps[i];
            if (s.kind == step::project_step) {
                // Appended one name to a line, so the projects the demo installed stay.
                std::ofstream projects(root / walk_company / "projects", std::ios::app);
                projects << s.words[0] << "\n";
                if (!projects) fail(s.line, "the project could not be added to the company's projects", "");
                continue;
            }
            // The company's name goes in after the verb: company: put po/x.m a=1 is run as
            // vestra-company put demo po/x.m a=1.
            std::vector<std::string> args = {(build / "tools" / "vestra-company").string(), s.words[0], walk_company};
            args.insert(args.end(), s.words.begin() + 1, s.words.end());
            // The page's line number makes the name of this log unique within the walk-through.
            const fs::path out = work / ("company" + std::to_string(s.line) + ".out");
            if (run_process(args, env, out) != 0) fail(s.line, "the company tool refused the step:", tail_of(read_file(out), 6));
        }
        if (!r.ok || i >= w.steps.size()) break;
        // i moves past the run: here, so the loop below begins with the first step that belongs to
        // it.
        const step& start = w.steps[i++];
        ++run_no;
        // The size comes first in every script, so the screens do not depend on the terminal the
        // tool is started from.
        std::vector<std::string> script = {"SIZE 80x24"};
        // checks[c] holds the steps that look at the c-th SCREEN line, and so at shots[c] once the
        // program has run.
        std::vector<std::vector<const step*>> checks;  // per SCREEN line
        int want_status = 0;
        std::vector<const step*> spools;
        // Neighbouring screen: and show: steps share one capture. The steps keys: F9, screen: A,
        // show: X, keys: TAB, screen: B give the script lines F9, SCREEN, TAB, SCREEN and the
        // checks {A, X} and {B}. New keys alone end the sharing; a spool: or status: between does
        // not.
        bool last_was_check = false;
        for (; i < w.steps.size() && w.steps[i].kind != step::run_step && w.steps[i].kind != step::company_step &&
               w.steps[i].kind != step::project_step;
             ++i) {
            const step& s = w.steps[i];
            if (s.kind == step::keys_step) {
                script.insert(script.end(), s.words.begin(), s.words.end());
                last_was_check = false;
            } else if (s.kind == step::screen_step || s.kind == step::show_step) {
                if (!last_was_check) {
                    script.push_back("SCREEN");
                    checks.emplace_back();
                }
                checks.back().push_back(&s);
                last_was_check = true;
            } else if (s.kind == step::spool_step) {
                // Put aside until the program has ended, because the spool is read once after the
                // run.
                spools.push_back(&s);
            } else if (s.kind == step::status_step) {
                want_status = s.status;
            }
        }
        const fs::path script_file = work / ("run" + std::to_string(run_no) + ".script");
        const fs::path transcript_file = work / ("run" + std::to_string(run_no) + ".transcript");
        const fs::path output_file = work / ("run" + std::to_string(run_no) + ".out");
        std::string text;
        for (const std::string& l : script) text += l + "\n";
        write_file(script_file, text);
        // The options stand before the program's name, and the words after it are passed on as the
        // program's own parameters.
        std::vector<std::string> args = {(build / "bundles" / start.words[0]).string(), "--script", script_file.string(),
                                         "--transcript", transcript_file.string()};
        args.insert(args.end(), start.words.begin() + 1, start.words.end());
        const int status = run_process(args, env, output_file);
        const std::string transcript = read_file(transcript_file);
        const std::vector<screen_shot> shots = screens_of(transcript);
        // Screens are judged before the keys and the status. A drift is so reported at the step
        // where it first shows and not merely at the run: line.
        for (size_t c = 0; c < checks.size() && r.ok; ++c) {
            // Fewer blocks than SCREEN lines means the program left early. The tail of the
            // transcript and of the output is shown because there is no screen to show.
            if (c >= shots.size()) {
                fail(checks[c].front()->line, "the program ended before this screen; the run's last lines:",
                     tail_of(transcript + read_file(output_file), 12));
                break;
            }
            for (const step* s : checks[c]) {
                // A show: step cannot fail here; it records the picture, and place_screens
                // compares it with the page later. Of two with the same name in one walk-through
                // the later picture is kept.
                if (s->kind == step::show_step) {
                    r.shown[s->text] = picture(shots[c]);
                    continue;
                }
                const std::string pic = picture(shots[c]);
                if (pic.find(s->text) == std::string::npos)
                    fail(s->line, "the screen does not show \"" + s->text + "\"; it shows:", pic);
            }
        }
        if (!r.ok) break;
        // Looked for even when the screens held, because a run can show the right screens and
        // still leave keys over. The newline before UNUSED asks for it at the start of a line,
        // where a framed screen row cannot match.
        if (transcript.find("\nUNUSED ") != std::string::npos || transcript.find("SCRIPT ENDED") != std::string::npos ||
            transcript.find("SCRIPT line") != std::string::npos) {
            fail(start.line, "the keys of this run do not fit the program any more; its last lines:",
                 tail_of(transcript + read_file(output_file), 12));
            break;
        }
        // want_status is 0 unless a status: step said otherwise. A program ended by a signal
        // arrives here as -1.
        if (status != want_status) {
            fail(start.line, "the program ended with status " + std::to_string(status) + ", not " + std::to_string(want_status),
                 tail_of(transcript + read_file(output_file), 12));
            break;
        }
        // Read anew after each run, so that it includes what this run has just printed.
        const std::string spooled = spool_text(root);
        for (const step* s : spools)
            if (spooled.find(s->text) == std::string::npos) fail(s->line, "nothing in the spool holds \"" + s->text + "\"", "");
    }
    // VESTRA_WALK_KEEP=1 keeps the run's scripts, transcripts and company
    // for a look at what drifted.
    const char* keep = std::getenv("VESTRA_WALK_KEEP");
    // With the folder its stores on PostgreSQL are kept too, and both stay until someone removes
    // them. Any value other than 1 counts as not set.
    if (keep && std::strcmp(keep, "1") == 0) {
        std::fprintf(stderr, "%s: walk-through %s kept in %s\n", page.c_str(), w.name.c_str(), work.c_str());
    } else {
        // The server's side goes first, as the settings files that name its schemas lie in the
        // folder removed next.
        pg_stores_drop_under(root.string());
        fs::remove_all(work, ec);
    }
    return r;
}

// The page's lines with each shown screen written between its markers
// (<!-- screen NAME --> ... <!-- end screen -->); a screen without markers
// is put after its walk-through. Gives the names whose pictures differ.
std::vector<std::string> place_screens(std::vector<std::string>& lines, const std::vector<walkthrough>& walks,
                                       const std::vector<run_result>& results) {
    std::vector<std::string> stale;
    // Later walk-throughs first, so that the line numbers of earlier ones hold.
    for (size_t k = walks.size(); k-- > 0;) {
        const walkthrough& w = walks[k];
        std::vector<std::string> names;
        for (const step& s : w.steps)
            if (s.kind == step::show_step) names.push_back(s.text);
        // Backwards, because new screens of one walk-through all go in at the same index: with A
        // and B, B is inserted first and A then pushes it down, which leaves them in the order of
        // the steps.
        for (size_t n = names.size(); n-- > 0;) {
            const std::string& name = names[n];
            const auto got = results[k].shown.find(name);
            // A run that stopped before this show: has no picture. The page keeps the old one and
            // the name is not called stale, since the run itself is already a fault.
            if (got == results[k].shown.end()) continue;
            std::vector<std::string> block = {"<!-- screen " + name + " -->", "```text"};
            for (const std::string& l : split_lines(got->second)) block.push_back(l);
            block.push_back("```");
            block.push_back("<!-- end screen -->");
            const std::string open = "<!-- screen " + name + " -->";
            // The markers are searched for in the whole page, so a picture may stand far from its
            // walk-through. The first opening marker with the name is the one used.
            auto at = std::find(lines.begin(), lines.end(), open);
            if (at == lines.end()) {
                stale.push_back(name);
                // The empty line sets the new block off from the fence above it.
                std::vector<std::string> with = {""};
                with.insert(with.end(), block.begin(), block.end());
                lines.insert(lines.begin() + w.end_line, with.begin(), with.end());
                continue;
            }
            auto close = std::find(at, lines.end(), "<!-- end screen -->");
            // Without a closing marker there is no telling where the old picture ends, so the name
            // is reported and the lines are left alone.
            if (close == lines.end()) {
                stale.push_back(name);
                continue;
            }
            // Includes both markers, as block does, so the two can be compared and exchanged
            // whole.
            const std::vector<std::string> old(at, close + 1);
            if (old != block) {
                stale.push_back(name);
                // Erasing makes the iterators from at onwards invalid, so the place is kept as an
                // index and the iterator is formed again.
                const auto from = at - lines.begin();
                lines.erase(at, close + 1);
                lines.insert(lines.begin() + from, block.begin(), block.end());
            }
        }
    }
    return stale;
}

// A fault on one page does not stop the others. The count serves for the exit status, where any
// number above zero becomes 1.
int run_pages(bool update, const fs::path& build, const fs::path& demo_root, const std::vector<std::string>& pages) {
    int faults = 0;
    for (const std::string& page : pages) {
        // The clone's root is the folder above doc/ (or the README's own).
        fs::path src = fs::absolute(page).parent_path();
        while (!src.empty() && !fs::exists(src / "tools" / "demo-company") && src != src.root_path()) src = src.parent_path();
        std::vector<std::string> lines = split_lines(read_file(page));
        std::vector<walkthrough> walks;
        std::string error;
        // A page that does not parse counts as one fault, and none of its walk-throughs is run.
        if (!parse_page(lines, walks, error)) {
            std::fprintf(stderr, "%s: %s\n", page.c_str(), error.c_str());
            ++faults;
            continue;
        }
        std::vector<run_result> results;
        for (const walkthrough& w : walks) {
            run_result r = run_walkthrough(w, page, build, src, demo_root);
            if (w.expect_fail) {
                // A pass is a fault here, so that an expect-fail line cannot outlast the failure
                // it was written for.
                if (r.ok) {
                    std::fprintf(stderr, "%s:%d: walk-through %s now passes: take away its expect-fail line\n", page.c_str(),
                                 w.line, w.name.c_str());
                    ++faults;
                } else {
                    std::printf("%s: walk-through %s fails as expected (%s)\n", page.c_str(), w.name.c_str(),
                                w.fail_reason.c_str());
                }
            } else if (!r.ok) {
                std::fprintf(stderr, "%s\n  (walk-through %s)\n", r.fault.c_str(), w.name.c_str());
                ++faults;
            } else {
                std::printf("%s: walk-through %s holds\n", page.c_str(), w.name.c_str());
            }
            // Failed runs are kept as well, because place_screens pairs results and walks by their
            // index.
            results.push_back(std::move(r));
        }
        // Changes lines in memory in both modes; the file itself is written with --update alone.
        const std::vector<std::string> stale = place_screens(lines, walks, results);
        if (!stale.empty()) {
            if (update) {
                std::string text;
                for (const std::string& l : lines) text += l + "\n";
                write_file(page, text);
                // Screens written this way are no faults, but a walk-through that failed still
                // makes the command end with 1.
                std::printf("%s: screens written: %zu\n", page.c_str(), stale.size());
            } else {
                for (const std::string& s : stale)
                    std::fprintf(stderr, "%s: the screen %s is not as the run shows it (vestra-walkthrough run --update)\n",
                                 page.c_str(), s.c_str());
                faults += static_cast<int>(stale.size());
            }
        }
    }
    return faults ? 1 : 0;
}

int make_demo(const fs::path& build, const fs::path& source, const fs::path& root) {
    std::error_code ec;
    // The stores of an earlier demo on PostgreSQL go with its folder.
    if (fs::exists(root, ec)) {
        // Both need the settings files of the old demo, so they come before the folder is removed.
        // The templates are dropped on their own because their schemas have names of their own.
        walk_templates_drop(root);
        pg_stores_drop_under(root.string());
    }
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    const std::vector<std::string> env = {"VESTRA_ROOT=" + fs::absolute(root).string(), std::string("VESTRA_TODAY=") + walk_today,
                                          "VESTRA_HOME=" + source.string(), walk_time, "VESTRA_USER=clerk"};
    // Beside the root and not in it, so the log is still there after a failure and is not copied
    // with every walk-through.
    const fs::path log = fs::absolute(root).parent_path() / "demo.log";
    const int status = run_process({"/bin/bash", (source / "tools" / "demo-company").string(), build.string(), walk_company},
                                   env, log);
    if (status != 0) {
        std::fprintf(stderr, "the demo company was not made (status %d):\n%s", status, tail_of(read_file(log), 20).c_str());
        return 1;
    }
    // A template of the name left on the server by anything else is not
    // this demo's.
    walk_templates_drop(root);
    // Comes after the drop above because walk_template_save keeps a template it finds. With the
    // templates made here, a page's copies need not save them again.
    if (const std::string fault = walk_templates_save(root); !fault.empty()) {
        std::fprintf(stderr, "the demo company's walk templates were not saved: %s\n", fault.c_str());
        return 1;
    }
    return 0;
}

// ---- links --------------------------------------------------------------

// The programs of each bundle's tables (listed and started by name only).
std::map<std::string, std::vector<std::string>> bundle_programs(const fs::path& source) {
    std::map<std::string, std::vector<std::string>> out;
    // The table is read as source text and not linked in, so these patterns depend on how that
    // file is written.
    const std::string text = read_file(source / "common" / "screens" / "startup" / "bundle_tables.cpp");
    // The groups are the bundle, the kind of table and the body. The body runs to the closing
    // brace and may hold no semicolon. Both kinds of table are collected under the same bundle.
    const std::regex table(R"(program_table_entry (vestra[dps])_(programs|unlisted)\[\] = \{([^;]*)\};)");
    // Takes the first string of an entry, so {"vstr_poord", ...} gives vstr_poord. A name with a
    // capital letter would not be found.
    const std::regex entry("\\{\"([a-z_0-9]+)\",");
    for (std::sregex_iterator t(text.begin(), text.end(), table), e; t != e; ++t) {
        // A string of its own, because the regex iterator keeps pointers into the text it goes
        // through and may not be given a temporary.
        const std::string body = (*t)[3];
        for (std::sregex_iterator p(body.begin(), body.end(), entry); p != e; ++p) out[(*t)[1]].push_back((*p)[1]);
    }
    return out;
}

// The anchors of a page: its headings as the usual markdown renderers make
// them (lower case, blanks to -, punctuation left out).
std::set<std::string> anchors_of(const std::string& text) {
    std::set<std::string> out;
    bool fenced = false;
    for (const std::string& l : split_lines(text)) {
        // A # inside a code block is part of the code and makes no heading.
        if (l.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || l.empty() || l[0] != '#') continue;
        std::string h = trim(l.substr(l.find_first_not_of('#')));
        // "Stock: the F9 key" becomes stock-the-f9-key: the colon falls away and each blank turns
        // into one hyphen.
        std::string a;
        for (char c : h) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up belong to letters in UTF-8 and are kept, so that a heading with
            // accents keeps them in its anchor.
            if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
                a += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                a += '-';
        }
        // A repeated heading gets a number: the first "Keys" is keys, the second keys-1, the third
        // keys-2.
        std::string unique = a;
        for (int n = 1; out.count(unique); ++n) unique = a + "-" + std::to_string(n);
        out.insert(unique);
    }
    return out;
}

int check_links(const fs::path& source) {
    int faults = 0;
    std::vector<fs::path> pages = {source / "README.md"};
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(source / "doc", ec))
        if (e.is_regular_file() && e.path().extension() == ".md") pages.push_back(e.path());
    // Matches the part ](target) of a link, with a target free of blanks. A link with a title
    // after its address is therefore not looked at.
    const std::regex link(R"(\]\(([^)\s]+)\))");
    for (const fs::path& page : pages) {
        const std::string text = read_file(page);
        int n = 0;
        bool fenced = false;
        for (const std::string& l : split_lines(text)) {
            ++n;
            if (trim(l).rfind("```", 0) == 0) fenced = !fenced;
            if (fenced) continue;
            for (std::sregex_iterator m(l.begin(), l.end(), link), e; m != e; ++m) {
                const std::string target = (*m)[1];
                // Web and mail addresses are not followed, so the check needs no network.
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
                const size_t hash = target.find('#');
                // With no # in the target the position is npos and the whole target is the file.
                // For "#keys" the file is empty, and the link is looked up in the page itself.
                const std::string file = target.substr(0, hash);
                // Relative to the folder of the page that holds the link, not to the source or the
                // current directory.
                const fs::path to = file.empty() ? page : fs::weakly_canonical(page.parent_path() / file);
                if (!fs::exists(to)) {
                    std::fprintf(stderr, "%s:%d: the link %s leads nowhere\n", page.c_str(), n, target.c_str());
                    ++faults;
                    continue;
                }
                // Anchors are worked out for markdown pages alone; for a link into another kind of
                // file it is enough that the file exists.
                if (hash != std::string::npos && to.extension() == ".md") {
                    const std::set<std::string> anchors = anchors_of(read_file(to));
                    if (!anchors.count(target.substr(hash + 1))) {
                        std::fprintf(stderr, "%s:%d: the link %s names no heading of its page\n", page.c_str(), n, target.c_str());
                        ++faults;
                    }
                }
            }
        }
    }
    for (const auto& [bundle, programs] : bundle_programs(source))
        for (const std::string& p : programs) {
            // For a program vstr_poord in the table of vestrap this is
            // doc/manual/vestrap/vstr_poord.md.
            const fs::path want = source / "doc" / "manual" / bundle / (p + ".md");
            if (!fs::exists(want)) {
                std::fprintf(stderr, "the program %s of %s has no page (%s)\n", p.c_str(), bundle.c_str(), want.c_str());
                ++faults;
            }
        }
    // Without any table the loop above has nothing to check and would pass. A moved or rewritten
    // table file is so reported instead of going unnoticed.
    if (bundle_programs(source).empty()) {
        std::fprintf(stderr, "no program tables found in common/screens/startup/bundle_tables.cpp\n");
        ++faults;
    }
    return faults ? 1 : 0;
}

int check_reference(bool update, const fs::path& source) {
    int faults = 0;
    for (const auto& [path, text] : reference_pages(source)) {
        const fs::path p = source / path;
        // The comparison is of the whole text, byte for byte. A page that does not exist reads as
        // empty and so counts as different.
        if (read_file(p) == text) continue;
        if (update) {
            write_file(p, text);
            std::printf("%s written\n", path.c_str());
            continue;
        }
        std::fprintf(stderr, "%s is not as the tree makes it (vestra-walkthrough reference --update)\n", path.c_str());
        ++faults;
    }
    return faults ? 1 : 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vestra-walkthrough demo BUILD ROOT\n"
                 "       vestra-walkthrough run [--update] BUILD ROOT PAGE...\n"
                 "       vestra-walkthrough links SOURCE\n"
                 "       vestra-walkthrough reference [--update] SOURCE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string verb = argv[1];
    // The number of arguments is part of each test, so a known verb with too few or too many falls
    // through to the usage text and status 2.
    if (verb == "links" && argc == 3) return check_links(fs::absolute(argv[2]));
    if (verb == "reference" && argc == 3) return check_reference(false, fs::absolute(argv[2]));
    if (verb == "reference" && argc == 4 && std::strcmp(argv[2], "--update") == 0)
        return check_reference(true, fs::absolute(argv[3]));
    if (verb == "demo" && argc == 4) {
        const fs::path build = fs::absolute(argv[2]);
        // The program's own folder stands in when the cache cannot be read or has no such entry.
        fs::path source = fs::absolute(argv[0]).parent_path();
        // The source is the folder the build was configured from.
        const std::string cache = read_file(build / "CMakeCache.txt");
        // The value runs to the end of its line, so a path with blanks is taken whole.
        const std::regex home("CMAKE_HOME_DIRECTORY:INTERNAL=([^\n]+)");
        std::smatch m;
        if (std::regex_search(cache, m, home)) source = m[1].str();
        return make_demo(build, source, fs::absolute(argv[3]));
    }
    if (verb == "run") {
        int a = 2;
        bool update = false;
        if (a < argc && std::strcmp(argv[a], "--update") == 0) {
            update = true;
            ++a;
        }
        // BUILD, ROOT and at least one page have to follow. Without --update a is 2, so argc must
        // be 5 or more; with it, 6.
        if (argc - a < 3) return usage();
        const fs::path build = fs::absolute(argv[a]);
        const fs::path root = fs::absolute(argv[a + 1]);
        // The pages keep the form they were typed in, and the faults name them the same way.
        std::vector<std::string> pages(argv + a + 2, argv + argc);
        return run_pages(update, build, root, pages);
    }
    return usage();
}
