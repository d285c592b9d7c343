// Key builders and field extractors of the contract-billing tables.
//
// A key is a fixed-width concatenation of parts: a text of width n cut or
// blank-padded to n characters, a sequence of six digits with leading
// zeros, a number right-aligned with blanks in front. Each builder writes
// into a buffer of its own and returns it; the next call of the same
// builder overwrites it (the B and C twins have their own buffers, so that
// two or three keys of one shape can be held at once). No builder writes
// past its width.
//
// An extractor takes a row or key and a file number and returns one field
// as a text in a buffer of its own, from the place that field has in that
// file. A file without the field shows "File not defined" with the
// extractor's name and the number, and gives "" (a date extractor 0).
#pragma once

constexpr int RB_KEY_SEQ_WIDTH = 6;

const char* RBKey15_8(const char* a, const char* b);
const char* RBKey15_10(const char* a, const char* b);
const char* RBKey15_10B(const char* a, const char* b);
const char* RBKey15_8_10(const char* a, const char* b, const char* c);
const char* RBKey15_10_20(const char* a, const char* b, const char* c);
const char* RBKey15_10_10(const char* a, const char* b, const char* c);
const char* RBKey15_10_10B(const char* a, const char* b, const char* c);
const char* RBKey15_10x3Seq(const char* a, const char* b, const char* c, const char* d, long seq);
// The last part is a number of 3 given as text: a high marker is copied,
// any other text is read as a number.
const char* RBKey15_10x3SeqNum(const char* a, const char* b, const char* c, const char* d, long seq,
                               const char* number);
// The first part is a number text right-aligned in 10.
const char* RBKeyNum10_15_10x3Seq(const char* number, const char* a, const char* b, const char* c, const char* d,
                                  long seq);
const char* RBKeyNum10_15_10x3SeqNum(const char* number, const char* a, const char* b, const char* c,
                                     const char* d, long seq, const char* number3);
const char* RBKey15_8_10x3(const char* a, const char* b, const char* c, const char* d, const char* e);
const char* RBKey15_8_10x4Num(const char* a, const char* b, const char* c, const char* d, const char* e,
                              const char* f, double number);
const char* RBKey15_8_10x4NumB(const char* a, const char* b, const char* c, const char* d, const char* e,
                               const char* f, double number);
const char* RBKey15_8_10x5Num(const char* a, const char* b, const char* c, const char* d, const char* e,
                              const char* f, const char* g, double number);
const char* RBKey10_10(const char* a, const char* b);
const char* RBKey10_10B(const char* a, const char* b);
const char* RBKey10_10C(const char* a, const char* b);
const char* RBKey10_10Num(const char* a, const char* b, double number);
const char* RBKey10_10Seq10(const char* a, const char* b, long seq, const char* c);
// A negative sequence gives 999999.
const char* RBKey10_10SeqNum(const char* a, const char* b, long seq, double number);
const char* RBKey10_20(const char* a, const char* b);
const char* RBKey10_20B(const char* a, const char* b);
const char* RBKey10Num(const char* a, double number);
const char* RBKeyNumNum(double first, double second);
const char* RBKeySeq(const char* text, long seq);

// The pseudo file number of a price-category-and-date text (category 10,
// date 6).
constexpr int RB_PRICE_CAT_DATE_TEXT = -1;

const char* ExtractContract(const char* row, int file);
const char* Extract2Contract(const char* row, int file);
const char* ExtractCoverageContract(const char* row, int file);
const char* ExtractCoverageGroup(const char* row, int file);
const char* Extract2CoverageGroup(const char* row, int file);
const char* ExtractUser(const char* row, int file);
const char* Extract2User(const char* row, int file);
const char* ExtractActivity(const char* row, int file);
const char* ExtractCharge(const char* row, int file);
const char* ExtractPriceCat(const char* row, int file);
long ExtractPriceCatDate(const char* row, int file);
long ExtractEffectiveDate(const char* row, int file);
const char* ExtractPriceCatAndDate(const char* row, int file);
const char* ExtractPriceBand(const char* row, int file);
const char* ExtractSystem(const char* row, int file);
const char* Extract2System(const char* row, int file);
const char* ExtractComponent(const char* row, int file);
const char* Extract2Component(const char* row, int file);
const char* ExtractEquipComponent(const char* row, int file);
const char* ExtractSerial(const char* row, int file);
const char* ExtractUsageSequence(const char* row, int file);
const char* Extract2UsageSequence(const char* row, int file);
const char* ExtractUsageType(const char* row, int file);
const char* Extract2UsageType(const char* row, int file);
const char* ExtractActualNumber(const char* row, int file);
const char* ExtractModel(const char* row, int file);
const char* ExtractChargeRunId(const char* row, int file);
const char* ExtractWarnSequence(const char* row, int file);
const char* ExtractItemSequence(const char* row, int file);
const char* ExtractMeterCardNumber(const char* row, int file);
const char* ExtractComponentHistorySequence(const char* row, int file);
const char* ExtractGLSetCode(const char* row, int file);
const char* ExtractIncreaseRunId(const char* row, int file);
