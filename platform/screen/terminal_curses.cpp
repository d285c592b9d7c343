// The real terminal, drawn with ncurses: the header on the top line, the
// forms below it, the key prompt lines at the foot, pop-ups as boxes in
// the middle and browses over the form area. Everything is drawn again
// from the runtime's view after each change and after a resize.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/base/messages.h"
#include "platform/base/utf8.h"
#include "platform/db/dbi_idle.h"

#include "platform/screen/forms.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen_layout.h"
#include "platform/screen/terminal.h"

namespace {

constexpr int pair_header = 1;
constexpr int pair_input = 2;
constexpr int pair_popup = 3;
constexpr int pair_keys = 4;

// A key that is not one of the runtime's: a typed character.
constexpr int char_key_base = 1000;

int attr_of(int bits) {
    int a = A_NORMAL;
    if (bits & ATTR_REVERSE) a |= A_REVERSE;
    if (bits & ATTR_BOLD) a |= A_BOLD;
    if (bits & ATTR_UNDERLINE) a |= A_UNDERLINE;
    if (bits & ATTR_DIM) a |= A_DIM;
    return a;
}

using box = screen_box;

int chars_of(std::string_view s) { return static_cast<int>(utf8_chars(s)); }

// The UTF-8 bytes of a character the terminal gave.
std::string utf8_of(wint_t wc) {
    std::string out;
    const auto c = static_cast<unsigned long>(wc);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// A character that may be typed into a field: printable, and no surrogate.
bool typeable(wint_t wc) {
    return wc >= 32 && wc != 127 && !(wc >= 0x80 && wc < 0xa0) && !(wc >= 0xd800 && wc < 0xe000) && wc <= 0x10ffff;
}

// The next key: a key code or control character as getch gives it in ch
// (typed false), or a typed character in wc (typed true). false on no input.
bool next_input(int& ch, wint_t& wc, bool& typed) {
    dbi_idle();
    const int r = get_wch(&wc);
    if (r == ERR) return false;
    typed = r == OK && typeable(wc);
    ch = typed ? 0 : static_cast<int>(wc);
    return true;
}

// F13 and F14 are Shift-F1 and Shift-F2 of an xterm. Terminals whose
// description names no such keys (tmux's and screen's among them) still
// send the xterm sequences for the shifted keys: they are taken as F13 and
// F14 there too, so that every key a screen offers can be pressed.
void shifted_function_keys() {
    static const struct {
        const char* capability;
        const char* sequence;
        int key;
    } keys[] = {{"kf13", "\033[1;2P", KEY_F(13)}, {"kf14", "\033[1;2Q", KEY_F(14)}};
    for (const auto& k : keys) {
        const char* known = tigetstr(const_cast<char*>(k.capability));
        if (known && known != reinterpret_cast<char*>(-1) && *known) continue;
        if (key_defined(k.sequence) == 0) define_key(k.sequence, k.key);
    }
}

class curses_terminal : public terminal {
public:
    bool begin(std::string& error) override {
        // The terminal's text is UTF-8; without a locale that says so the
        // wide-character calls would take bytes for characters.
        std::setlocale(LC_ALL, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!initscr()) {
            error = "cannot start the terminal";
            return false;
        }
        started_ = true;
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        shifted_function_keys();
        set_escdelay(60);
        colours_ = has_colors();
        if (colours_) {
            start_color();
            use_default_colors();
            init_pair(pair_header, COLOR_WHITE, COLOR_BLUE);
            init_pair(pair_input, COLOR_BLACK, COLOR_CYAN);
            init_pair(pair_popup, COLOR_BLACK, COLOR_WHITE);
            init_pair(pair_keys, COLOR_YELLOW, -1);
        }
        return true;
    }

    void end() override {
        if (!started_) return;
        started_ = false;
        curs_set(1);
        endwin();
    }

    void show(const screen_view& v) override {
        base_ = v;
        draw();
    }

    void overlay(const overlay_view* o) override {
        has_overlay_ = o != nullptr;
        if (o) overlay_ = *o;
        draw();
    }

    int edit(const edit_request& r, std::string& text) override {
        size_t cursor = 0;     // in characters
        bool touched = false;  // the first typed character replaces the text
        curs_set(1);
        const auto at = [&](size_t chars) { return utf8_prefix(text, chars); };
        // A text longer than its field (a value the program put there)
        // comes in with its end in view, where the characters too many are.
        if (r.width > 0 && utf8_chars(text) > static_cast<size_t>(r.width)) cursor = utf8_chars(text);
        for (;;) {
            const size_t length = utf8_chars(text);
            int y = r.row, x = r.col - 1;
            if (r.secret) {
                const box b = popup_box();
                y = b.top + b.height - 2;
                x = b.left + 2;
            }
            if (!too_small()) {
                // A text longer than its field shows the part around the
                // cursor; leaving the field refuses it with a message.
                // A field one character wide would show only the empty
                // place after the text: its last character stays in view,
                // or the clerk sees a blank field refused as too long.
                const size_t width = static_cast<size_t>(r.width > 0 ? r.width : 1);
                const size_t from =
                    length > width && cursor >= width ? std::min(cursor - width + 1, length - 1) : 0;
                draw_field(r, text.substr(at(from)), y, x);
                move(y, x + static_cast<int>(std::min(cursor - from, width - 1)));
            }
            refresh();
            int ch = 0;
            wint_t wc = 0;
            bool typed = false;
            if (!next_input(ch, wc, typed)) continue;
            if (ch == KEY_RESIZE) {
                draw();
                continue;
            }
            if (too_small()) {
                const int k = typed ? 0 : decode(ch);
                if (screen_key_taken_when_small(k)) return k;
                continue;
            }
            if (typed) {
                if (!touched) {
                    text.clear();
                    cursor = 0;
                    touched = true;
                }
                // A field takes no more characters than its width: one
                // more is refused with the bell where the clerk sees it,
                // rather than scrolling what was typed out of sight.
                const int room = std::max(r.width, r.room);
                if (room > 0 && utf8_chars(text) >= static_cast<size_t>(room)) {
                    beep();
                    continue;
                }
                text.insert(at(cursor), utf8_of(wc));
                ++cursor;
                continue;
            }
            if (ch == KEY_LEFT) {
                if (cursor > 0) --cursor;
                touched = true;
                continue;
            }
            if (ch == KEY_RIGHT) {
                if (cursor < length) ++cursor;
                touched = true;
                continue;
            }
            if (ch == KEY_HOME) {
                cursor = 0;
                touched = true;
                continue;
            }
            if (ch == KEY_END) {
                cursor = length;
                touched = true;
                continue;
            }
            if (ch == KEY_BACKSPACE || ch == 127 || ch == 8) {
                if (cursor > 0) {
                    text.erase(at(cursor - 1), at(cursor) - at(cursor - 1));
                    --cursor;
                }
                touched = true;
                continue;
            }
            if (ch == KEY_DC) {
                if (cursor < length) text.erase(at(cursor), at(cursor + 1) - at(cursor));
                touched = true;
                continue;
            }
            if (ch == 21) {  // Ctrl-U empties the field
                text.clear();
                cursor = 0;
                touched = true;
                continue;
            }
            const int k = decode(ch);
            if (k > 0 && k < char_key_base) {
                curs_set(0);
                return k;
            }
            if (k == 0 && ch >= 0 && ch < 32) beep();  // a control character is refused
        }
    }

    int read_key(std::string_view) override {
        curs_set(0);
        for (;;) {
            refresh();
            int ch = 0;
            wint_t wc = 0;
            bool typed = false;
            if (!next_input(ch, wc, typed)) continue;
            if (ch == KEY_RESIZE) {
                draw();
                continue;
            }
            if (too_small()) {
                const int k = typed ? 0 : decode(ch);
                if (screen_key_taken_when_small(k)) return k;
                continue;
            }
            if (typed) {
                if (wc == ' ') return KEY_SPACE_KEY;
                return char_key_base + static_cast<int>(wc < 256 ? wc : 255);
            }
            const int k = decode(ch);
            if (k > 0) return k;
        }
    }

    void bell() override { beep(); }
    void note(std::string_view) override {}
    int lines() const override { return LINES; }
    int cols() const override { return COLS; }

private:
    // Turns what getch gave into a key number; 0 for nothing usable.
    int decode(int ch) {
        if (ch >= KEY_F(1) && ch <= KEY_F(14)) return ch - KEY_F(0);
        switch (ch) {
            case '\n':
            case '\r':
            case KEY_ENTER:
                return KEY_ENTER_KEY;
            case '\t':
                return KEY_TAB_KEY;
            case KEY_BTAB:
                return KEY_BACKTAB;
            case KEY_LEFT:
                return KEY_LEFT_KEY;
            case KEY_RIGHT:
                return KEY_RIGHT_KEY;
            case KEY_UP:
                return KEY_UP_KEY;
            case KEY_DOWN:
                return KEY_DOWN_KEY;
            case KEY_PPAGE:
                return KEY_PGUP_KEY;
            case KEY_NPAGE:
                return KEY_PGDN_KEY;
            case KEY_HOME:
                return KEY_HOME_KEY;
            case KEY_END:
            case KEY_LL:
                return KEY_END_KEY;
            case 27: {
                // Esc and a digit stand for a function key on terminals
                // without them (Esc 1 = F1 ... Esc 0 = F10); Esc alone is F1.
                timeout(700);
                const int next = getch();
                timeout(-1);
                if (next >= '1' && next <= '9') return next - '0';
                if (next == '0') return 10;
                if (next == ERR) return KEY_F1;
                // An unknown sequence: swallow it.
                timeout(0);
                while (getch() != ERR) {
                }
                timeout(-1);
                return 0;
            }
            default:
                break;
        }
        if (ch >= 32 && ch < 256) return char_key_base + ch;
        return 0;
    }

    // Puts text at row y, column x, counted in characters: padded or cut to
    // width characters when width is given, and never past the right edge.
    void put(int y, int x, std::string_view s, int attr, int width = -1) {
        if (y < 0 || y >= LINES || x >= COLS) return;
        if (x < 0) {
            if (chars_of(s) <= -x) return;
            s.remove_prefix(utf8_prefix(s, static_cast<size_t>(-x)));
            if (width >= 0) width = std::max(0, width + x);
            x = 0;
        }
        std::string t = width >= 0 ? utf8_pad(s, static_cast<size_t>(width)) : std::string(s);
        t.resize(utf8_prefix(t, static_cast<size_t>(COLS - x)));
        attron(attr);
        mvaddnstr(y, x, t.c_str(), static_cast<int>(t.size()));
        attroff(attr);
    }

    void draw_field(const edit_request& r, const std::string& text, int y, int x) {
        const int a = A_UNDERLINE | (colours_ ? COLOR_PAIR(pair_input) : A_REVERSE);
        put(y, x, r.secret ? std::string() : text, a, r.width);
    }

    // Below the size the forms need, the screen says which size it needs;
    // of the keys only a resize and those taken when small (F1, to leave)
    // are taken until the terminal is large enough (true while it is too
    // small).
    bool too_small() {
        int lines = 0, cols = 0;
        view_needed_size(base_, lines, cols);
        if (LINES >= lines && COLS >= cols) return false;
        erase();
        const std::string text = fmsg("screen_too_small", cols, lines, COLS, LINES);
        // Wrapped to the width there is.
        const int w = std::max(1, COLS);
        const int total = chars_of(text);
        for (int y = 0, at = 0; y < LINES && at < total; ++y, at += w) {
            const size_t from = utf8_prefix(text, static_cast<size_t>(at));
            const size_t to = utf8_prefix(text, static_cast<size_t>(at + w));
            mvaddnstr(y, 0, text.c_str() + from, static_cast<int>(to - from));
        }
        refresh();
        return true;
    }

    void draw() {
        if (too_small()) return;
        erase();
        const int header_attr = colours_ ? COLOR_PAIR(pair_header) | A_BOLD : A_REVERSE;
        if (!base_.title.empty() || !base_.right.empty()) {
            put(0, 0, "", header_attr, COLS);
            put(0, 1, base_.title, header_attr);
            put(0, COLS - 1 - chars_of(base_.right), base_.right, header_attr);
        }
        bool first = true;
        for (const view_form& f : base_.forms) {
            // A form opened over another covers the box its items span, so
            // the texts of the form below never show between its own.
            if (!first) blank_box_of(f);
            first = false;
            for (const view_item& it : f.items) {
                if (it.row >= LINES - 2) continue;
                int a = attr_of(it.attr);
                if (it.input) a |= A_UNDERLINE | (colours_ ? COLOR_PAIR(pair_input) : 0);
                int width = -1;
                const std::string t = screen_item_text(it, &width);
                put(it.row, it.col - 1, t, a, width);
            }
        }
        const int key_attr = colours_ ? COLOR_PAIR(pair_keys) : A_BOLD;
        if (has_overlay_ && overlay_.kind == overlay_view::browse) {
            draw_browse(key_attr);
        } else {
            draw_keys(base_.keys, key_attr);
            if (has_overlay_) draw_popup();
        }
        refresh();
    }

    void blank_box_of(const view_form& f) {
        const screen_box b = screen_form_cover(f, LINES, COLS);
        for (int y = b.top; y < b.top + b.height; ++y) put(y, b.left, "", 0, b.width);
    }

    void draw_keys(const std::string (&keys)[2], int attr) {
        if (keys[1].empty()) {
            put(LINES - 1, 0, keys[0], attr);
        } else {
            put(LINES - 2, 0, keys[0], attr);
            put(LINES - 1, 0, keys[1], attr);
        }
    }

    box popup_box() const { return screen_popup_box(overlay_, LINES, COLS); }

    void draw_popup() {
        const box b = popup_box();
        const int a = colours_ ? COLOR_PAIR(pair_popup) : A_REVERSE;
        for (int y = 0; y < b.height; ++y) put(b.top + y, b.left, "", a, b.width);
        attron(a);
        mvaddch(b.top, b.left, ACS_ULCORNER);
        mvaddch(b.top, b.left + b.width - 1, ACS_URCORNER);
        mvaddch(b.top + b.height - 1, b.left, ACS_LLCORNER);
        mvaddch(b.top + b.height - 1, b.left + b.width - 1, ACS_LRCORNER);
        mvhline(b.top, b.left + 1, ACS_HLINE, b.width - 2);
        mvhline(b.top + b.height - 1, b.left + 1, ACS_HLINE, b.width - 2);
        mvvline(b.top + 1, b.left, ACS_VLINE, b.height - 2);
        mvvline(b.top + 1, b.left + b.width - 1, ACS_VLINE, b.height - 2);
        attroff(a);
        for (size_t i = 0; i < overlay_.lines.size() && static_cast<int>(i) < b.height - 2; ++i) {
            const int la = static_cast<int>(i) == overlay_.cursor ? (a | A_REVERSE | A_BOLD) : a;
            put(b.top + 1 + static_cast<int>(i), b.left + 2, overlay_.lines[i], la, b.width - 4);
        }
    }

    void draw_browse(int key_attr) {
        const int a = colours_ ? COLOR_PAIR(pair_popup) : A_NORMAL;
        for (int y = 1; y < LINES - 2; ++y) put(y, 0, "", a, COLS);
        put(1, 1, overlay_.title, a | A_BOLD);
        put(2, 3, overlay_.heading, a | A_UNDERLINE);
        if (overlay_.lines.empty()) put(3, 3, "", a);
        for (size_t i = 0; i < overlay_.lines.size(); ++i) {
            const int y = 3 + static_cast<int>(i);
            if (y >= LINES - 2) break;
            const bool marked = i < overlay_.marked.size() && overlay_.marked[i];
            const bool at = static_cast<int>(i) == overlay_.cursor;
            put(y, 1, marked ? "*" : " ", a | A_BOLD);
            put(y, 3, overlay_.lines[i], at ? (a | A_REVERSE) : a, COLS - 4);
        }
        draw_keys(overlay_.prompts, key_attr);
    }

    bool started_ = false;
    bool colours_ = false;
    screen_view base_;
    bool has_overlay_ = false;
    overlay_view overlay_;
};

}  // namespace

std::unique_ptr<terminal> make_curses_terminal() { return std::make_unique<curses_terminal>(); }
