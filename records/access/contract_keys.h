// Field extractors of the contract-billing keys: the contract and the
// coverage group of a contract-billing row or key, by file number.
#pragma once

// The 15-character contract (a static buffer); for a file without one, the
// pop-up "File not defined" and "".
const char* ExtractContract(const char* row, int file);
// The 10-character coverage group (a static buffer); as ExtractContract for
// a file without one.
const char* ExtractCoverageGroup(const char* row, int file);
