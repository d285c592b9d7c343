// Application context of the screen runtime: which application's forms
// and message texts are in use, and the language of the texts.
//
// setapp("op", "order_entry", 10) selects the forms of
// data/forms/op/order_entry.frm and the message section [op/order_entry]
// of the catalogue. saveapp and restapp keep and restore the context
// around a nested screen; the current form is restored with it when it is
// still open.
//
// None of these calls touches errcode.
#pragma once
#include <string_view>

// The current application as "module/application", "" before setapp.
extern char c_appid[64];

// Selects the application. Module and application must be plain names
// (letters, digits, '-', '_'); otherwise nothing changes and -1 is
// returned. n is kept with the context. 0 when selected.
int setapp(std::string_view module, std::string_view application, int n);
// Keeps the current context on a stack (at most 32 deep; a deeper nesting
// is a fault of the program and ends it with "app_stack_full").
void saveapp();
// Restores the context last kept; nothing when none is kept.
void restapp();
// The n given with the current context.
int app_number();

// Keeps the current context and selects module/application (with n) for
// the guard's life; the kept context comes back on every way out.
class app_context_scope {
public:
    app_context_scope(std::string_view module, std::string_view application, int n) {
        saveapp();
        setapp(module, application, n);
    }
    ~app_context_scope() { restapp(); }
    app_context_scope(const app_context_scope&) = delete;
    app_context_scope& operator=(const app_context_scope&) = delete;
};

// Keeps the current language of the texts.
void savelang();
// Makes language code current (message texts of data/messages/<code>/);
// -1 when the code is not a plain name, 0 when changed.
int chgelang(std::string_view code);
// Goes back to the language kept by savelang.
void restlang();
