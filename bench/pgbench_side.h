// The server's own benchmark program beside ours: pgbench runs a script of
// the same shape as a benchmark's operation on the same server, in a
// scratch database made for it and dropped after, so that a benchmark can
// print how far the runtime stands from what the server allows.
//
// The server is the one of VESTRA_PG. pgbench comes with the server's
// package; where it cannot be found or run, the comparison is left out,
// saying why.
#pragma once
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/env.h"

namespace pgbench_side {

// The connection string of VESTRA_PG, to database db.
inline std::string connect_to(const std::string& db) { return env_text("VESTRA_PG") + " dbname=" + db; }

inline bool run_sql(PGconn* c, const std::string& sql, std::string& why) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!ok) why = PQresultErrorMessage(r);
    PQclear(r);
    return ok;
}

// The path of pgbench: on the PATH, else in the server's own folder.
inline std::string program() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        if (const std::string p = std::string(dir) + "/pgbench"; access(p.c_str(), X_OK) == 0) return p;
    }
    for (int v = 30; v >= 10; --v) {
        const std::string p = "/usr/lib/postgresql/" + std::to_string(v) + "/bin/pgbench";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// Runs pgbench with args, its output into out: its exit status, -1 when it
// could not be started.
inline int run_program(const std::vector<std::string>& args, std::string& out) {
    char path[] = "/tmp/vestra-pgbench-out-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fd);
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    out = all.str();
    unlink(path);
    if (pid < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Transactions per second of pgbench running script with clients
// connections for seconds, on tables that setup makes in a scratch
// database of the server. 0 with the reason in why when it cannot be had.
inline double tps(const std::string& setup, const std::string& script, int clients, int seconds, std::string& why) {
    const std::string pgbench = program();
    if (pgbench.empty()) {
        why = "pgbench is not installed (it comes with the postgresql package)";
        return 0;
    }
    PGconn* admin = PQconnectdb(env_text("VESTRA_PG").c_str());
    if (PQstatus(admin) != CONNECTION_OK) {
        why = PQerrorMessage(admin);
        PQfinish(admin);
        return 0;
    }
    const std::string db = "vx_pgbench_" + std::to_string(getpid());
    double result = 0;
    if (run_sql(admin, "CREATE DATABASE " + db, why)) {
        PGconn* c = PQconnectdb(connect_to(db).c_str());
        const bool made = PQstatus(c) == CONNECTION_OK && run_sql(c, setup, why);
        if (PQstatus(c) != CONNECTION_OK) why = PQerrorMessage(c);
        PQfinish(c);
        char file[] = "/tmp/vestra-pgbench-script-XXXXXX";
        const int fd = mkstemp(file);
        if (made && fd >= 0) {
            const ssize_t wrote = write(fd, script.data(), script.size());
            close(fd);
            std::string out;
            const int st = wrote == static_cast<ssize_t>(script.size())
                               ? run_program({pgbench, "-n", "-M", "prepared", "-c", std::to_string(clients), "-j",
                                              std::to_string(clients), "-T", std::to_string(seconds), "-f", file,
                                              connect_to(db)},
                                             out)
                               : -1;
            const size_t at = out.find("tps = ");
            if (st == 0 && at != std::string::npos) result = std::atof(out.c_str() + at + 6);
            else why = "pgbench failed: " + out;
        } else if (fd >= 0) {
            close(fd);
        }
        if (fd >= 0) unlink(file);
        std::string ignored;
        run_sql(admin, "DROP DATABASE IF EXISTS " + db, ignored);
    }
    PQfinish(admin);
    return result;
}

}  // namespace pgbench_side
