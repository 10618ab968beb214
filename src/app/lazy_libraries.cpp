// SPDX-License-Identifier: GPL-3.0-or-later
// The executable's own definitions of the functions it calls in oneTBB (the parallel walks and
// hashing), libcrypto (digests), SQLite (the usage database) and libplist (property lists). Each
// loads its library the first time any of them is called, so the executable is linked without
// them: a run that never walks, hashes or reads a property list maps none of them, and the
// loader has none of their symbols to resolve before main.
//
// Only the executable is built with this file (with --as-needed, so a library none of whose
// functions is left to it is dropped from its list); the modules and the tests link the real
// libraries. A call the program starts making into one of them and that is not defined here
// brings that library back into every run: the test of what each run maps says which.
//
// A library that cannot be loaded, or lacks a function named here, ends the run as the dynamic
// loader would have ended it before main: with its message, and status 127. Every name is looked
// up when its library is loaded, so one run that uses a library checks all of its names.
//
// Upgrading oneTBB: its entry points are C++ functions, so `tbbNames` holds the mangled names of
// the declarations in its headers (namespace tbb::detail::r1), written out by hand, and the
// definitions at the end of this file repeat those declarations. What an upgrade can break:
// - An entry point the new headers call that is not defined here (a new one, or one whose
//   signature changed): the linker takes it from libtbb, which every run then maps again at
//   start. Libraries.ACommandLineRunMapsNoQtAndNoPictureLibraryUnlessItReadsAPicture fails
//   (`--help` maps libtbb).
// - A name here that the installed library does not export (renamed or dropped), or a soname it
//   no longer has: every run that walks in parallel ends with status 127 at its first loop.
//   Libraries.EveryOneTbbEntryPointTheProgramLooksUpIsInTheInstalledLibrary fails, naming it.
// `nm -D --defined-only /usr/lib/x86_64-linux-gnu/libtbb.so.12 | grep detail2r1` lists the names
// the installed library exports.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string_view>
#include <type_traits>

#include <openssl/evp.h>
#include <plist/plist.h>
#include <sqlite3.h>
#include <tbb/cache_aligned_allocator.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <tbb/tbb_allocator.h>

namespace {

template <std::size_t count> class LazyLibrary {
  public:
    constexpr LazyLibrary(const char* soname, const std::array<const char*, count>& names)
        : soname_(soname), names_(names) {}

    // The address of the function names[index]. The first call loads the library and looks up
    // every name; it is never unloaded.
    void* address(std::size_t index) {
        if (!loaded_.load(std::memory_order_acquire)) load();
        return addresses_[index];
    }

  private:
    void load() {
        std::lock_guard lock(mutex_);
        if (loaded_.load(std::memory_order_relaxed)) return;
        void* handle = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle) fail(::dlerror());
        for (std::size_t i = 0; i < count; ++i)
            if (!(addresses_[i] = ::dlsym(handle, names_[i]))) fail(::dlerror());
        loaded_.store(true, std::memory_order_release);
    }

    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "bramwick: error while loading shared libraries: %s\n",
                     why ? why : "unknown error");
        std::_Exit(127);
    }

    const char* soname_;
    std::array<const char*, count> names_;
    // Constant-initialised and trivially destroyed: a call from another file's static
    // constructor or destructor finds them usable.
    std::mutex mutex_;
    std::atomic<bool> loaded_{false};
    std::array<void*, count> addresses_{};
};

// The position of `name` among `names`, at compile time: a name that is not there does not
// compile.
template <std::size_t count>
consteval std::size_t at(const std::array<const char*, count>& names, std::string_view name) {
    for (std::size_t i = 0; i < count; ++i)
        if (names[i] == name) return i;
    throw "not a function of this library";
}

template <typename Signature, std::size_t count>
Signature* real(LazyLibrary<count>& library, std::size_t index) {
    return reinterpret_cast<Signature*>(library.address(index));
}

