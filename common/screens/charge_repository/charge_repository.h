// The charge repository: the charges the charge calculation produced for an
// entity (a sales order, an order line), kept in cgrepos.m (the master) and,
// while a program works on them, in a keyed in-memory repository list.
//
// Key 1 of a record is the active flag, the charge class, the entity
// qualifier, the entity key and a four-digit sequence; its first 50
// characters are the prefix under which sequences are counted. Master
// operations read and write through the record layer by file number 621
// and a handle slot; they take no locks of their own and leave the
// caller's transaction, where there is one, to decide about what was
// written before a failure.
//
// Class lists (the charge classes an operation covers) are code lists:
// five-character codes kept in insertion order. CGListAdd keeps a class
// once; CGCodeListAdd appends whatever is there.
#pragma once

struct ll_list;
struct cgrepos_row;

constexpr int CG_REPOS_FILE = 621;
constexpr int CG_REPOS_SIZE = 388;
constexpr int CG_KEY1_LEN = 54;     // flag 1, class 4, qualifier 5, entity key 40, sequence 4
constexpr int CG_PREFIX_LEN = 50;   // key 1 without its sequence
constexpr int CG_KEY2_LEN = 22;
constexpr int CG_KEY3_LEN = 49;
constexpr int CG_CLASS_LEN = 4;
constexpr int CG_QUALIFIER_LEN = 5;
constexpr int CG_ENTITY_LEN = 40;
constexpr int CG_SEQUENCE_LEN = 4;
constexpr int CG_SCHEME_LEN = 4;

// ------------------------------------------------------------ key texts
// Each returns a static buffer that its next call overwrites.

// "%c%-4.4s%-5.5s%-40.40s%4.4s": the sequence right-aligned, so an empty
// sequence gives four blanks and sorts before "0001" of the same prefix.
const char* CGRepKey(char flag, const char* charge_class, const char* qualifier, const char* entity_key,
                     const char* sequence);
// "%-4.4s%-2.2s%-4.4s%-4.4s%-8.8s": the text of key 2.
const char* CGRepPeriodKey(const char* year, const char* period, const char* scheme, const char* rule,
                           const char* charge_code);
// "%-5.5s%-40.40s%-4.4s": the text of key 3 (the entity reference).
const char* CGEntityKey(const char* qualifier, const char* entity_key, const char* scheme);
// n as four zero-padded digits, cut to four characters.
const char* CGRepSeqText(int n);

// ------------------------------------------------------------ code lists

// A new empty list of five-character codes in insertion order, or null
// when memory is short.
ll_list* CGCodeListNew();
// Adds a code (cut or blank-padded to five characters) unless it is there
// already. -1 when added, 0 when it was there; a list that was not created
// is reported as "write : list not created" and gives 0.
int CGListAdd(ll_list* list, const char* code);
// Appends a code, a second copy too. -1, or 0 for a list not created.
int CGCodeListAdd(ll_list* list, const char* code);
// Overwrites the entry read last with code. -1, or 0 without one.
int CGCodeListRewrite(ll_list* list, const char* code);
// Empties the list.
void CGCodeListClear(ll_list* list);
// Erases the first entry whose first four characters equal code: -1 when
// one was erased, else 0.
int CGCodeListRemove(ll_list* list, const char* code);
// Reads in insertion order by mode 'F', 'N', 'P' or 'L' into buffer (six
// bytes), -1 when read; mode 'D' only asks whether an entry equals the
// text in buffer (trailing blanks ignored): -1 when one does, else 0.
int CGListRead(ll_list* list, char mode, char* buffer);
// Iterator: with *first set reads the first code, else the next; *first
// is cleared while codes come and set again at the end. The read result.
int CGListNextCode(ll_list* list, char* code, int* first);
// Destroys a code list or a repository list and frees its head; null is
// accepted.
void CGListFree(ll_list* list);

// ------------------------------------------------------------ repository lists

// A new empty repository list (388-byte records, key 1 unique, keys 2 and 3
// in their record places), or null when memory is short.
ll_list* CGRepListNew();
// Destroys the list and frees its head (null accepted).
void CGRepListFree(ll_list* list);
// Empties the list.
void CGRepListClear(ll_list* list);

// Gives the record the next free sequence of its key prefix within the
// list (highest present + 1, 0001 when none) and writes it into the list.
// -1 when written, 0 when key 1 was taken.
int CGListAddNextSequence(ll_list* list, cgrepos_row* record);
// Iterator in key-1 order over the list records that match (CGRepMismatch).
// Set *first to 1 before the first call; each call copies the next match
// into record and returns 1, or returns 0 at the first record that does
// not match (or the end) and sets *first back to 1.
int CGListNextMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier,
                       const char* entity_key, cgrepos_row* record, int* first);
