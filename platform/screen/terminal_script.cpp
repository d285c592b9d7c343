// The script driver: keys and field input from a script file, everything
// the screen would show to a plain-text transcript. The format of both is
// described in platform/screen/README.md.
#include <cstdio>
#include <fstream>
#include <map>

#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/screen/keys.h"
#include "platform/screen/terminal.h"

namespace {

struct script_entry {
    int line = 0;
    bool is_text = false;
    int key = 0;
    std::string text;
};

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
                entries_.push_back({n, true, 0, line.substr(1)});
                continue;
            }
            const size_t a = line.find_first_not_of(" \t");
            if (a == std::string::npos || line[a] == '#') continue;
            const size_t b = line.find_last_not_of(" \t");
            const std::string word = line.substr(a, b - a + 1);
            const int key = key_from_script_name(word);
            if (key < 0) {
                error = fmsg("script_bad_line", script_, n, word);
                return false;
            }
            entries_.push_back({n, false, key, ""});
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
        if (next_ < entries_.size()) write("UNUSED " + std::to_string(entries_.size() - next_) + " script lines from line " +
                                           std::to_string(entries_[next_].line));
        write("END");
        if (own_) std::fclose(out_);
        out_ = nullptr;
    }

    void show(const screen_view& v) override {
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
    }

    void overlay(const overlay_view* o) override {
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
        for (;;) {
            const script_entry& e = take("READ " + where);
            if (e.is_text) {
                text = e.text;
                write(r.secret ? "  TYPE (not shown)" : "  TYPE " + quoted(e.text));
                continue;
            }
            write(std::string("  KEY ") + key_script_name(e.key));
            return e.key;
        }
    }

    int read_key(std::string_view waiting_for) override {
        const script_entry& e = take(std::string(waiting_for));
        if (e.is_text) {
            write("SCRIPT line " + std::to_string(e.line) + ": text where a key is awaited (" + std::string(waiting_for) + ")");
            aborterr(fmsg("script_text_for_key", e.line, std::string(waiting_for)));
        }
        write(std::string("KEY ") + key_script_name(e.key));
        return e.key;
    }

    void bell() override { write("BELL"); }
    void note(std::string_view line) override { write(line); }
    int lines() const override { return 24; }
    int cols() const override { return 80; }

private:
    void write(std::string_view s) {
        if (!out_) return;
        std::fwrite(s.data(), 1, s.size(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }

    const script_entry& take(const std::string& waiting_for) {
        if (next_ >= entries_.size()) {
            write("SCRIPT ENDED while waiting for " + waiting_for);
            aborterr(fmsg("script_ended", waiting_for));
        }
        return entries_[next_++];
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

std::unique_ptr<terminal> make_script_terminal(const std::string& script, const std::string& transcript) {
    return std::make_unique<script_terminal>(script, transcript);
}
