// Pop-ups of the screen runtime: messages, lists of lines answered with a
// key, confirmations and password entry.
//
// A pop-up stands over the screen until the clerk answers it; the screen
// below is unchanged afterwards. Under the script driver each pop-up is
// written to the transcript (with its message key and arguments when its
// text came from the catalogue) and takes one key of the script.
//
// None of these calls touches errcode.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/messages.h"

// Shows the text of message key with its arguments and waits for any key;
// returns the key.
int fpopmsg_list(std::string_view key, const std::vector<std::string>& args);
template <class... A>
int fpopmsg(std::string_view key, const A&... args) {
    return fpopmsg_list(key, std::vector<std::string>{msg_arg(args)...});
}

// As fpopmsg_list, once no write of this process is open: at once outside
// a transaction, else when the outermost one has ended, committed or not
// (dbi_after_end), with the texts of the application current now. On
// SQLite a transaction that has written holds the company's one write
// lock, so a message met inside one waits for its end rather than hold
// every other clerk's writes while it is read.
void fpopmsg_after_end(std::string_view key, std::vector<std::string> args);

// As fpopmsg_list, for the refusal of a text typed into a field: answered
// only with a key of the runtime (Enter, a function or moving key, the
// space bar). A character the clerk typed on for the next field rings the
// bell and is dropped, so that it neither answers the refusal nor starts
// the refused field's text afresh with the characters after it.
int fpopmsg_refusal(std::string_view key, const std::vector<std::string>& args);

// Shows the lines (a line may itself hold several, split at '\n') and
// waits for one of the allowed keys (allowkey; any key when none is set).
// Returns the key, also in gotkey.
int poplist(const std::vector<std::string>& lines);
int poplist(std::initializer_list<std::string> lines);

// Shows a text that is not from the catalogue and waits for any key.
int pop_a(std::string_view text);

// Rings the terminal's bell.
void bell();

// Asks whether the current row of the table handle may be deleted (the
// text of "confirm_delete" with arg). -1 when the clerk confirmed with F9,
// 0 when he declined with F1; the key is left in gotkey.
int confdel(int handle, int flag, std::string_view arg);
// Asks the clerk to confirm the text: -1 for F9, 0 for F1 (key in gotkey).
int confirm(std::string_view text);

// Password entry under the prompt: nothing typed is echoed, shown,
// written to the transcript or logged. The password goes into out (at most
// size-1 characters and a NUL) when the clerk accepts it with Enter or F9;
// F1 leaves out empty. Returns 9 when accepted, 1 when abandoned (also in
// fnkey).
int entpass(std::string_view prompt, char* out, size_t size);
