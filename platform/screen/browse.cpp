/*
 * Runs a scrolling browse over a record source reached through a read callback, and beside it a
 * choice list and a field menu. The setup calls fill one shared pending setup; browse_records
 * moves it into an engine and leaves a blank one, so every browse needs its setup made anew. The
 * engine holds one page of copied rows, reads forward with fill, finds earlier starting rows with
 * back, and loops over drawing, reading a key and acting on it. A key routine answers through
 * shared variables, which run_key saves and restores around the call.
 */
#include "platform/screen/browse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/utf8.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen_state.h"

namespace {

// Columns are numbered from 1, so the arrays hold one slot more and slot 0 stays unused.
constexpr int max_columns = 21;
constexpr int read_equal = 1, read_next = 2, read_prev = 3, read_first = 4, read_last = 5;

// A cell's value has three possible sources, and cell() takes them in this order: routine, then
// offset, then field. With none of them the cell is blank.
struct br_column {
    bool used = false;
    std::string title;
    int type = BR_TEXT;
    int width = 0;
    int decimals = 0;
    const void* field = nullptr;  // address (in the record buffer, or anywhere)
    int offset = -1;              // or an offset in the record buffer
    int size = 0;
    br_column_fn routine = nullptr;
};

struct br_setup {
    std::array<br_column, max_columns + 1> columns{};
    std::string title;
    br_filter_fn filter = nullptr;
    int select = 0;
    int nodupl = 0;
    bool ranged = false;
    std::string from, to;
    std::array<br_key_fn, KEY_LAST_NUMBER + 1> keys{};
    std::string msg[2];
    bool view_only = false;
    int fixed = -1;  // sideways: the columns that stay; -1 none
};

br_setup& pending() {
    static br_setup s;
    return s;
}

// What a key routine asked for.
int ensue = -1;
// A flag of its own, because an empty repos_key is a valid request: it asks for the first row.
bool repos_asked = false;
std::string repos_key;
// Titles (column number) and prompt lines (-1 and -2) that a key routine
// gave the browse that runs it.
std::vector<std::pair<int, std::string>> retitles;

// The browse line's left margin and the blanks the terminal keeps after it.
constexpr int line_margin = 4;

// Outlives the engine so that brselkey can answer after the browse has ended. Each run clears it
// at its start, a browse run from a key routine included.
std::vector<std::string>& selected_keys() {
    static std::vector<std::string> k;
    return k;
}

std::string cell(const br_column& c, const char* row) {
    std::string t;
    const char* at = static_cast<const char*>(c.field);
    if (c.offset >= 0) at = row + c.offset;
    if (c.routine) {
        // The buffer starts zeroed and its last byte is set back to zero afterwards, so a routine
        // that fills it completely still leaves a terminated string.
        std::vector<char> out(256 + static_cast<size_t>(c.width), '\0');
        c.routine(out.data(), out.size(), row);
        out.back() = '\0';
        t = out.data();
    } else if (at && c.type == BR_NUMBER) {
        double v = 0;
        // The size picks the representation: 4 and 2 bytes are integers, anything else is read as
        // a double. The bytes are copied because an offset in a record need not be aligned. A
        // double 12.5 with width 8 and 2 decimals gives "   12.50"; integers ignore the decimals.
        if (c.size == 4) {
            int32_t i;
            std::memcpy(&i, at, 4);
            v = i;
        } else if (c.size == 2) {
            int16_t i;
            std::memcpy(&i, at, 2);
            v = i;
        } else {
            std::memcpy(&v, at, sizeof v);
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", c.width, c.size == 4 || c.size == 2 ? 0 : c.decimals, v);
        t = buf;
    } else if (at) {
        // A text field may fill its whole width without a terminating zero, so the scan stops at
        // the width.
        t.assign(at, strnlen(at, static_cast<size_t>(c.width)));
    }
    // Control characters would upset the screen line. The unsigned comparison leaves bytes from
    // 128 up alone, which keeps UTF-8 characters whole.
    for (char& ch : t)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
    // The column holds width bytes of the row: a character whose bytes run
    // past them is left out whole, and the column is padded by characters.
    t.resize(utf8_fit(t, static_cast<size_t>(c.width)));
    return utf8_pad(t, static_cast<size_t>(c.width));
}

struct br_row {
    std::string key, row, line;
    std::vector<std::string> cells;  // of the used columns, in order
};

// One run of a browse: its own copy of the setup, so that a key routine
// may run a browse of its own.
class engine {
public:
    // The key and row buffers stay the caller's and must outlive the engine. work_ is one byte
    // longer than the key, so the key handed to the reader is followed by a zero byte.
    engine(br_setup setup, br_read_fn read, void* data, char* key, int key_length, void* row, int row_length)
        : s_(std::move(setup)), read_(read), data_(data), keybuf_(key), keylen_(key_length),
          rowbuf_(static_cast<char*>(row)), rowlen_(row_length) {
        work_.assign(static_cast<size_t>(keylen_) + 1, '\0');
    }

    int run(int columns) {
        columns_ = std::min(columns, max_columns);
        // A terminal of 24 lines gives pages of 18 rows; a very small one still gets 3.
        rows_ = std::max(3, term().lines() - 6);
        const std::string saved_key(keybuf_, static_cast<size_t>(keylen_));
        const std::string saved_row(rowbuf_, static_cast<size_t>(rowlen_));
        selected_keys().clear();
        marks_.clear();
        // Only a key of nothing but zero bytes means "start at the first row". A key of spaces is
        // a real starting key and is looked up.
        const bool blank = std::all_of(saved_key.begin(), saved_key.end(), [](char c) { return c == '\0'; });
        page_ = blank ? fill(read_first, "") : fill(read_equal, saved_key);
        // The starting key may lie behind the last row; the last page is then shown instead of an
        // empty one. The cursor is set after this, so it starts on the top row in either case.
        if (page_.empty() && !blank) last_page();
        cursor_ = 0;
        show_screen();
        int ending = 0;
        for (;;) {
            draw();
            const int k = term().read_key("BROWSE");
            if (k == KEY_F1) {
                ending = KEY_F1;
                break;
            }
            if (k == KEY_F9 || k == KEY_ENTER_KEY) {
                if (page_.empty() || s_.view_only) {
                    term().bell();
                    continue;
                }
                // Accepting without having marked anything counts as choosing the cursor row, so
                // an accepted selection holds at least one key.
                if (s_.select > 0 && marks_.empty()) marks_.push_back(page_[static_cast<size_t>(cursor_)].key);
                ending = KEY_F9;
                break;
            }
            // Tested before move, so a routine set for a key replaces what move would do with that
            // key.
            if (k >= 0 && k <= KEY_LAST_NUMBER && s_.keys[static_cast<size_t>(k)]) {
                if (run_key(k)) {
                    ending = k;
                    break;
                }
                continue;
            }
            move(k);
        }
        // Reads and key routines work in the caller's own buffers. Leaving with F1 therefore puts
        // back the key and row found at the start, while any other ending hands over the cursor
        // row, replacing whatever a key routine left there.
        if (ending == KEY_F1) {
            std::memcpy(keybuf_, saved_key.data(), saved_key.size());
            std::memcpy(rowbuf_, saved_row.data(), saved_row.size());
        } else if (!page_.empty()) {
            take(page_[static_cast<size_t>(cursor_)]);
        }
        if (ending == KEY_F9 && s_.select > 0) selected_keys() = marks_;
        term().overlay(nullptr);
        fnkey = ending;
        gotkey = ending;
        return ending;
    }

private:
    // One read of the source; the key read lands in key.
    int raw(int mode, std::string& key) {
        // The reader works on a zero-padded copy of the key. On success key becomes exactly
        // keylen_ bytes long; on a negative result it keeps its value, which lets fill go on from
        // the same key after a failed exact read.
        std::fill(work_.begin(), work_.end(), '\0');
        std::memcpy(work_.data(), key.data(), std::min(key.size(), static_cast<size_t>(keylen_)));
        const int rc = read_(mode, work_.data(), keylen_, rowbuf_, rowlen_, data_);
        if (rc >= 0) key.assign(work_.data(), static_cast<size_t>(keylen_));
        return rc;
    }

    // Compares only as far as the bound reaches, so a bound acts as a prefix: key "B0007" against
    // bound "B" gives 0 and is inside a range ending at "B". A key shorter than its bound but
    // equal so far counts as lower.
    static int prefix_cmp(const std::string& key, const std::string& bound) {
        const size_t n = std::min(key.size(), bound.size());
        const int c = std::memcmp(key.data(), bound.data(), n);
        if (c != 0 || key.size() >= bound.size()) return c;
        return -1;
    }
    bool above(const std::string& key) const { return s_.ranged && prefix_cmp(key, s_.to) > 0; }
    bool below(const std::string& key) const { return s_.ranged && prefix_cmp(key, s_.from) < 0; }
    // The filter looks at rowbuf_, not at the key, so this must be asked before another read
    // replaces the row.
    bool shown(const std::string&) const { return !s_.filter || s_.filter(rowbuf_) != 0; }
    // With nodupl set, rows whose keys share that many leading bytes form one group, of which a
    // page shows one row.
    std::string group(const std::string& key) const {
        return s_.nodupl > 0 ? key.substr(0, std::min(key.size(), static_cast<size_t>(s_.nodupl))) : key;
    }

    br_row make_row(const std::string& key) const {
        br_row r;
        r.key = key;
        // The row is copied because the next read overwrites rowbuf_; take() later hands out this
        // copy without reading again.
        r.row.assign(rowbuf_, static_cast<size_t>(rowlen_));
        for (int c = 1; c <= columns_; ++c) {
            const br_column& col = s_.columns[static_cast<size_t>(c)];
            if (!col.used) continue;
            r.cells.push_back(cell(col, rowbuf_));
            if (!r.line.empty()) r.line += ' ';
            r.line += r.cells.back();
        }
        return r;
    }

    // Rows forward: from the first row (start "" with read_first), from
    // the first row not below start (read_equal), or after start
    // (read_next), at most n of them.
    std::vector<br_row> fill(int how, const std::string& start, int n = 0) {
        if (n <= 0) n = rows_;
        std::vector<br_row> out;
        std::string key = start;
        // In a range the first row is the first one not below from, so the read becomes a
        // positioned one.
        if (how == read_first && s_.ranged) {
            how = read_equal;
            key = s_.from;
        }
        if (how == read_equal && s_.ranged && prefix_cmp(key, s_.from) < 0) key = s_.from;
        int rc;
        if (how == read_first) {
            rc = raw(read_first, key);
        } else {
            // An exact read comes first to set the position, and a failed one is followed by a
            // step to the next key. With keys 10, 20 and 30, read_equal from 20 or from 15 both
            // give 20. read_next from 20 steps once more and gives 30, but from 15 it gives 20, as
            // that row is already after the start.
            rc = raw(read_equal, key);
            if (rc < 0)
                rc = raw(read_next, key);
            else if (how == read_next)
                rc = raw(read_next, key);
        }
        // When a page continues after start, the group of start has been shown already. Seeding it
        // here keeps the remaining rows of that group from opening the new page.
        std::string last_group = how == read_next && s_.nodupl > 0 ? group(start) : std::string();
        bool have_group = !last_group.empty();
        while (rc >= 0 && static_cast<int>(out.size()) < n) {
            // Keys come in ascending order, so the first one above the range ends the page. A row
            // that is below the range, filtered out or in a group already shown is merely skipped.
            if (above(key)) break;
            if (!below(key) && (!have_group || group(key) != last_group) && shown(key)) {
                out.push_back(make_row(key));
                last_group = group(key);
                have_group = s_.nodupl > 0;
            }
            rc = raw(read_next, key);
        }
        // Negative when the source ran out; zero or more when the page filled up or the range
        // ended first.
        errcode = rc;
        return out;
    }

    // Walks back from start (exclusive) or from the end (start "") over n
    // shown rows; the key of the earliest of them, "" when there is none.
    std::string back(const std::string& start, int n) {
        std::string key;
        int rc;
        if (start.empty()) {
            if (s_.ranged) {
                key = s_.to;
                // Filling up with 0xff gives a key that sorts behind the keys starting with the
                // upper bound: "B" with a key length of 4 becomes B followed by three 0xff bytes.
                // Stepping back from there reaches the last row of the range.
                key.resize(static_cast<size_t>(keylen_), static_cast<char>(0xff));
                rc = raw(read_equal, key);
                if (rc < 0) {
                    key = s_.to;
                    key.resize(static_cast<size_t>(keylen_), static_cast<char>(0xff));
                    rc = raw(read_prev, key);
                }
            } else {
                rc = raw(read_last, key);
            }
        } else {
            key = start;
            // Positions the source on start when that row still exists; the step back then leaves
            // start itself out.
            rc = raw(read_equal, key);
            if (rc < 0) key = start;
            rc = raw(read_prev, key);
        }
        int groups = 0;
        std::string anchor, current;
        long serial = 0;
        while (rc >= 0) {
            if (below(key)) break;
            if (!above(key) && shown(key)) {
                // Without nodupl each row has to count by itself, even if two rows have the same
                // key. The serial number makes them differ: two rows "A" become "A0" and "A1".
                const std::string g = s_.nodupl > 0 ? group(key) : key + std::to_string(serial++);
                if (groups == 0 || g != current) {
                    // The walk stops only when one group too many begins, so the anchor ends on
                    // the earliest shown row of the n-th group. With n 1, groups A and B, and keys
                    // A1, A2, B1, going back from B1 passes A2 and stops at A1, the row a forward
                    // read would show for group A.
                    if (groups == n) break;
                    ++groups;
                    current = g;
                }
                anchor = key;
            }
            rc = raw(read_prev, key);
        }
        return anchor;
    }

    void last_page() {
        const std::string anchor = back("", rows_);
        page_ = anchor.empty() ? std::vector<br_row>() : fill(read_equal, anchor);
        // The cursor goes to the last row; callers that want the top row set it afterwards.
        cursor_ = page_.empty() ? 0 : static_cast<int>(page_.size()) - 1;
    }

    void move(int k) {
        // A case that returns has dealt with the key; one that breaks falls out to the bell at the
        // end.
        const bool empty = page_.empty();
        switch (k) {
            case KEY_DOWN_KEY:
                if (empty) break;
                if (cursor_ + 1 < static_cast<int>(page_.size())) {
                    ++cursor_;
                } else {
                    // At the bottom the page scrolls by one row: the top row goes, the new one is
                    // added, and the cursor stays on the last line.
                    std::vector<br_row> more = fill(read_next, page_.back().key, 1);
                    if (more.empty()) {
                        term().bell();
                    } else {
                        page_.erase(page_.begin());
                        page_.push_back(more.front());
                    }
                }
                return;
            case KEY_UP_KEY:
                if (empty) break;
                if (cursor_ > 0) {
                    --cursor_;
                } else {
                    // At the top the page is read again from one shown row further up, and the
                    // cursor, still 0, lands on that row.
                    const std::string anchor = back(page_.front().key, 1);
                    if (anchor.empty()) {
                        term().bell();
                    } else {
                        page_ = fill(read_equal, anchor);
                    }
                }
                return;
            case KEY_PGDN_KEY:
            case 6: {
                if (empty) break;
                // The new page starts behind the last row shown, so no row is repeated. At the end
                // of the data the old page stays.
                std::vector<br_row> more = fill(read_next, page_.back().key);
                if (more.empty()) {
                    fpopmsg("end_of_file");
                } else {
                    page_ = std::move(more);
                    cursor_ = 0;
                }
                return;
            }
            case KEY_PGUP_KEY:
            case 7: {
                if (empty) break;
                const std::string anchor = back(page_.front().key, rows_);
                if (anchor.empty()) {
                    fpopmsg("file_start");
                } else {
                    page_ = fill(read_equal, anchor);
                    cursor_ = 0;
                }
                return;
            }
            case KEY_HOME_KEY:
            case 3:
                page_ = fill(read_first, "");
                cursor_ = 0;
                return;
            case KEY_END_KEY:
                last_page();
                return;
            case KEY_RIGHT_KEY:
                // Moves only when sideways browsing is on, the columns do not fit yet and another
                // column remains to be uncovered. With 4 columns and 1 fixed, shift_ stops at 2,
                // which leaves the fixed column and the last one in sight.
                if (s_.fixed < 0 || shown_width(shift_) <= browse_line_width() ||
                    s_.fixed + shift_ + 1 >= static_cast<int>(used_columns().size()))
                    break;
                ++shift_;
                return;
            case KEY_LEFT_KEY:
                if (shift_ == 0) break;
                --shift_;
                return;
            case KEY_SPACE_KEY:
                if (s_.select <= 0 || empty) break;
                toggle(page_[static_cast<size_t>(cursor_)].key);
                return;
            default:
                break;
        }
        term().bell();
    }

    // Marks are kept by key and not by line, so they survive paging, and rows with equal keys are
    // marked together. Their order is the order of marking, which is also the order brselkey
    // numbers them in.
    void toggle(const std::string& key) {
        auto it = std::find(marks_.begin(), marks_.end(), key);
        if (it != marks_.end()) {
            marks_.erase(it);
        } else if (static_cast<int>(marks_.size()) < s_.select) {
            marks_.push_back(key);
        } else {
            fpopmsg("browse_select_limit", s_.select);
        }
    }

    void take(const br_row& r) {
        std::memcpy(keybuf_, r.key.data(), std::min(r.key.size(), static_cast<size_t>(keylen_)));
        std::memcpy(rowbuf_, r.row.data(), std::min(r.row.size(), static_cast<size_t>(rowlen_)));
    }

    // Runs the routine of key k; true when the browse is to end.
    bool run_key(int k) {
        // The routine takes no arguments; it finds the cursor row in the caller's key and row
        // buffers. On an empty page the buffers are left as the last read left them.
        if (!page_.empty()) take(page_[static_cast<size_t>(cursor_)]);
        // The routine may run a browse whose own key routines use the same shared variables. The
        // outer values are set aside here and put back once the answers have been copied.
        const int saved_ensue = ensue;
        const bool saved_repos = repos_asked;
        std::vector<std::pair<int, std::string>> saved_retitles = std::move(retitles);
        ensue = -1;
        repos_asked = false;
        retitles.clear();
        // The routine's own forms and pop-ups are shown without the page
        // over them; the page comes back when the browse goes on.
        term().overlay(nullptr);
        s_.keys[static_cast<size_t>(k)]();
        const int how = ensue;
        const bool repos = repos_asked;
        const std::string where = repos_key;
        ensue = saved_ensue;
        repos_asked = saved_repos;
        // Negative numbers are prompt lines, so -1 goes to msg[0] and -2 to msg[1]; positive ones
        // are columns, and a title for an unused column is dropped.
        for (auto& [n, text] : retitles) {
            if (n < 0)
                s_.msg[-n - 1] = std::move(text);
            else if (s_.columns[static_cast<size_t>(n)].used)
                s_.columns[static_cast<size_t>(n)].title = std::move(text);
        }
        retitles = std::move(saved_retitles);
        if (how == 1) return true;
        show_screen();
        if (repos) {
            page_ = fill(read_equal, where);
            if (page_.empty()) last_page();
            cursor_ = 0;
        } else if (how == -1) {
            const int keep = cursor_;
            page_ = page_.empty() ? fill(read_first, "") : fill(read_equal, page_.front().key);
            cursor_ = std::min(keep, std::max(0, static_cast<int>(page_.size()) - 1));
        }
        return false;
    }

    // The used columns in their order.
    std::vector<const br_column*> used_columns() const {
        std::vector<const br_column*> out;
        for (int c = 1; c <= columns_; ++c)
            if (s_.columns[static_cast<size_t>(c)].used) out.push_back(&s_.columns[static_cast<size_t>(c)]);
        return out;
    }
    // Whether the i-th used column is on the line when shift columns after
    // the fixed ones are moved out of sight to the left.
    bool on_line(int i, int shift) const { return i < s_.fixed || i >= std::max(s_.fixed, 0) + shift; }
    int shown_width(int shift) const {
        const std::vector<const br_column*> cols = used_columns();
        // Starts at -1 because each column adds its width and one separator, one separator too
        // many: widths 10 and 5 give 16. The final max turns "no columns" into 0.
        int width = -1;
        for (size_t i = 0; i < cols.size(); ++i)
            if (on_line(static_cast<int>(i), shift)) width += cols[i]->width + 1;
        return std::max(width, 0);
    }
    // A row's line with the columns in sight; unshifted it is the whole
    // row, which the terminal cuts at its edge as it always has.
    std::string shown_line(const br_row& r) const {
        if (shift_ == 0) return r.line;
        std::string line;
        // Cells and used_columns both leave out unused columns, so the same index means the same
        // column in both.
        for (size_t i = 0; i < r.cells.size(); ++i) {
            if (!on_line(static_cast<int>(i), shift_)) continue;
            if (!line.empty()) line += ' ';
            line += r.cells[i];
        }
        return line;
    }

    void draw() {
        overlay_view v;
        v.kind = overlay_view::browse;
        v.title = s_.title;
        const std::vector<const br_column*> cols = used_columns();
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!on_line(static_cast<int>(i), shift_)) continue;
            if (!v.heading.empty()) v.heading += ' ';
            // Titles are padded to the column width and joined by one blank, just as the cells
            // are, which keeps the heading above its columns.
            v.heading += utf8_pad(cols[i]->title, static_cast<size_t>(cols[i]->width));
        }
        for (const br_row& r : page_) {
            v.lines.push_back(shown_line(r));
            v.marked.push_back(std::find(marks_.begin(), marks_.end(), r.key) != marks_.end());
        }
        // An empty page has no cursor row, shown as -1.
        v.cursor = page_.empty() ? -1 : cursor_;
        const std::string usual =
            fmsg(s_.view_only ? "browse_keys_view" : s_.select > 0 ? "browse_keys_select" : "browse_keys");
        // The usual key help gives way only as far as needed. A first line of the program's own
        // moves it to the second line, a second line alone leaves it on the first, and with both
        // set it is not shown.
        v.prompts[0] = s_.msg[0].empty() ? usual : s_.msg[0];
        v.prompts[1] = !s_.msg[1].empty() ? s_.msg[1] : (s_.msg[0].empty() ? "" : usual);
        term().overlay(&v);
    }

