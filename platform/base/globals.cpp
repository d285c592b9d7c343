/*
 * Defines the one copy of each shared global, zero or empty until something sets it.
 */
#include "platform/base/globals.h"

int errcode = 0;
int fnkey = 0;
int gotkey = 0;
int fieldnum = 0;
int printerr = 0;
int _testing = 0;

sysdir_rec syrec = {};

char _wdname[64] = "";
char _mdpath[512] = "";
char _ugroup[16] = "";
char _module[8] = "";
char sysdate[9] = "";
char systime[9] = "";
