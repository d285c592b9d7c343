// Test helper of t_link: writes its arguments, one a line as
// "<length>:<text>", to the file named by its first argument. "--exit N"
// as the second argument ends with status N, "--signal" with SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 99;
    if (argc >= 3 && std::strcmp(argv[2], "--signal") == 0) std::raise(SIGTERM);
    if (argc >= 4 && std::strcmp(argv[2], "--exit") == 0) return std::atoi(argv[3]);
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) return 98;
    for (int i = 2; i < argc; ++i) std::fprintf(f, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
    std::fclose(f);
    return 0;
}
