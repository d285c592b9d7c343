// Process entry of the vestrap bundle.
#include <cstdio>

#include "platform/base/process.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vestrap program [parameters]\n");
        return 2;
    }
    setprog(argv[1]);
    std::fprintf(stderr, "vestrap: unknown program %s\n", argv[1]);
    finish(2);
}
