// Widths and buffers shared by the files of common/stock_reservations.
#pragma once

constexpr int RESV_STOCK_KEY = 22;   // warehouse and product
constexpr int RESV_LAYER_KEY = 28;   // stock key and queue sequence
constexpr int RESV_PROJECT = 20;     // project code
constexpr int RESV_KEY_BUFFER = 128; // room for any key passed to the runtime
