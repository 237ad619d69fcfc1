// The POSIX thread calls that the statically linked C++ runtime and unwinder
// make inside the DLL (once, mutexes, one condition variable, thread keys,
// yield), served by Win32 primitives that the DLL gives back when it is
// unloaded. Linked into the DLL alone, ahead of winpthreads, which then
// stays out: it took a TLS index, an event and a thread handle for the
// loading thread and two semaphores per lock at every load, and gave none of
// them back, so a host that loaded and unloaded the DLL ran out of TLS
// indexes after about a thousand loads.
//
// The runtime was compiled against winpthreads' header, so its types are
// those: pthread_once_t a long, pthread_mutex_t and pthread_cond_t a
// pointer-sized word whose static initialisers are -1 to -3, pthread_key_t
// an unsigned index.
#include <windows.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "module_runtime.h"

namespace __gnu_cxx {
// libstdc++'s own: frees its emergency exception pool (about 19 KB), which
// nothing else frees.
void __freeres();
} // namespace __gnu_cxx

namespace {

// A recursive lock on a slim reader/writer lock, which needs neither set-up
// nor deletion, so that whatever the runtime locks while the DLL is being
// unloaded, after DllMain has returned, still works. The runtime's recursive
// mutexes (the one behind thread-safe statics) lock twice on one thread; its
// plain ones never do.
struct Lock {
    SRWLOCK lock;
    std::atomic<DWORD> owner;
    unsigned depth;
};

void Enter(Lock* lock)
{
    const DWORD self = GetCurrentThreadId();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return;
    }
    AcquireSRWLockExclusive(&lock->lock);
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

void Leave(Lock* lock)
{
    if (--lock->depth == 0) {
        lock->owner.store(0, std::memory_order_relaxed);
        ReleaseSRWLockExclusive(&lock->lock);
    }
}

// The runtime makes about six locks per load; beyond kLocks, every further
// mutex shares the last one, which still excludes, only more widely.
constexpr int kLocks = 64;
Lock g_locks[kLocks];
std::atomic<int> g_locksTaken{0};

Lock* TakeLock()
{
    const int taken = g_locksTaken.fetch_add(1, std::memory_order_relaxed);
    return &g_locks[taken < kLocks ? taken : kLocks - 1];
}

bool IsStaticInitializer(intptr_t word)
{
    return word == GENERIC_INITIALIZER || word == GENERIC_ERRORCHECK_INITIALIZER ||
           word == GENERIC_RECURSIVE_INITIALIZER || word == 0;
}

// The lock behind a mutex, taken at its first use when it was initialised
// statically.
Lock* LockOf(pthread_mutex_t* mutex)
{
    intptr_t word = __atomic_load_n(mutex, __ATOMIC_ACQUIRE);
    if (IsStaticInitializer(word)) {
        const auto taken = reinterpret_cast<intptr_t>(TakeLock());
        // Of two threads that take one at once, the second uses the first's.
        word = __atomic_compare_exchange_n(mutex, &word, taken, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE)
                   ? taken
                   : word;
    }
    return reinterpret_cast<Lock*>(word);
}

// A condition variable lies in the word itself; its static initialiser
// becomes CONDITION_VARIABLE_INIT at first use.
CONDITION_VARIABLE* ConditionOf(pthread_cond_t* condition)
{
    intptr_t expected = GENERIC_INITIALIZER;
    __atomic_compare_exchange_n(condition, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    static_assert(sizeof(CONDITION_VARIABLE) == sizeof(pthread_cond_t), "in place");
    return reinterpret_cast<CONDITION_VARIABLE*>(condition);
}

// One-time work, run once however many threads arrive: 0 not begun, 1 in
// progress, 2 done. A thread that finds it in progress waits for it.
void RunOnce(volatile LONG* state, void (*work)())
{
    for (;;) {
        const LONG seen = InterlockedCompareExchange(state, 1, 0);
        if (seen == 0) {
            work();
            InterlockedExchange(state, 2);
            return;
        }
        if (seen == 2) {
            return;
        }
        SwitchToThread();
    }
}

// Thread keys: a TLS index each, freed when the DLL is unloaded. The
// runtime makes one (emulated thread-local storage's).
constexpr unsigned kKeys = 8;
struct Key {
    DWORD slot;
    void (*destructor)(void*);
};
Key g_keys[kKeys];
std::atomic<unsigned> g_keysMade{0};

// What each key holds on threads that are still alive, so that the DLL's
// unloading can destroy it (after that, those threads' ends run no code of
// the DLL). A thread's end removes its own. Guarded by g_valuesLock, the
// array on the process heap; when it cannot grow, a value goes unrecorded,
// and is left behind only if its thread outlives the DLL.
struct Value {
    unsigned key;
    void* value;
};
SRWLOCK g_valuesLock = SRWLOCK_INIT;
Value* g_values = nullptr;
std::size_t g_valueCount = 0;
std::size_t g_valueCapacity = 0;

void Record(unsigned key, void* value)
{
    AcquireSRWLockExclusive(&g_valuesLock);
    if (g_valueCount == g_valueCapacity) {
        const std::size_t capacity = g_valueCapacity == 0 ? 16 : 2 * g_valueCapacity;
        void* grown = g_values == nullptr
                          ? HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(Value))
                          : HeapReAlloc(GetProcessHeap(), 0, g_values, capacity * sizeof(Value));
        if (grown != nullptr) {
            g_values = static_cast<Value*>(grown);
            g_valueCapacity = capacity;
        }
    }
    if (g_valueCount < g_valueCapacity) {
        g_values[g_valueCount++] = {key, value};
    }
    ReleaseSRWLockExclusive(&g_valuesLock);
}

void Forget(unsigned key, void* value)
{
    AcquireSRWLockExclusive(&g_valuesLock);
    for (std::size_t i = 0; i < g_valueCount; ++i) {
        if (g_values[i].key == key && g_values[i].value == value) {
            g_values[i] = g_values[--g_valueCount];
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_valuesLock);
}

// What the calling thread holds goes, as at the end of a thread.
void DestroyThreadValues()
{
    const unsigned made = g_keysMade.load(std::memory_order_acquire);
    // A destructor may set a value again, as POSIX allows, a few times.
    for (int round = 0; round < 4; ++round) {
        bool ran = false;
        for (unsigned key = 0; key < made; ++key) {
            void* value = pthread_getspecific(key);
            if (value == nullptr || g_keys[key].destructor == nullptr) {
                continue;
            }
            TlsSetValue(g_keys[key].slot, nullptr);
            Forget(key, value);
            g_keys[key].destructor(value);
            ran = true;
        }
        if (!ran) {
            return;
        }
    }
}

// Set by DllMain when FreeLibrary unloads the DLL, not when the process
// exits: then other threads were stopped wherever they were, and the
// process's end takes everything back.
std::atomic<bool> g_freeLibrary{false};

// The DLL's last exit handler: what every thread still holds, the TLS
// indexes and the emergency exception pool go back. Last, because the
// stream objects' destructors, which run before it, still ask for this
// thread's exception globals.
void GiveBack()
{
    if (!g_freeLibrary.load(std::memory_order_acquire)) {
        return;
    }
    DestroyThreadValues();
    // Threads still alive run none of the DLL's code again.
    for (std::size_t i = 0; i < g_valueCount; ++i) {
        g_keys[g_values[i].key].destructor(g_values[i].value);
    }
    if (g_values != nullptr) {
        HeapFree(GetProcessHeap(), 0, g_values);
    }
    const unsigned made = g_keysMade.load(std::memory_order_acquire);
    for (unsigned key = 0; key < made; ++key) {
        TlsFree(g_keys[key].slot);
    }
    __gnu_cxx::__freeres();
}

// Exit handlers run last registered first: this one, registered before any
// static object is made, runs after every destructor.
__attribute__((constructor(101))) void RegisterGiveBack()
{
    std::atexit(GiveBack);
}

} // namespace

extern "C" {

int pthread_once(pthread_once_t* once, void (*init)(void))
{
    static_assert(sizeof(pthread_once_t) == sizeof(LONG), "an interlocked word");
    RunOnce(reinterpret_cast<volatile LONG*>(once), init);
    return 0;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* /*attributes*/)
{
    *mutex = reinterpret_cast<intptr_t>(TakeLock());
    return 0;
}

// The lock stays with the DLL; it needs no deletion.
int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    *mutex = GENERIC_INITIALIZER;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    Enter(LockOf(mutex));
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    Leave(LockOf(mutex));
    return 0;
}

// Gives up the lock whole while it waits, however deep this thread holds it.
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    Lock* lock = LockOf(mutex);
    const unsigned depth = lock->depth;
    lock->owner.store(0, std::memory_order_relaxed);
    const BOOL woken = SleepConditionVariableSRW(ConditionOf(condition), &lock->lock, INFINITE, 0);
    lock->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
    lock->depth = depth;
    return woken ? 0 : EINVAL;
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    WakeAllConditionVariable(ConditionOf(condition));
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*))
{
    const unsigned index = g_keysMade.load(std::memory_order_acquire);
    if (index >= kKeys) {
        return EAGAIN;
    }
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) {
        return EAGAIN;
    }
    // Keys are made under the runtime's own once, one at a time.
    g_keys[index] = {slot, destructor};
    g_keysMade.store(index + 1, std::memory_order_release);
    *key = index;
    return 0;
}

// TlsGetValue clears the thread's last error, which the host may be about
// to read.
void* pthread_getspecific(pthread_key_t key)
{
    if (key >= g_keysMade.load(std::memory_order_acquire)) {
        return nullptr;
    }
    const DWORD error = GetLastError();
    void* value = TlsGetValue(g_keys[key].slot);
    SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value)
{
    if (key >= g_keysMade.load(std::memory_order_acquire)) {
        return EINVAL;
    }
    void* previous = pthread_getspecific(key);
    auto* now = const_cast<void*>(value);
    if (!TlsSetValue(g_keys[key].slot, now)) {
        return EINVAL;
    }
    if (previous != nullptr) {
        Forget(key, previous);
    }
    if (now != nullptr && g_keys[key].destructor != nullptr) {
        Record(key, now);
    }
    return 0;
}

int sched_yield(void)
{
    SwitchToThread();
    return 0;
}

} // extern "C"

namespace pelorin {

void PlatformThreadExit()
{
    DestroyThreadValues();
}

void PlatformRuntimeUnload()
{
    g_freeLibrary.store(true, std::memory_order_release);
}

} // namespace pelorin
