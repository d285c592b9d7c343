// The project reservation services that the allocation asks while taking
// reserved stock, registered by the stock issue that owns them. Until
// they are registered the allocation offers no reserved stock: the check
// answers 0 (so neither "use_res_first" nor reserved rows are offered),
// the steal is not offered ("ask_to_steal" is not asked), bringing a
// project's reservation up to date answers 0, and the lock prompt is
// fifo_lock_prompt.
#pragma once

struct stock_row;

struct fifo_resv_services {
    // -1 when the project's reservations may be used, else 0.
    int (*resv_check)(const char* project) = nullptr;
    // Brings the project's reservation of the product up to date after
    // reserved stock was taken: -1 done, 0 after reporting a failure.
    int (*project_resv_take)(const char* project, const stock_row& stock) = nullptr;
    // Lets the clerk choose a project whose reservations of the product
    // may be taken over: -1 with its code in project (ALLOC_PROJECT_SIZE
    // bytes), else 0 with project blanked.
    int (*steal_reservation)(char* project, const stock_row& stock, int decimals) = nullptr;
    // After a read with lock: 1 go on, 0 read again, -1 abandon.
    int (*lock_prompt)(const char* message, const char* key_text) = nullptr;
};

// Registers the services; a member left null keeps the behaviour above.
void fifo_set_resv_services(const fifo_resv_services& services);

// The calls the allocation makes, through what is registered.
int alloc_resv_check(const char* project);
int alloc_project_resv_take(const char* project, const stock_row& stock);
// 0 when no steal service is registered (the question is not asked).
bool alloc_steal_offered();
int alloc_steal_reservation(char* project, const stock_row& stock, int decimals);
int alloc_lock_prompt(const char* message, const char* key_text);
