// The screen as plain text, laid out as the curses terminal draws it: the
// manual's pictures of screens and the SCREEN line of a script come from
// here, so that what a page shows is what a clerk sees, without colours.
#include <algorithm>
#include <vector>

#include "platform/base/utf8.h"
#include "platform/screen/screen_layout.h"

namespace {

// A grid of characters, each cell one UTF-8 character.
class text_grid {
public:
    text_grid(int lines, int cols)
        : lines_(lines), cols_(cols), cells_(static_cast<size_t>(lines), std::vector<std::string>(static_cast<size_t>(cols), " ")) {}

    // As the curses terminal's put: width -1 writes the text as it is,
    // otherwise padded or cut to width; nothing beyond the edge.
    void put(int y, int x, std::string_view s, int width = -1) {
        // A negative x passes, since the text may still reach into the grid; the loop below drops
        // the cells left of column 0.
        if (y < 0 || y >= lines_ || x >= cols_) return;
        std::vector<std::string> chars;
        for (size_t i = 0; i < s.size();) {
            const size_t next = utf8_prefix(s.substr(i), 1);
            // When no whole character is found, one byte is taken as a cell, so the loop always
            // moves on.
            chars.emplace_back(s.substr(i, next ? next : 1));
            i += next ? next : 1;
        }
        // Pads and cuts alike: "abc" becomes "abc" and two blanks at width 5, "ab" at width 2. An
        // empty text with a width therefore blanks that many cells.
        if (width >= 0) chars.resize(static_cast<size_t>(width), " ");
        for (size_t i = 0; i < chars.size(); ++i) {
            const int at = x + static_cast<int>(i);
            if (at < 0) continue;
            if (at >= cols_) break;
            cells_[static_cast<size_t>(y)][static_cast<size_t>(at)] = chars[i];
        }
    }

    // Gives one entry per grid row, with empty rows kept as empty strings, so an index in the
    // result is the row on the screen.
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& row : cells_) {
            std::string line;
            for (const std::string& c : row) line += c;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
        }
        return out;
    }

private:
    int lines_, cols_;
    std::vector<std::vector<std::string>> cells_;
};

int chars_of(std::string_view s) { return static_cast<int>(utf8_chars(s)); }

// A single prompt line stands on the last row; with two, the first moves up one. Forms and browses
// keep off both rows in either case.
void put_keys(text_grid& g, const std::string (&keys)[2], int lines) {
    if (keys[1].empty()) {
        g.put(lines - 1, 0, keys[0]);
    } else {
        g.put(lines - 2, 0, keys[0]);
        g.put(lines - 1, 0, keys[1]);
    }
}

}  // namespace

// A right-aligned "12.50" of width 6 gains one blank in front; a number wider than its field is
// left whole here. The caller must pass both the text and *width on to put, which does the padding
// or cutting.
std::string screen_item_text(const view_item& it, int* width) {
    std::string t = it.text;
    if (it.right && chars_of(t) < it.width) t = std::string(static_cast<size_t>(it.width - chars_of(t)), ' ') + t;
    if (it.input || it.attr) {
        *width = it.width;
        return t;
    }
    *width = -1;
    while (chars_of(t) > it.width && !t.empty() && t.back() == ' ') t.pop_back();
    // Only blanks past the width have gone: "AB" with three blanks and width 3 keeps one of them,
    // while "ABCDE" stays whole.
    return t;
}

screen_box screen_form_cover(const view_form& form, int lines, int cols) {
    // The limits start inside out, so the first item counted sets them all; if none is, bottom
    // stays below top and the default box is returned.
    int top = lines, bottom = -1, left = cols, right = 0;
    for (const view_item& it : form.items) {
        if (it.row >= lines - 2) continue;
        top = std::min(top, it.row);
        bottom = std::max(bottom, it.row);
        left = std::min(left, it.col - 1);
        // A shown text can run past its width, so the longer of the two counts. With col 20, width
        // 10 and 12 characters, the span is columns 19 up to, not including, 31.
        right = std::max(right, it.col - 1 + std::max(it.width, chars_of(it.text)));
    }
    right = std::min(right, cols);
    screen_box b;
    if (bottom < top) return b;
    b.top = top;
    b.left = left;
    b.height = bottom - top + 1;
    // When every item starts beyond the right edge, left and right both end at cols and the width
    // is 0.
    b.width = std::max(0, right - left);
    return b;
}

