// The script driver: keys and field input from a script file, everything
// the screen would show to a plain-text transcript. The format of both is
// described in platform/screen/README.md.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include <unistd.h>

#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/utf8.h"
#include "platform/db/dbi_idle.h"
#include "platform/screen/keys.h"
#include "platform/screen/terminal.h"

namespace {

// A line of the script: a key, a text, a wait for a file beside the
// script, or a new size of the terminal.
struct script_entry {
    enum kind_t { key_line, text_line, wait_line, size_line, screen_line } kind = key_line;
    int line = 0;
    int key = 0;
    std::string text;  // the text typed; the name of the file waited for
    int cols = 0, lines = 0;
};

// How long a WAIT line waits for its file before the script fails.
constexpr std::chrono::seconds wait_bound{60};

// The word after a line's first word ("WAIT name"), "" when there is none.
std::string argument_of(const std::string& word) {
    const size_t blank = word.find_first_of(" \t");
    if (blank == std::string::npos) return "";
    const size_t from = word.find_first_not_of(" \t", blank);
    return from == std::string::npos ? "" : word.substr(from);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The file of a WAIT line: a plain name, beside the script.
bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    int points = 0;
    for (char c : name) {
        if (c == '.')
            ++points;
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return points <= 1;
}

// "COLSxLINES" of a SIZE line; false unless both are whole numbers from 1
// to 999.
bool parse_size(const std::string& text, int& cols, int& lines) {
    const size_t x = upper(text).find('X');
    if (x == std::string::npos) return false;
    const auto number = [](const std::string& t, int& out) {
        if (t.empty() || t.size() > 3) return false;
        for (char c : t)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = std::stoi(t);
        return out > 0;
    };
    return number(text.substr(0, x), cols) && number(text.substr(x + 1), lines);
}

std::string quoted(std::string_view s) { return transcript_quote(s); }

// Columns are padded to their widths; the transcript does without the
// blanks at the end of a line.
std::string trim_end(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class script_terminal : public terminal {
public:
    script_terminal(std::string script, std::string transcript)
        : script_(std::move(script)), transcript_(std::move(transcript)) {}

    bool begin(std::string& error) override {
        std::ifstream in(script_);
        if (!in) {
            error = fmsg("script_unreadable", script_);
            return false;
        }
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '=') {
                script_entry e;
                e.kind = script_entry::text_line;
                e.line = n;
                e.text = line.substr(1);
                entries_.push_back(e);
                continue;
            }
            const size_t a = line.find_first_not_of(" \t");
            if (a == std::string::npos || line[a] == '#') continue;
            const size_t b = line.find_last_not_of(" \t");
            const std::string word = line.substr(a, b - a + 1);
            script_entry e;
            e.line = n;
            const std::string first = upper(word.substr(0, word.find_first_of(" \t")));
            if (first == "WAIT" && plain_name(argument_of(word))) {
                e.kind = script_entry::wait_line;
                e.text = argument_of(word);
            } else if (first == "SIZE" && parse_size(argument_of(word), e.cols, e.lines)) {
                e.kind = script_entry::size_line;
            } else if (upper(word) == "SCREEN") {
                e.kind = script_entry::screen_line;
            } else {
                e.key = key_from_script_name(word);
                if (e.key < 0) {
                    error = fmsg("script_bad_line", script_, n, word);
                    return false;
                }
            }
            // A size before the first key or text is the terminal's from
            // the start.
            if (e.kind == script_entry::size_line && entries_.empty()) {
                size_given_ = true;
                cols_ = e.cols;
                lines_ = e.lines;
                continue;
            }
            entries_.push_back(e);
        }
        if (transcript_.empty()) {
            out_ = stdout;
        } else {
            out_ = std::fopen(transcript_.c_str(), "w");
            if (!out_) {
                error = fmsg("transcript_unwritable", transcript_);
                return false;
            }
            own_ = true;
        }
        return true;
    }

    void end() override {
        if (!out_) return;
        // A SCREEN line after the last key shows the screen the program
        // left behind (a run's end screen, which a script does not wait on).
        while (next_ < entries_.size() && entries_[next_].kind == script_entry::screen_line) {
            write_screen();
            ++next_;
        }
        if (next_ < entries_.size()) write("UNUSED " + std::to_string(entries_.size() - next_) + " script lines from line " +
                                           std::to_string(entries_[next_].line));
        write("END");
        if (own_) std::fclose(out_);
        out_ = nullptr;
    }

    void show(const screen_view& v) override {
        shown_ = v;
        std::string h;
        if (!v.title.empty() || !v.right.empty()) h = "HEADER " + quoted(v.title) + (v.right.empty() ? "" : " " + quoted(v.right));
        if (h != header_) {
            header_ = h;
            if (!h.empty()) write(h);
        }
        for (const view_form& f : v.forms) {
            std::string block = "FORM " + f.name + " (" + f.app + ")" + (f.title.empty() ? "" : " " + quoted(f.title));
            for (const view_value& val : f.values) block += "\n  " + val.name + " = " + quoted(val.value);
            std::string& last = forms_[f.app + "/" + f.name];
            if (block != last) {
                last = block;
                write(block);
            }
        }
        std::string k;
        if (!v.keys[0].empty() || !v.keys[1].empty())
            k = "KEYS " + quoted(v.keys[0]) + (v.keys[1].empty() ? "" : " " + quoted(v.keys[1]));
        if (k != keys_) {
            keys_ = k;
            if (!k.empty()) write(k);
        }
        tell_size();
    }

    void overlay(const overlay_view* o) override {
        has_overlay_ = o != nullptr;
        if (o) overlay_ = *o;
        if (!o) {
            browse_page_.clear();
            browse_cursor_ = -1;
            return;
        }
        if (o->kind == overlay_view::browse) {
            show_browse(*o);
            return;
        }
        std::string head = o->what;
        if (!o->key.empty()) {
            head += " " + o->key;
            if (!o->args.empty()) {
                head += " (";
                for (size_t i = 0; i < o->args.size(); ++i) head += (i ? ", " : "") + quoted(o->args[i]);
                head += ")";
            }
        }
        std::string block = head;
        for (size_t i = 0; i < o->lines.size(); ++i)
            block += std::string("\n  ") + (static_cast<int>(i) == o->cursor ? "> " : "| ") + transcript_plain(o->lines[i]);
        write(block);
    }

    int edit(const edit_request& r, std::string& text) override {
        std::string where = r.secret ? std::string("password") : r.form + "." + r.field;
        if (r.element > 0) where += "[" + std::to_string(r.element) + "]";
        write("READ " + where + (r.secret ? "" : " = " + quoted(text)));
        dbi_idle_check(("READ " + where).c_str());
        // While the field is edited a SCREEN line shows its text as typed
        // so far, as the terminal draws it.
        editing_ = &r;
        editing_text_ = &text;
        const struct edit_end {
            script_terminal* t;
            ~edit_end() {
                t->editing_ = nullptr;
                t->editing_text_ = nullptr;
            }
        } ending{this};
        for (;;) {
            const script_entry& e = take("READ " + where);
            if (e.kind == script_entry::text_line) {
                if (too_small()) {
                    write(std::string(r.secret ? "  TYPE (not shown)" : "  TYPE " + quoted(e.text)) + " (" +
                          fmsg("screen_not_taken") + ")");
                    continue;
                }
                text = e.text;
                write(r.secret ? "  TYPE (not shown)" : "  TYPE " + quoted(e.text));
                // As at the terminal, the field takes no more characters
                // than its width; the rest rings the bell.
                const int room = std::max(r.width, r.room);
                if (room > 0 && utf8_chars(text) > static_cast<size_t>(room)) {
                    text.resize(utf8_prefix(text, static_cast<size_t>(room)));
                    write("  BELL (" + fmsg("screen_text_cut", room) + (r.secret ? "" : ": " + quoted(text)) + ")");
                }
                continue;
            }
            if (!taken_at_size(e.key, "  ")) continue;
            write(std::string("  KEY ") + key_script_name(e.key));
            return e.key;
        }
    }

    int read_key(std::string_view waiting_for) override {
        dbi_idle_check(std::string(waiting_for).c_str());
        for (;;) {
            const script_entry& e = take(std::string(waiting_for));
            if (e.kind == script_entry::text_line) {
                write("SCRIPT line " + std::to_string(e.line) + ": text where a key is awaited (" + std::string(waiting_for) + ")");
                aborterr(fmsg("script_text_for_key", e.line, std::string(waiting_for)));
            }
            if (!taken_at_size(e.key, "")) continue;
            write(std::string("KEY ") + key_script_name(e.key));
            return e.key;
        }
    }

    void bell() override { write("BELL"); }
    void note(std::string_view line) override { write(line); }
    int lines() const override { return lines_; }
    int cols() const override { return cols_; }

private:
    void write(std::string_view s) {
        if (!out_) return;
        std::fwrite(s.data(), 1, s.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }

    // The next key or text line; the WAIT and SIZE lines on the way are
    // carried out as they come.
    const script_entry& take(const std::string& waiting_for) {
        for (;;) {
            if (next_ >= entries_.size()) {
                write("SCRIPT ENDED while waiting for " + waiting_for);
                aborterr(fmsg("script_ended", waiting_for));
            }
            const script_entry& e = entries_[next_++];
            if (e.kind == script_entry::wait_line) {
                wait_for_file(e);
                continue;
            }
            if (e.kind == script_entry::screen_line) {
                write_screen();
                continue;
            }
            if (e.kind == script_entry::size_line) {
                size_given_ = true;
                cols_ = e.cols;
                lines_ = e.lines;
                write("SIZE " + std::to_string(cols_) + "x" + std::to_string(lines_));
                tell_size();
                continue;
            }
            return e;
        }
    }

    // The screen as the clerk sees it now, at the terminal's size: a
    // SCREEN line, the lines between | and |, and END SCREEN.
    void write_screen() {
        std::string block = "SCREEN " + std::to_string(cols_) + "x" + std::to_string(lines_);
        screen_view view = shown_;
        if (editing_ && !editing_->secret)
            for (view_form& f : view.forms)
                for (view_item& it : f.items)
                    if (it.input && it.row == editing_->row && it.col == editing_->col) it.text = *editing_text_;
        for (const std::string& l : screen_text(view, has_overlay_ ? &overlay_ : nullptr, lines_, cols_))
            block += "\n|" + l + std::string(static_cast<size_t>(std::max(0, cols_ - static_cast<int>(utf8_chars(l)))), ' ') + "|";
        write(block + "\nEND SCREEN");
    }

    // The clerk waits, pressing nothing, until the file of a WAIT line is
    // there beside the script; after a minute the script fails.
    void wait_for_file(const script_entry& e) {
        write("WAIT " + quoted(e.text));
        const size_t slash = script_.rfind('/');
        const std::string file = (slash == std::string::npos ? std::string() : script_.substr(0, slash + 1)) + e.text;
        const auto until = std::chrono::steady_clock::now() + wait_bound;
        while (access(file.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() >= until) {
                write("SCRIPT line " + std::to_string(e.line) + ": waited in vain for " + quoted(e.text));
                aborterr(fmsg("script_wait_in_vain", e.line, e.text));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // True when the forms shown do not fit the terminal. A script that
    // gives no size runs on a terminal as large as its screens need.
    bool too_small() const {
        if (!size_given_) return false;
        int lines = 0, cols = 0;
        view_needed_size(shown_, lines, cols);
        return lines_ < lines || cols_ < cols;
    }

    // Says, once for each screen that does not fit, that the terminal is
    // too small for it.
    void tell_size() {
        if (!size_given_) return;
        int lines = 0, cols = 0;
        view_needed_size(shown_, lines, cols);
        if (lines_ >= lines && cols_ >= cols) {
            told_.clear();
            return;
        }
        const std::string text = fmsg("screen_too_small", cols, lines, cols_, lines_);
        if (text == told_) return;
        told_ = text;
        write("TOO SMALL " + transcript_plain(text));
    }

    // While the terminal is too small only the keys it takes then come
    // through; the others are written as not taken.
    bool taken_at_size(int key, const char* indent) {
        if (!too_small() || screen_key_taken_when_small(key)) return true;
        write(std::string(indent) + "KEY " + key_script_name(key) + " (" + fmsg("screen_not_taken") + ")");
        return false;
    }

    // A browse page is written whole when its rows or marks change; a move
    // of the cursor alone is one CURSOR line.
    void show_browse(const overlay_view& o) {
        auto render = [&](bool with_cursor) {
            std::string page = "BROWSE " + quoted(o.title) + "\n     " + transcript_plain(trim_end(o.heading));
            for (size_t i = 0; i < o.lines.size(); ++i) {
                const bool marked = i < o.marked.size() && o.marked[i];
                const bool at = with_cursor && static_cast<int>(i) == o.cursor;
                page += std::string("\n  ") + (at ? ">" : " ") + (marked ? "*" : " ") + " " + transcript_plain(trim_end(o.lines[i]));
            }
            if (o.lines.empty()) page += "\n  (" + fmsg("browse_empty") + ")";
            for (const std::string& p : o.prompts)
                if (!p.empty()) page += "\n  KEYS " + quoted(p);
            return page;
        };
        const std::string plain = render(false);
        if (plain != browse_page_) {
            write(render(true));
        } else if (o.cursor != browse_cursor_ && o.cursor >= 0 && static_cast<size_t>(o.cursor) < o.lines.size()) {
            write("CURSOR " + std::to_string(o.cursor + 1) + ": " + transcript_plain(trim_end(o.lines[static_cast<size_t>(o.cursor)])));
        }
        browse_page_ = plain;
        browse_cursor_ = o.cursor;
    }

    std::string script_, transcript_;
    std::vector<script_entry> entries_;
    size_t next_ = 0;
    FILE* out_ = nullptr;
    bool own_ = false;
    std::string header_, keys_;
    std::map<std::string, std::string> forms_;
    std::string browse_page_;
    int browse_cursor_ = -1;
    int cols_ = 80, lines_ = 24;
    bool size_given_ = false;  // a SIZE line was read
    screen_view shown_;
    bool has_overlay_ = false;
    overlay_view overlay_;
    std::string told_;  // the last "too small" text written
    const edit_request* editing_ = nullptr;  // the field being edited, if any
    const std::string* editing_text_ = nullptr;
};

}  // namespace

namespace {

// Appends c as the transcript writes it; quote also escapes '"'.
void escape_into(std::string& out, char c, bool quote) {
    static const char hex[] = "0123456789abcdef";
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '"':
            out += quote ? "\\\"" : "\"";
            return;
        default:
            break;
    }
    if (u < 0x20 || u == 0x7f) {
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
        return;
    }
    out += c;
}

}  // namespace

std::string transcript_quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) escape_into(out, c, true);
    return out + "\"";
}

std::string transcript_plain(std::string_view text) {
    std::string out;
    for (char c : text) escape_into(out, c, false);
    return out;
}

// The room of an item is its width: a value longer than its field is cut
// at the edge of the screen when drawn, and must not make a form that fits
// a clerk's terminal ask for a larger one.
void view_needed_size(const screen_view& view, int& lines, int& cols) {
    lines = 0;
    cols = 0;
    for (const view_form& f : view.forms)
        for (const view_item& it : f.items) {
            lines = std::max(lines, it.row + 3);
            cols = std::max(cols, it.col - 1 + (it.width > 0 ? it.width : static_cast<int>(utf8_chars(it.text))));
        }
}

bool screen_key_taken_when_small(int key) { return key == KEY_F1; }

std::unique_ptr<terminal> make_script_terminal(const std::string& script, const std::string& transcript) {
    return std::make_unique<script_terminal>(script, transcript);
}
