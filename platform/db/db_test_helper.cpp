// The second process of the runtime's tests. It opens the company of
// VESTRA_ROOT / VESTRA_COMPANY and runs one command a line from its input,
// answering one line each: the status (or the count), so that a test can
// hold locks and transactions in another process.
//
//   open PATH [x]    open a table (x: exclusively)      -> status
//   lock KEY         equal read of key 1 with lock      -> status
//   read KEY         equal read without lock            -> status and data
//   unlock           dbi_unlock                         -> status
//   rewrite DATA     rewrite the current row's data     -> status
//   write K1 K2      write a row                        -> status
//   begin / commit / abort                              -> status
//   dbegin / dcommit discrete begin and commit          -> status
//   delete CONDITION set-wise delete (SQL back end)     -> status
//   count            rows of the open table             -> number
//   close            close the table                    -> status
//   wait KEY MS      locked read that waits up to MS    -> status and data
//   sleep MS         pause                              -> 0
//   relock MS        after MS, unlock and lock the row again at once -> status
//   lockpid          the server's process of the lock session (PostgreSQL)
//   hold PATH [x]    hold a table apart from handles (x: exclusively) -> status
//   unhold PATH [x]  give one such hold back            -> status
//   closeall         close every handle of the process  -> status
//   shutdown         close every store; the process goes on -> 0
//   key NAME VALUE   set a system key of the company    -> status
//   tellend PATH     work for the end of the transaction that appends
//                    "committed" or "aborted" to PATH    -> 0
//   fatal            the runtime's fatal end             (no answer)
//   finishabort      a finish handler that aborts the open transaction,
//                    run before the runtime's own        -> 0
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/holds.h"
#include "platform/db/pg_conn.h"

int main() {
    db_init();
    int h = -1;
    char row[40] = {};
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, a, b;
        in >> cmd >> a >> b;
        std::string answer;
        if (cmd == "open") {
            h = dbi_open(a.c_str(), b == "x" ? DBI_EXCLUSIVE : 1, 0, 1);
            answer = std::to_string(h < 0 ? h : 0);
        } else if (cmd == "lock" || cmd == "read") {
            char key[16] = {};
            std::snprintf(key, sizeof key, "%s", a.c_str());
            const int st = dbi_read(h, DBI_EQUAL, key, 1, cmd == "lock", row, 40);
            answer = std::to_string(st) + " " + std::string(row + 20, strnlen(row + 20, 19));
        } else if (cmd == "unlock") {
            answer = std::to_string(dbi_unlock(h, 0));
        } else if (cmd == "rewrite") {
            std::memset(row + 20, 0, 20);
            std::memcpy(row + 20, a.data(), std::min<size_t>(a.size(), 19));
            answer = std::to_string(dbi_rewrt(h, row, 40, 1));
        } else if (cmd == "write") {
            char r[40] = {};
            std::memcpy(r, a.data(), std::min<size_t>(a.size(), 10));
            std::memcpy(r + 10, b.data(), std::min<size_t>(b.size(), 5));
            answer = std::to_string(dbi_write(h, r, 40, 0));
        } else if (cmd == "key") {
            const dbi_handle keys(dbi_open("sysdir.m", 1, 0, 1));
            sysdir_rec r{};
            char key[16] = {};
            std::snprintf(key, sizeof key, "%s", a.c_str());
            int st = dbi_read(keys.get(), DBI_EQUAL, key, 1, 1, &r, sizeof r);
            if (st >= 0) {
                field_set(r.value, b);
                st = dbi_rewrt(keys.get(), &r, sizeof r, 0);
            }
            answer = std::to_string(st);
        } else if (cmd == "begin") {
            answer = std::to_string(dbi_beginx());
        } else if (cmd == "commit") {
            answer = std::to_string(dbi_commitx());
        } else if (cmd == "dbegin") {
            answer = std::to_string(dbi_discrete_beginx());
        } else if (cmd == "dcommit") {
            answer = std::to_string(dbi_discrete_commitx());
        } else if (cmd == "delete") {
            answer = std::to_string(DBDelete(h, line.substr(line.find(' ') + 1).c_str()));
        } else if (cmd == "abort") {
            answer = std::to_string(dbi_abortx());
        } else if (cmd == "count") {
            int n = 0;
            const dbi_handle c(dbi_open(a.c_str(), 0, 0, 0));
            while (c.ok() && dbi_read(c.get(), DBI_NEXT, nullptr, 1, 0, nullptr, 0) == 0) ++n;
            answer = std::to_string(c.ok() ? n : c.get());
        } else if (cmd == "wait") {
            char key[16] = {};
            std::snprintf(key, sizeof key, "%s", a.c_str());
            const int st = dbi_read_wait(h, DBI_EQUAL, key, 1, row, 40, std::atoi(b.c_str()));
            answer = std::to_string(st) + " " + std::string(row + 20, strnlen(row + 20, 19));
        } else if (cmd == "sleep") {
            usleep(static_cast<useconds_t>(std::atoi(a.c_str())) * 1000);
            answer = "0";
        } else if (cmd == "relock") {
            usleep(static_cast<useconds_t>(std::atoi(a.c_str())) * 1000);
            char key[16] = {};
            std::memcpy(key, row, 10);
            dbi_unlock(h, 0);
            answer = std::to_string(dbi_read(h, DBI_EQUAL, key, 1, 1, row, 40));
        } else if (cmd == "lockpid") {
            answer = std::to_string(PQbackendPID(pg_lock_session(env_text("VESTRA_PG"))->get()));
        } else if (cmd == "hold" || cmd == "unhold") {
            const int exclusive = b == "x" ? 1 : 0;
            answer = std::to_string(cmd == "hold" ? dbi_hold(a.c_str(), exclusive) : dbi_unhold(a.c_str(), exclusive));
        } else if (cmd == "closeall") {
            answer = std::to_string(dbi_close(-1, 0));
            h = -1;
        } else if (cmd == "shutdown") {
            dbi_shutdown();
            h = -1;
            answer = "0";
        } else if (cmd == "tellend") {
            dbi_after_end([path = a](bool committed) {
                if (FILE* f = std::fopen(path.c_str(), "a")) {
                    std::fputs(committed ? "committed\n" : "aborted\n", f);
                    std::fclose(f);
                }
            });
            answer = "0";
        } else if (cmd == "finishabort") {
            onfinish(1, [] {
                while (dbi_intrans()) dbi_abortx();
            });
            answer = "0";
        } else if (cmd == "fatal") {
            aborterr("fatal end asked for");
        } else if (cmd == "close") {
            // The table of "open" stays open across commands until this one.
            answer = std::to_string(dbi_close(h, 0));
        } else {
            answer = "?";
        }
        std::cout << answer << std::endl;
    }
    dbi_shutdown();
    return 0;
}
