// A stretch of a test's own process run as a run without a clerk, as a run
// started in the background is: nobody at a terminal (the input from
// /dev/null) and no script to answer. The process's input and its testing
// mark are given back at the end of the scope, so that the tests after it
// run as before.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/globals.h"

class without_clerk {
public:
    without_clerk() : testing_(_testing), input_(dup(0)) {
        _testing = 0;
        const int none = open("/dev/null", O_RDONLY);
        if (none >= 0) {
            dup2(none, 0);
            close(none);
        }
    }
    ~without_clerk() {
        if (input_ >= 0) {
            dup2(input_, 0);
            close(input_);
        }
        _testing = testing_;
    }
    without_clerk(const without_clerk&) = delete;
    without_clerk& operator=(const without_clerk&) = delete;

private:
    int testing_;
    int input_;
};
