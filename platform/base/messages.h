// Message texts by key, from the catalogue files data/messages/*.msg.
//
// A catalogue file holds one message a line: the key, blanks or a tab, the
// text. Lines starting with '#' are comments. A line "[module/application]"
// starts a section whose texts override the general ones while that
// application is current (see msg_set_application). In a text, %s, %d, %f
// (with optional width and precision flags) take the next argument as text,
// %1 to %9 (followed by neither a digit, a point nor a conversion letter) take that argument, %% is a percent sign and \n a new line.
// Arguments are always substituted as text, never read as a format.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The text of key with its arguments; the key itself (with the arguments
// after it) when the catalogue has no such key.
std::string fmsg_list(std::string_view key, const std::vector<std::string>& args);

inline std::string msg_arg(std::string_view s) { return std::string(s); }
inline std::string msg_arg(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string msg_arg(const std::string& s) { return s; }
std::string msg_arg(long long n);
std::string msg_arg(double d);
inline std::string msg_arg(int n) { return msg_arg(static_cast<long long>(n)); }
inline std::string msg_arg(long n) { return msg_arg(static_cast<long long>(n)); }
inline std::string msg_arg(unsigned n) { return msg_arg(static_cast<long long>(n)); }
inline std::string msg_arg(char c) { return std::string(1, c); }

template <class... A>
std::string fmsg(std::string_view key, const A&... args) {
    return fmsg_list(key, std::vector<std::string>{msg_arg(args)...});
}

// True when the catalogue has the key (in the current application or in
// general).
bool msg_exists(std::string_view key);
// Makes the section "[module/application]" current; "" for none.
void msg_set_application(std::string_view module, std::string_view application);
// The current "module/application" ("" for none). The print forms follow
// the application the messages follow.
std::string msg_application();
// Makes a language current: the catalogue files of data/messages/<code>/
// then override the texts above (their application sections first). ""
// goes back to the default texts. The code is a plain name (letters,
// digits, '-', '_'); any other code is refused and changes nothing.
// Returns true when the language was set.
bool msg_set_language(std::string_view code);
// The current language code, "" for the default texts.
std::string msg_language();
// Reloads the catalogue (after VESTRA_HOME changed).
void msg_reload();