// C functions: the name is the symbol, and the header's declaration gives the type.
#define BRAMWICK_REAL(library, names, function)                                                    \
    real<std::remove_pointer_t<decltype(&::function)>>(library, at(names, #function))

constexpr std::array cryptoNames{"EVP_DigestFinal_ex", "EVP_DigestInit_ex2", "EVP_DigestUpdate",
                                 "EVP_MD_CTX_free",    "EVP_MD_CTX_new",     "EVP_MD_fetch",
                                 "EVP_EncodeBlock",    "EVP_DecodeBlock"};
constinit LazyLibrary crypto("libcrypto.so.3", cryptoNames);

constexpr std::array sqliteNames{"sqlite3_close",    "sqlite3_column_double", "sqlite3_column_text",
                                 "sqlite3_finalize", "sqlite3_open_v2",       "sqlite3_prepare_v2",
                                 "sqlite3_step"};
constinit LazyLibrary sqlite("libsqlite3.so.0", sqliteNames);

constexpr std::array plistNames{
    "plist_array_get_item", "plist_array_get_size", "plist_dict_get_item", "plist_free",
    "plist_from_memory",    "plist_get_date_val",   "plist_get_node_type", "plist_get_string_val"};
constinit LazyLibrary plist("libplist-2.0.so.3", plistNames);

// oneTBB's entry points are C++ functions: their symbols are the mangled names of the
// declarations in its headers, which the definitions below repeat.
constexpr std::array tbbNames{
    "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvmRKNS2_14execution_dataE",
    "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvm",
    "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEmRKNS2_14execution_dataE",
    "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEm",
    "_ZN3tbb6detail2r110initializeERNS0_2d115task_arena_baseE",
    "_ZN3tbb6detail2r19terminateERNS0_2d115task_arena_baseE",
    "_ZN3tbb6detail2r16attachERNS0_2d115task_arena_baseE",
    "_ZN3tbb6detail2r17executeERNS0_2d115task_arena_baseERNS2_13delegate_baseE",
    "_ZN3tbb6detail2r115max_concurrencyEPKNS0_2d115task_arena_baseE",
    "_ZN3tbb6detail2r120isolate_within_arenaERNS0_2d113delegate_baseEl",
    "_ZN3tbb6detail2r110initializeERNS0_2d118task_group_contextE",
    "_ZN3tbb6detail2r17destroyERNS0_2d118task_group_contextE",
    "_ZN3tbb6detail2r15resetERNS0_2d118task_group_contextE",
    "_ZN3tbb6detail2r122cancel_group_executionERNS0_2d118task_group_contextE",
    "_ZN3tbb6detail2r128is_group_execution_cancelledERNS0_2d118task_group_contextE",
    "_ZN3tbb6detail2r15spawnERNS0_2d14taskERNS2_18task_group_contextE",
    "_ZN3tbb6detail2r116execute_and_waitERNS0_2d14taskERNS2_18task_group_contextERNS2_12wait_"
    "contextES6_",
    "_ZN3tbb6detail2r14waitERNS0_2d112wait_contextERNS2_18task_group_contextE",
    "_ZN3tbb6detail2r114execution_slotEPKNS0_2d114execution_dataE",
    "_ZN3tbb6detail2r114notify_waitersEm",
    "_ZN3tbb6detail2r16createERNS0_2d114global_controlE",
    "_ZN3tbb6detail2r17destroyERNS0_2d114global_controlE",
    "_ZN3tbb6detail2r124numa_default_concurrencyEi",
    "_ZN3tbb6detail2r115allocate_memoryEm",
    "_ZN3tbb6detail2r117deallocate_memoryEPv",
    "_ZN3tbb6detail2r122cache_aligned_allocateEm",
    "_ZN3tbb6detail2r124cache_aligned_deallocateEPv",
    "_ZN3tbb6detail2r115throw_exceptionENS0_2d012exception_idE",
    "_ZN3tbb6detail2r117assertion_failureEPKciS3_S3_",
};
constinit LazyLibrary tbb("libtbb.so.12", tbbNames);

template <typename Signature> Signature* tbbFunction(std::size_t index) {
    return real<Signature>(tbb, index);
}

} // namespace

// libcrypto
int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_DigestFinal_ex)(context, digest, size);
}
int EVP_DigestInit_ex2(EVP_MD_CTX* context, const EVP_MD* type, const OSSL_PARAM parameters[]) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_DigestInit_ex2)(context, type, parameters);
}
int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t size) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_DigestUpdate)(context, data, size);
}
void EVP_MD_CTX_free(EVP_MD_CTX* context) {
    BRAMWICK_REAL(crypto, cryptoNames, EVP_MD_CTX_free)(context);
}
EVP_MD_CTX* EVP_MD_CTX_new() {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_MD_CTX_new)();
}
EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX* context, const char* algorithm, const char* properties) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_MD_fetch)(context, algorithm, properties);
}
int EVP_EncodeBlock(unsigned char* to, const unsigned char* from, int size) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_EncodeBlock)(to, from, size);
}
int EVP_DecodeBlock(unsigned char* to, const unsigned char* from, int size) {
    return BRAMWICK_REAL(crypto, cryptoNames, EVP_DecodeBlock)(to, from, size);
}

