// The program header kept over a scope.
#pragma once
#include <string>

// Keeps the header as it stands and shows it again at the end of the
// scope: a screen that shows its own header inside another program's
// leaves that program's header as it found it.
class header_scope {
public:
    header_scope();
    ~header_scope();
    header_scope(const header_scope&) = delete;
    header_scope& operator=(const header_scope&) = delete;

private:
    std::string title_, a_, b_, c_;
};
