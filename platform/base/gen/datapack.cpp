// vestra-datapack PACK FOLDER SUFFIX: packs the files of FOLDER ending in
// SUFFIX into PACK, for the programs to read at their start (see
// platform/base/data_pack.h).
#include <cstdio>
#include <string>

#include "platform/base/data_pack.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vestra-datapack PACK FOLDER SUFFIX\n");
        return 2;
    }
    const std::string err = data_pack_write(argv[1], argv[2], argv[3]);
    if (!err.empty()) {
        std::fprintf(stderr, "vestra-datapack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
