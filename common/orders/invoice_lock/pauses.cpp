#include "common/orders/invoice_lock/pauses.h"

#include <cerrno>
#include <ctime>

int sleep_millis(long n) {
    if (n <= 0) return 0;
    timespec left{static_cast<time_t>(n / 1000), (n % 1000) * 1000000L};
    // A signal cuts the pause short: the rest is slept still.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

int sleep_seconds(int n) { return n > 0 ? sleep_millis(n * 1000L) : 0; }