// Erases every list record the iterator delivers; their count.
int CGListDeleteMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier,
                         const char* entity_key);
// CGListDeleteMatching for every class of the class list; the total.
int CGListDeleteMatchingClasses(ll_list* list, char flag, ll_list* classes, const char* qualifier,
                                const char* entity_key);

// ------------------------------------------------------------ the master

// 0 when the record matches and -1 when not: the flag is NUL or blank or
// equals the record's active flag, and each of class, qualifier and entity
// key is empty (null) or equals the record's, trailing blanks ignored.
int CGRepMismatch(char flag, const char* charge_class, const char* qualifier, const char* entity_key,
                  const cgrepos_row& record);
// Iterator over the master in key-1 order through slot, as
// CGListNextMatching. errcode is that of the last read.
int CGRepNext(int slot, char flag, const char* charge_class, const char* qualifier, const char* entity_key,
              cgrepos_row* record, int* first);
// Copies the matching master records of every class (slot 3) into the
// list; their count.
int CGRepLoadToList(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key);
// Erases the matching master records of every class (slot 2); their count,
// or -1 when an erase failed (errcode its status).
int CGRepDeleteMatching(char flag, ll_list* classes, const char* qualifier, const char* entity_key);
// Replaces the entity's master records by the list's, renumbered 0001
// upward per prefix. The number written, or -1 after a failed write (pop-up
// "CGRepCopyToMaster - Write failed"; errcode its status). clear empties
// the list afterwards.
int CGRepCopyToMaster(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key,
                      int clear);
// Adds the list's records to the master behind the sequences there. The
// number written, or -1 (pop-up "CGRepAddToMaster - Write failed").
int CGRepAddToMaster(ll_list* list, int clear);
// Erases from the master the record with each list record's key 1. The
// number erased, or -1 when any could not be read (pop-up
// "CGRepDeleteFromMasterUsingList - Read failed"; the loop goes on).
int CGRepDeleteFromMasterUsingList(ll_list* list, int clear);
// Both of the above: the sum of their results.
int CGRepReplaceMaster(ll_list* old_list, ll_list* new_list, int clear_old, int clear_new);
// The next free sequence of the first 50 characters of key in the master
// (through slot), or -1 when the master already holds prefix + that
// sequence.
int CGRepNextSequence(const char* key, int slot);
// Turns every active record of the entity (each class) into an inactive
// one. The count, or -1 after a failed write (pop-up "CGRepMarkMasterInactive
// Duplicate Key - Break Out").
int CGRepMarkMasterInactive(ll_list* classes, const char* qualifier, const char* entity_key);
// Copies the entity's records (each class) to another entity, keeping flag,
// class and sequence. The count, or -1 after a failed write (pop-up
// "CGRepCopyMaster Duplicate Key - Break Out"); a record whose new key
// equals its own shows "Same Keys!" and is skipped.
int CGRepCopyMaster(char flag, ll_list* classes, const char* qualifier, const char* entity_key,
                    const char* new_qualifier, const char* new_entity_key);
// Iterators over key 2 and key 3 (each criterion empty or equal), used as
// CGRepNext.
int CGRepNextByPeriod(int slot, const char* year, const char* period, const char* scheme, const char* rule,
                      const char* charge_code, cgrepos_row* record, int* first);
int CGRepNextByEntity(int slot, const char* qualifier, const char* entity_key, const char* scheme,
                      cgrepos_row* record, int* first);

// ------------------------------------------------------------ extractors
// Each copies the field of the text (laid out as file says: 621 the record
// itself for the key-1 fields or record + 55 for the key-2 fields, -1 the
// entity reference at record + 78) into a static buffer of its own and
// returns it; a file number it does not handle shows "File not defined"
// captioned with its name and gives "" (CGExtractActive: the flag
// character itself, NUL for a file it does not handle).
char CGExtractActive(const char* text, int file);
const char* CGExtractChargeClass(const char* text, int file);
const char* CGExtractEntityQualifier(const char* text, int file);
const char* CGExtractEntityKey(const char* text, int file);
const char* CGExtractRepSequence(const char* text, int file);
const char* CGExtractYear(const char* text, int file);
const char* CGExtractPeriod(const char* text, int file);
const char* CGExtractChargeScheme(const char* text, int file);
const char* CGExtractSchemeRule(const char* text, int file);
const char* CGExtractChargeCode(const char* text, int file);