    br_setup s_;
    br_read_fn read_;
    void* data_;
    char* keybuf_;
    int keylen_;
    char* rowbuf_;
    int rowlen_;
    std::vector<char> work_;
    int columns_ = 0;
    int rows_ = 10;
    std::vector<br_row> page_;
    int cursor_ = 0;
    int shift_ = 0;  // columns after the fixed ones moved out of sight
    std::vector<std::string> marks_;
};

// Null for numbers outside 1 to max_columns; the setup calls turn that into -1.
br_column* column(int n) {
    if (n < 1 || n > max_columns) return nullptr;
    return &pending().columns[static_cast<size_t>(n)];
}

}  // namespace

// Starts the column afresh, so a routine or offset given earlier is lost and brfmtfld has to come
// after it. Only the address of field is kept: it is read again for each row and must stay valid
// while the browse runs. A refused call leaves the column as it was.
int BrFormat(int column_no, std::string_view title, int type, int width, int decimals, const void* field, int size) {
    br_column* c = column(column_no);
    if (!c || (type != BR_TEXT && type != BR_NUMBER) || width < 1 || width > 200) return -1;
    *c = br_column{};
    c->used = true;
    c->title = std::string(title);
    c->type = type;
    c->width = width;
    c->decimals = decimals < 0 ? 0 : decimals;
    c->field = field;
    c->size = size;
    return 0;
}

