// vestrap with doubles of the despatch of released sales orders and of
// the rolling back orders: each call is written to the file POORD_LOG.
#include <cstdio>
#include <cstdlib>

#include "common/startup/startup.h"
#include "purchasing/goods_receipt/goods_receipt.h"

namespace {

void log_line(const char* what, const char* a, const char* b) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s %s %s\n", what, a, b);
            std::fclose(f);
        }
    }
}

int despatch(const char* mode, const char* sales_order) {
    log_line("despatch", mode, sales_order);
    return 1;
}

void backorders(const char* stock_key, const char* application) { log_line("backorders", stock_key, application); }

}  // namespace

int main(int argc, char** argv) {
    porecp_set_despatch(despatch);
    porecp_set_backorders(backorders);
    return bundle_main(argc, argv);
}
