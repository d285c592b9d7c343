#include "common/ledgers/sales_analysis/sales_analysis.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/tables/generic.h"

namespace {

// Where the fields lie: the record keeps the leading key fields where the
// image has them, a day number and the sequence between them and the
// rest, which lies one byte further on than in the image.
constexpr int KEY_END = 36;        // first, second and third key fields
constexpr int IMG_FIELD = 36;      // the 11-character field of the image...
constexpr int REC_FIELD = 47;      // ...and of the record
constexpr int FIELD_SIZE = 12;
constexpr int IMG_DATE = 48;       // date text of the image (10)
constexpr int REC_DATE = 36;       // day number of the record (int32)
constexpr int REC_SEQ = 40;        // sequence, 6 characters and a NUL
constexpr int IMG_REST = 58;       // amounts, codes, ... of the image
constexpr int REST_SIZE = OPSADET_IMAGE - IMG_REST;
constexpr int REC_REST = IMG_REST + 1;

// True when the two records share customer, kind, product and date (the
// texts compared without their padding, which the table may change).
bool same_leading_key(const char* a, const char* b) {
    for (const auto& [offset, width] : {std::pair{0, 10}, std::pair{10, 4}, std::pair{14, 22}})
        if (rtrim(field_text(a + offset, width)) != rtrim(field_text(b + offset, width))) return false;
    return std::memcmp(a + REC_DATE, b + REC_DATE, 4) == 0;
}

}  // namespace

void opsadet_build(const char* image, char* record) {
    std::memset(record, 0, OPSADET_RECORD);
    std::memcpy(record, image, KEY_END);
    std::memcpy(record + REC_FIELD, image + IMG_FIELD, FIELD_SIZE);
    record[REC_FIELD + FIELD_SIZE - 1] = '\0';
    const long day = datchk(field_text(image + IMG_DATE, 10));
    const int32_t number = static_cast<int32_t>(day > 0 ? day : 0);
    std::memcpy(record + REC_DATE, &number, sizeof number);
    std::memcpy(record + REC_REST, image + IMG_REST, REST_SIZE);
}

void opsadet_image(const char* record, char* image) {
    std::memset(image, 0, OPSADET_IMAGE);
    std::memcpy(image, record, KEY_END);
    std::memcpy(image + IMG_FIELD, record + REC_FIELD, FIELD_SIZE);
    image[IMG_FIELD + FIELD_SIZE - 1] = '\0';
    int32_t number = 0;
    std::memcpy(&number, record + REC_DATE, sizeof number);
    const std::string date = number == 0 ? std::string() : datconv(number);
    std::snprintf(image + IMG_DATE, 10, "%s", date.c_str());
    std::memcpy(image + IMG_REST, record + REC_REST, REST_SIZE);
}

double opsadet_next_seq(const char* record) {
    char probe[OPSADET_RECORD];
    std::memcpy(probe, record, OPSADET_RECORD);
    std::snprintf(probe + REC_SEQ, 7, "%s", seq_max(6));
    char found[OPSADET_RECORD] = {};
    std::memcpy(found, probe, OPSADET_RECORD);
    // An equal read of the largest number positions the table (or finds
    // that very row); the previous row is then the last of the key.
    bool ok = FileRead(OPSADET_FILE, 1, 'D', 1, nullptr, 0, found, 0) != 0;
    if (!ok) {
        std::memcpy(found, probe, OPSADET_RECORD);
        ok = FileRead(OPSADET_FILE, 1, 'P', 1, nullptr, 0, found, 0) != 0 && errcode == 0;
    }
    if (!ok || !same_leading_key(found, record)) return 1;
    return std::atof(std::string(field_text(found + REC_SEQ, 7)).c_str()) + 1;
}

int opsadet_write(int slot, char* record) {
    // Every number of the key's range is tried at most once.
    for (long tries = 0; tries < seq_max6(); ++tries) {
        const double next = opsadet_next_seq(record);
        if (next > seq_max6()) break;
        std::snprintf(record + REC_SEQ, 7, "%s", EncodeSequenceNumber(next, 6));
        FXMarkColumns(OPSADET_FILE, -1);
        if (FileWrite(OPSADET_FILE, slot, record, 0)) return 1;
        if (errcode != DUPLICATE) return 0;
    }
    errcode = DUPLICATE;
    return 0;
}

int opsadet_last_of_key(int slot, char* record, int* first_call) {
    char found[OPSADET_RECORD];
    std::memcpy(found, record, OPSADET_RECORD);
    bool ok;
    if (first_call && *first_call) {
        *first_call = 0;
        std::snprintf(found + REC_SEQ, 7, "%s", seq_max(6));
        ok = FileRead(OPSADET_FILE, slot, 'D', 1, nullptr, 0, found, 0) != 0;
        if (!ok) {
            std::memcpy(found, record, OPSADET_RECORD);
            std::snprintf(found + REC_SEQ, 7, "%s", seq_max(6));
            ok = FileRead(OPSADET_FILE, slot, 'P', 1, nullptr, 0, found, 0) != 0 && errcode == 0;
        }
    } else {
        ok = FileRead(OPSADET_FILE, slot, 'P', 1, nullptr, 0, found, 0) != 0 && errcode == 0;
    }
    if (!ok || !same_leading_key(found, record)) return 0;
    std::memcpy(record, found, OPSADET_RECORD);
    return -1;
}