int brformat(int column_no, std::string_view title, int type, int width, int offset, int decimals, int size) {
    if (offset < 0 || BrFormat(column_no, title, type, width, decimals, nullptr, size) != 0) return -1;
    // Set last, because BrFormat has just reset the offset to -1.
    column(column_no)->offset = offset;
    return 0;
}

int brfmtfld(int column_no, br_column_fn routine) {
    br_column* c = column(column_no);
    if (!c || !c->used) return -1;
    c->routine = routine;
    return 0;
}

void BrSelrec(br_filter_fn routine, int) { pending().filter = routine; }

void BrSelect(int, int count, int, int) { pending().select = count > 0 ? count : 0; }

// The pointer refers to the kept list and is good only until another browse starts. A number out
// of range gives "".
const char* brselkey(int n) {
    const auto& k = selected_keys();
    if (n < 0 || static_cast<size_t>(n) >= k.size()) return "";
    return k[static_cast<size_t>(n)].c_str();
}

void BrNodupl(int length) { pending().nodupl = length > 0 ? length : 0; }

// Both bounds are needed; with either one null the browse is not limited. The texts are copied, so
// the caller's buffers may change afterwards.
void brrange(const char* from, const char* to) {
    br_setup& s = pending();
    s.ranged = from && to;
    s.from = from ? from : "";
    s.to = to ? to : "";
}