// SQLite
int sqlite3_close(sqlite3* database) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_close)(database);
}
double sqlite3_column_double(sqlite3_stmt* statement, int column) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_column_double)(statement, column);
}
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_column_text)(statement, column);
}
int sqlite3_finalize(sqlite3_stmt* statement) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_finalize)(statement);
}
int sqlite3_open_v2(const char* file, sqlite3** database, int flags, const char* system) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_open_v2)(file, database, flags, system);
}
int sqlite3_prepare_v2(sqlite3* database, const char* sql, int size, sqlite3_stmt** statement,
                       const char** tail) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_prepare_v2)(database, sql, size, statement,
                                                                  tail);
}
int sqlite3_step(sqlite3_stmt* statement) {
    return BRAMWICK_REAL(sqlite, sqliteNames, sqlite3_step)(statement);
}

// libplist
plist_t plist_array_get_item(plist_t node, uint32_t n) {
    return BRAMWICK_REAL(plist, plistNames, plist_array_get_item)(node, n);
}
uint32_t plist_array_get_size(plist_t node) {
    return BRAMWICK_REAL(plist, plistNames, plist_array_get_size)(node);
}
plist_t plist_dict_get_item(plist_t node, const char* key) {
    return BRAMWICK_REAL(plist, plistNames, plist_dict_get_item)(node, key);
}
void plist_free(plist_t node) {
    BRAMWICK_REAL(plist, plistNames, plist_free)(node);
}
void plist_from_memory(const char* data, uint32_t length, plist_t* node) {
    BRAMWICK_REAL(plist, plistNames, plist_from_memory)(data, length, node);
}
void plist_get_date_val(plist_t node, int32_t* seconds, int32_t* microseconds) {
    BRAMWICK_REAL(plist, plistNames, plist_get_date_val)(node, seconds, microseconds);
}
plist_type plist_get_node_type(plist_t node) {
    return BRAMWICK_REAL(plist, plistNames, plist_get_node_type)(node);
}
void plist_get_string_val(plist_t node, char** value) {
    BRAMWICK_REAL(plist, plistNames, plist_get_string_val)(node, value);
}

