// A clerk at another terminal for the tests of locks: a process of its own
// that takes something and holds it, until it is killed as a program is
// killed or loses its line (SIGKILL: none of its own ends runs), until the
// test lets it go on to the rest of its work, or until the test ends.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/base/env.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

class holder_process {
public:
    // Starts the holder in company, where take (true when it holds what it
    // took) runs, and waits until take has answered; the company is open
    // again in this process afterwards.
    // then, when given, is what the holder does once the test lets it go
    // (let_go): it ends when then has answered.
    holder_process(const char* company, const std::function<bool()>& take,
                   const std::function<bool()>& then = nullptr) {
        int ready[2];
        if (pipe(ready) != 0) return;
        if (pipe(done_) != 0) {
            close(ready[0]);
            close(ready[1]);
            done_[0] = done_[1] = -1;
            return;
        }
        dbi_shutdown();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(done_[1]);
            db_company_open(company);
            const char c = take() ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            // Held until the test lets go (or ends, which closes the pipe).
            char go = 0;
            while (read(done_[0], &go, 1) > 0) {
                if (then) _exit(then() ? 0 : 3);
            }
            _exit(0);
        }
        close(ready[1]);
        close(done_[0]);
        done_[0] = -1;
        char c = 0;
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        db_company_open(company);
    }
    ~holder_process() { kill_now(); }
    holder_process(const holder_process&) = delete;
    holder_process& operator=(const holder_process&) = delete;

    // True while the holder runs and holds what it took.
    bool held() const { return held_; }
    // Lets the holder go on to its then, and waits up to ms for its end:
    // true when it ended and then answered true. A holder that has not
    // ended by then is killed.
    bool let_go(int ms) {
        if (pid_ <= 0 || done_[1] < 0 || write(done_[1], "g", 1) != 1) return false;
        int status = -1;
        for (int waited = 0; waited <= ms; waited += 10) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                kill_now();
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            usleep(10 * 1000);
        }
        kill_now();
        return false;
    }
    // Kills the holder (SIGKILL) and waits until it is gone, and until the
    // database server, which lets go of a killed session's locks a moment
    // after its process has gone, has let go of them too.
    void kill_now() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            if (env_text("VESTRA_BACKEND") == "pg") usleep(1500 * 1000);
        }
        if (done_[1] >= 0) close(done_[1]);
        done_[1] = -1;
        held_ = false;
    }

private:
    pid_t pid_ = -1;
    int done_[2] = {-1, -1};
    bool held_ = false;
};