void BrTitle(std::string_view title) { pending().title = std::string(title); }

// F1 and F9 are refused because run acts on them before it looks for a routine. A null routine
// takes an earlier one away.
void brfunc(int key, br_key_fn routine) {
    if (key < 1 || key > KEY_LAST_NUMBER || key == KEY_F1 || key == KEY_F9) return;
    pending().keys[static_cast<size_t>(key)] = routine;
}

void brmsg(int line, std::string_view text) {
    if (line == 1 || line == 2) pending().msg[line - 1] = std::string(text);
}

// Makes run_key report the end of the browse, which then returns the number of the key pressed.
int brhold() {
    ensue = 1;
    return 1;
}

void BrEnsue(int how) { ensue = how; }

void WBrRepos(const char* key) {
    repos_asked = true;
    repos_key = key ? key : "";
}

// Only queued here: the running engine has its own copy of the setup, and run_key applies the
// changes when the routine returns.
void BrRetitle(int column_no, std::string_view title) {
    if (column_no >= 1 && column_no <= max_columns) retitles.emplace_back(column_no, std::string(title));
}

void BrReprompt(int line, std::string_view text) {
    if (line == 1 || line == 2) retitles.emplace_back(-line, std::string(text));
}

void BrViewOnly() { pending().view_only = true; }

