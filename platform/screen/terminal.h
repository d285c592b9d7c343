// The two drivers of the screen runtime (internal to platform/screen).
//
// The runtime builds what the screen shows (screen_view, and a pop-up or a
// browse on top of it) and asks a terminal for keys and field input. The
// curses terminal draws on the real terminal; the script terminal takes
// keys and input from a script file and writes everything shown to a
// plain-text transcript. Both see exactly the same calls.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One piece of text on the form area.
struct view_item {
    int row = 1, col = 1;  // from 1; row 1 is the first line below the header
    int width = 0;         // characters the item occupies (fields are padded)
    std::string text;
    int attr = 0;          // ATTR_* bits of forms.h
    bool input = false;    // a field the clerk can type into
    bool right = false;    // numbers stand right-aligned in their width
};

// A form as the transcript lists it: field (with element) and value.
struct view_value {
    std::string name;  // "order_number", "address[2]"
    std::string value;
};

struct view_form {
    std::string name;
    std::string app;
    std::string title;
    std::vector<view_item> items;
    std::vector<view_value> values;
};

struct screen_view {
    std::string title, left, right;  // the header line, empty when none
    std::vector<view_form> forms;    // in drawing order
    std::string keys[2];             // the key prompt lines
};

// A pop-up or a browse on top of the screen.
struct overlay_view {
    enum kind_t { popup, list, browse } kind = popup;
    // Pop-ups: what the transcript reports ("POPUP", "POPLIST", "CONFIRM",
    // "PASSWORD", "CHOOSE"), the message key with its arguments when the
    // text came from the catalogue, and the lines shown.
    std::string what;
    std::string key;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int cursor = -1;  // highlighted line (lists, browses), -1 none
    // Browses: title, column heading, one line per row, marks, prompts.
    std::string title;
    std::string heading;
    std::vector<bool> marked;
    std::string prompts[2];
    std::string page_id;  // changes when the rows of the page change
};

// A field to edit: where it stands and what kind of text it takes.
struct edit_request {
    std::string form, field;
    int element = 0;
    int row = 1, col = 1, width = 1;
    // Characters the field takes, when more than its width: a date field
    // takes a date typed with its year in full (DD/MM/YYYY).
    int room = 0;
    char type = 'S';
    bool secret = false;  // password: nothing echoed, nothing written
};

class terminal {
public:
    virtual ~terminal() = default;
    // Takes over the terminal; false with the reason when it cannot.
    virtual bool begin(std::string& error) = 0;
    // Gives the terminal back as it was (also after a fatal end).
    virtual void end() = 0;
    // Sets and draws the screen below any pop-up or browse.
    virtual void show(const screen_view& view) = 0;
    // Puts a pop-up or browse on top; nullptr takes it away.
    virtual void overlay(const overlay_view* view) = 0;
    // Edits text in a field; returns the key that ended the edit.
    virtual int edit(const edit_request& field, std::string& text) = 0;
    // Reads one key; waiting_for names what waits (for a script that runs
    // out).
    virtual int read_key(std::string_view waiting_for) = 0;
    virtual void bell() = 0;
    // A line for the transcript only (the real terminal ignores it); the
    // caller quotes any value in it (transcript_quote).
    virtual void note(std::string_view line) = 0;
    virtual int lines() const = 0;
    virtual int cols() const = 0;
};

// Text as the transcript quotes it: in double quotes, with \" for a quote,
// \\ for a backslash and \n, \r, \t or \xNN for a control character, so
// that no value can end its line or make what looks like another line.
std::string transcript_quote(std::string_view text);
// Text as a transcript line shows it unquoted: control characters and the
// backslash written as in transcript_quote.
std::string transcript_plain(std::string_view text);

// The size the screen's forms need: their last line with the header above
// and the two key lines below, and their widest line. Below it a terminal
// says which size it needs and takes no key but those of
// screen_key_taken_when_small: F1, with which the clerk can still leave.
void view_needed_size(const screen_view& view, int& lines, int& cols);
bool screen_key_taken_when_small(int key);

// The text an item of a form is drawn with, and in *width how much of the
// screen it is held to (-1: its whole text): a number stands right-aligned
// in its width; a field the clerk types into, or one marked by an
// attribute, is held to its width; a field only shown is drawn whole, but
// without the blanks that pad it past its width, so that a padded value
// never blanks the label or field that stands beside it.
std::string screen_item_text(const view_item& it, int* width);

// The screen as text of lines by cols, laid out as the curses terminal
// draws it (header, forms, key lines, the pop-up boxed with + - |, a
// browse over the form area with > at the cursor's row); no colours, and
// no blanks at the ends of the lines.
std::vector<std::string> screen_text(const screen_view& view, const overlay_view* over, int lines, int cols);

std::unique_ptr<terminal> make_curses_terminal();
// script: path of the script; transcript: a file, or "" for stdout.
std::unique_ptr<terminal> make_script_terminal(const std::string& script, const std::string& transcript);
