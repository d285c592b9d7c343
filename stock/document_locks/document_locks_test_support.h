// A clerk at another terminal for the tests of the stock document locks: a
// process of its own that takes a row of stlock.m and holds it, until it
// is killed as a program is killed or loses its line (SIGKILL: none of its
// own ends runs), or until the test ends.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "stock/document_locks/document_locks.h"

class st_doc_lock_holder {
public:
    // Starts the holder of key (as st_doc_lock_take pads it) in company,
    // and waits until it holds the row; the company is open again in this
    // process afterwards.
    st_doc_lock_holder(const char* company, const char* key) {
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
            const int handle = st_doc_lock_open();
            const char c = handle >= 0 && st_doc_lock_take(handle, key) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            // Held until the test lets go (or ends, which closes the pipe).
            char ignored = 0;
            while (read(done_[0], &ignored, 1) > 0) {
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
    ~st_doc_lock_holder() { kill_now(); }
    st_doc_lock_holder(const st_doc_lock_holder&) = delete;
    st_doc_lock_holder& operator=(const st_doc_lock_holder&) = delete;

    // True while the holder runs and holds its row.
    bool held() const { return held_; }
    // Kills the holder (SIGKILL) and waits until it is gone.
    void kill_now() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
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