// Zero turns sideways moving on with no column held in place, unlike the default -1, which leaves
// it off. Negative counts are taken as zero.
void BrHbrowse(int fixed) { pending().fixed = std::max(fixed, 0); }

int browse_line_width() { return std::max(1, term().cols() - line_margin); }

int browse_records(int columns, br_read_fn read, void* data, char* key, int key_length, void* row, int row_length) {
    // Taken and reset before the arguments are checked, so even a refused call uses the setup up.
    // The reset also gives a key routine a blank setup for a browse of its own.
    br_setup s = std::move(pending());
    pending() = br_setup{};
    if (!read || !key || !row || key_length < 1 || row_length < 1) {
        fnkey = gotkey = KEY_F1;
        return KEY_F1;
    }
    engine e(std::move(s), read, data, key, key_length, row, row_length);
    return e.run(columns);
}

int pcselbrw(std::initializer_list<std::string_view> entries) {
    return pcselbrw_list(std::vector<std::string_view>(entries));
}

// Each entry goes through fmsg and is shown as the text that returns. The result is the entry's
// place plus 2, so the first entry gives 2 and the third 4, while 0 means F1 or an empty list.
// Enter is reported in gotkey as F9.
int pcselbrw_list(const std::vector<std::string_view>& entries) {
    overlay_view v;
    v.kind = overlay_view::list;
    v.what = "CHOOSE";
    for (std::string_view e : entries) v.lines.push_back(fmsg(e));
    if (v.lines.empty()) return 0;
    v.cursor = 0;
    show_screen();
    int k = 0;
    for (;;) {
        term().overlay(&v);
        k = term().read_key("CHOOSE");
        if (k == KEY_F1 || k == KEY_F9 || k == KEY_ENTER_KEY) break;
        if (k == KEY_DOWN_KEY && v.cursor + 1 < static_cast<int>(v.lines.size()))
            ++v.cursor;
        else if (k == KEY_UP_KEY && v.cursor > 0)
            --v.cursor;
        else
            term().bell();
    }
    term().overlay(nullptr);
    gotkey = k == KEY_ENTER_KEY ? KEY_F9 : k;
    return k == KEY_F1 ? 0 : v.cursor + 2;
}