// Adds a border and a blank on each side, and a border above and below. "Are you sure?" has 13
// characters, so on 24 by 80 the box is 17 wide and 3 high, at row 10, column 31. A password box
// is at least 44 wide and has one more row, where the typing goes.
screen_box screen_popup_box(const overlay_view& popup, int lines, int cols) {
    int w = 0;
    for (const std::string& l : popup.lines) w = std::max(w, chars_of(l));
    const bool entry = popup.what == "PASSWORD";
    if (entry) w = std::max(w, 40);
    screen_box b;
    b.width = std::min(w + 4, cols);
    b.height = std::min(static_cast<int>(popup.lines.size()) + 2 + (entry ? 1 : 0), lines);
    b.top = std::max(0, (lines - b.height) / 2);
    b.left = std::max(0, (cols - b.width) / 2);
    return b;
}

// Later writes replace earlier ones, so the drawing order decides what is seen: header, forms,
// then either a browse with its own prompts, or the view's key lines and a pop-up over them. over
// may be null.
std::vector<std::string> screen_text(const screen_view& view, const overlay_view* over, int lines, int cols) {
    text_grid g(lines, cols);
    if (!view.title.empty() || !view.right.empty()) {
        g.put(0, 1, view.title);
        // Leaves the last column free: five characters on 80 columns take 74 to 78.
        g.put(0, cols - 1 - chars_of(view.right), view.right);
    }
    bool first = true;
    for (const view_form& f : view.forms) {
        // A form opened over another covers the box its items span.
        if (!first) {
            const screen_box b = screen_form_cover(f, lines, cols);
            for (int y = b.top; y < b.top + b.height; ++y) g.put(y, b.left, "", b.width);
        }
        first = false;
        for (const view_item& it : f.items) {
            if (it.row >= lines - 2) continue;
            int width = -1;
            const std::string t = screen_item_text(it, &width);
            g.put(it.row, it.col - 1, t, width);
        }
    }
    if (over && over->kind == overlay_view::browse) {
        // Clears the forms but keeps the header in row 0; the key rows need no clearing, as no
        // form item is drawn there.
        for (int y = 1; y < lines - 2; ++y) g.put(y, 0, "", cols);
        g.put(1, 1, over->title);
        g.put(2, 3, over->heading);
        for (size_t i = 0; i < over->lines.size(); ++i) {
            const int y = 3 + static_cast<int>(i);
            // With 24 lines, rows 3 to 21 are used, so 19 entries show and the rest are dropped.
            if (y >= lines - 2) break;
            // marked may be shorter than lines; entries without a mark of their own count as
            // unmarked.
            const bool marked = i < over->marked.size() && over->marked[i];
            const bool at = static_cast<int>(i) == over->cursor;
            // The cursor's row is drawn reversed on the terminal; here it
            // is marked with ">" beside the mark column.
            g.put(y, 1, marked ? "*" : " ");
            if (at) g.put(y, 2, ">");
            g.put(y, 3, over->lines[i], cols - 4);
        }
        put_keys(g, over->prompts, lines);
        return g.text();
    }
    put_keys(g, view.keys, lines);
    if (over) {
        const screen_box b = screen_popup_box(*over, lines, cols);
        const int width = b.width, height = b.height, top = b.top, left = b.left;
        for (int y = 0; y < height; ++y) {
            const bool edge = y == 0 || y == height - 1;
            // The lower limit of 0 matters on a very narrow screen, where a negative count would
            // turn into a huge size_t.
            g.put(top + y, left, edge ? "+" + std::string(static_cast<size_t>(std::max(0, width - 2)), '-') + "+"
                                      : "|" + std::string(static_cast<size_t>(std::max(0, width - 2)), ' ') + "|");
        }
        // Stops before the bottom border when the box was cut to the height of the screen.
        for (size_t i = 0; i < over->lines.size() && static_cast<int>(i) < height - 2; ++i) {
            const int y = top + 1 + static_cast<int>(i);
            // Uses the blank between border and text, so the line does not shift; a cursor of -1
            // matches no line.
            if (static_cast<int>(i) == over->cursor) g.put(y, left + 1, ">");
            g.put(y, left + 2, over->lines[i], width - 4);
        }
    }
    return g.text();
}