// oneTBB
namespace tbb::detail::r1 {

using d0::exception_id;
using d1::delegate_base;
using d1::execution_data;
using d1::global_control;
using d1::small_object_pool;
using d1::task;
using d1::task_arena_base;
using d1::task_group_context;
using d1::wait_context;

#define BRAMWICK_TBB(signature, name) tbbFunction<signature>(at(tbbNames, name))

void deallocate(small_object_pool& pool, void* p, std::size_t bytes, const execution_data& ed) {
    BRAMWICK_TBB(void(small_object_pool&, void*, std::size_t, const execution_data&),
                 "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvmRKNS2_14execution_"
                 "dataE")
    (pool, p, bytes, ed);
}
void deallocate(small_object_pool& pool, void* p, std::size_t bytes) {
    BRAMWICK_TBB(void(small_object_pool&, void*, std::size_t),
                 "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvm")
    (pool, p, bytes);
}
void* allocate(small_object_pool*& pool, std::size_t bytes, const execution_data& ed) {
    return BRAMWICK_TBB(
        void*(small_object_pool*&, std::size_t, const execution_data&),
        "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEmRKNS2_14execution_"
        "dataE")(pool, bytes, ed);
}
void* allocate(small_object_pool*& pool, std::size_t bytes) {
    return BRAMWICK_TBB(void*(small_object_pool*&, std::size_t),
                        "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEm")(pool, bytes);
}
void initialize(task_arena_base& arena) {
    BRAMWICK_TBB(void(task_arena_base&), "_ZN3tbb6detail2r110initializeERNS0_2d115task_arena_baseE")
    (arena);
}
void terminate(task_arena_base& arena) {
    BRAMWICK_TBB(void(task_arena_base&), "_ZN3tbb6detail2r19terminateERNS0_2d115task_arena_baseE")
    (arena);
}
bool attach(task_arena_base& arena) {
    return BRAMWICK_TBB(bool(task_arena_base&),
                        "_ZN3tbb6detail2r16attachERNS0_2d115task_arena_baseE")(arena);
}
void execute(task_arena_base& arena, delegate_base& work) {
    BRAMWICK_TBB(void(task_arena_base&, delegate_base&),
                 "_ZN3tbb6detail2r17executeERNS0_2d115task_arena_baseERNS2_13delegate_baseE")
    (arena, work);
}
int max_concurrency(const task_arena_base* arena) {
    return BRAMWICK_TBB(int(const task_arena_base*),
                        "_ZN3tbb6detail2r115max_concurrencyEPKNS0_2d115task_arena_baseE")(arena);
}
void isolate_within_arena(delegate_base& work, std::intptr_t isolation) {
    BRAMWICK_TBB(void(delegate_base&, std::intptr_t),
                 "_ZN3tbb6detail2r120isolate_within_arenaERNS0_2d113delegate_baseEl")
    (work, isolation);
}
void initialize(task_group_context& context) {
    BRAMWICK_TBB(void(task_group_context&),
                 "_ZN3tbb6detail2r110initializeERNS0_2d118task_group_contextE")
    (context);
}
void destroy(task_group_context& context) {
    BRAMWICK_TBB(void(task_group_context&),
                 "_ZN3tbb6detail2r17destroyERNS0_2d118task_group_contextE")
    (context);
}
void reset(task_group_context& context) {
    BRAMWICK_TBB(void(task_group_context&), "_ZN3tbb6detail2r15resetERNS0_2d118task_group_contextE")
    (context);
}
bool cancel_group_execution(task_group_context& context) {
    return BRAMWICK_TBB(bool(task_group_context&),
                        "_ZN3tbb6detail2r122cancel_group_executionERNS0_2d118task_group_contextE")(
        context);
}
bool is_group_execution_cancelled(task_group_context& context) {
    return BRAMWICK_TBB(
        bool(task_group_context&),
        "_ZN3tbb6detail2r128is_group_execution_cancelledERNS0_2d118task_group_contextE")(context);
}
void spawn(task& t, task_group_context& context) {
    BRAMWICK_TBB(void(task&, task_group_context&),
                 "_ZN3tbb6detail2r15spawnERNS0_2d14taskERNS2_18task_group_contextE")
    (t, context);
}
void execute_and_wait(task& t, task_group_context& context, wait_context& waiting,
                      task_group_context& waitingContext) {
    BRAMWICK_TBB(void(task&, task_group_context&, wait_context&, task_group_context&),
                 "_ZN3tbb6detail2r116execute_and_waitERNS0_2d14taskERNS2_18task_group_"
                 "contextERNS2_12wait_contextES6_")
    (t, context, waiting, waitingContext);
}
void wait(wait_context& waiting, task_group_context& context) {
    BRAMWICK_TBB(void(wait_context&, task_group_context&),
                 "_ZN3tbb6detail2r14waitERNS0_2d112wait_contextERNS2_18task_group_contextE")
    (waiting, context);
}
d1::slot_id execution_slot(const execution_data* ed) {
    return BRAMWICK_TBB(d1::slot_id(const execution_data*),
                        "_ZN3tbb6detail2r114execution_slotEPKNS0_2d114execution_dataE")(ed);
}
void notify_waiters(std::uintptr_t waiting) {
    BRAMWICK_TBB(void(std::uintptr_t), "_ZN3tbb6detail2r114notify_waitersEm")(waiting);
}
void create(global_control& control) {
    BRAMWICK_TBB(void(global_control&), "_ZN3tbb6detail2r16createERNS0_2d114global_controlE")
    (control);
}
void destroy(global_control& control) {
    BRAMWICK_TBB(void(global_control&), "_ZN3tbb6detail2r17destroyERNS0_2d114global_controlE")
    (control);
}
int numa_default_concurrency(int node) {
    return BRAMWICK_TBB(int(int), "_ZN3tbb6detail2r124numa_default_concurrencyEi")(node);
}
void* allocate_memory(std::size_t bytes) {
    return BRAMWICK_TBB(void*(std::size_t), "_ZN3tbb6detail2r115allocate_memoryEm")(bytes);
}
void deallocate_memory(void* p) {
    BRAMWICK_TBB(void(void*), "_ZN3tbb6detail2r117deallocate_memoryEPv")(p);
}
void* cache_aligned_allocate(std::size_t bytes) {
    return BRAMWICK_TBB(void*(std::size_t), "_ZN3tbb6detail2r122cache_aligned_allocateEm")(bytes);
}
void cache_aligned_deallocate(void* p) {
    BRAMWICK_TBB(void(void*), "_ZN3tbb6detail2r124cache_aligned_deallocateEPv")(p);
}
void throw_exception(exception_id id) {
    BRAMWICK_TBB(void(exception_id), "_ZN3tbb6detail2r115throw_exceptionENS0_2d012exception_idE")
    (id);
}
void assertion_failure(const char* location, int line, const char* expression,
                       const char* comment) {
    BRAMWICK_TBB(void(const char*, int, const char*, const char*),
                 "_ZN3tbb6detail2r117assertion_failureEPKciS3_S3_")
    (location, line, expression, comment);
}

} // namespace tbb::detail::r1