int menu(int count, int start, int) {
    open_form* f = scr().current;
    if (!f) {
        fnkey = KEY_F1;
        return fnkey;
    }
    // Only fields the form has bound can be visited, whatever count says; a start outside 1 to n
    // begins at 1.
    const int n = std::min(count, static_cast<int>(f->bindings.size()));
    if (n < 1) {
        fnkey = KEY_F1;
        return fnkey;
    }
    int cur = start >= 1 && start <= n ? start : 1;
    int k = 0;
    for (;;) {
        const field_binding& b = f->bindings[static_cast<size_t>(cur - 1)];
        // An unused binding has no element to highlight, but the cursor still stops on it.
        field_element* e = b.used ? f->element(b.field, b.row) : nullptr;
        const int old = e ? e->attr : 0;
        if (e) e->attr = old | ATTR_REVERSE;
        show_screen();
        term().note("MENU at " + std::to_string(cur) + (e ? ": " + transcript_plain(e->text) : ""));
        k = term().read_key("MENU");
        // The attribute is put back right after the key is read, before any branch can leave or
        // move on, so no field stays reversed.
        if (e) e->attr = old;
        if (k == KEY_DOWN_KEY || k == KEY_TAB_KEY) {
            cur = cur < n ? cur + 1 : 1;
            continue;
        }
        if (k == KEY_UP_KEY || k == KEY_BACKTAB) {
            cur = cur > 1 ? cur - 1 : n;
            continue;
        }
        if (k == KEY_ENTER_KEY) {
            // Enter stands for F9 where F9 is allowed; otherwise the menu still ends, with 0 as
            // its key.
            k = key_allowed(KEY_F9) ? KEY_F9 : 0;
            break;
        }
        if (is_function_key(k) && key_allowed(k)) break;
        term().bell();
    }
    // The place chosen goes out in fieldnum and the key in fnkey. The early returns above set only
    // fnkey.
    fieldnum = cur;
    fnkey = k;
    return k;
}
