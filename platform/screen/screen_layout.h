// Where the parts of a screen stand, for both ways of drawing it (the
// curses terminal, and the text of a SCREEN line): one layout, so that the
// manual's pictures are what the clerk sees.
#pragma once
#include "platform/screen/terminal.h"

struct screen_box {
    int top = 0, left = 0, height = 0, width = 0;
};

// The box a form opened over another covers: the rows and columns its
// items span (above the key lines), within cols. height 0 when it has no
// item to cover with.
screen_box screen_form_cover(const view_form& form, int lines, int cols);
// The box of a pop-up, centred on a screen of lines by cols.
screen_box screen_popup_box(const overlay_view& popup, int lines, int cols);
