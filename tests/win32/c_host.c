/* A host written in C. It knows only the binary contract, so it reaches each
 * operation through the object's virtual table by position, with function
 * pointers in the members' convention (__thiscall on 32 bits).
 *
 *   c_host [--preload DLL] [--above-4gb] MODULE STEP...
 *
 * The steps run in order on one scan object and each prints one line:
 *   load   LoadRules              -> "load" and the answer, 0 or 1
 *   new    Release, then a fresh object from the factory -> "new"
 *   acp    the ANSI code page     -> "acp" and its number
 *   above  (64-bit) whether the object and its buffer lie above 4 GB
 *                                 -> "above" and 1 or 0 for each
 *   null   Scan of a null URL     -> the code and the matched rule
 *   hostile Scans of URLs too odd or long for a command line
 *                                 -> "hostile" and the four codes
 *   URL    Scan of URL            -> the code and the matched rule
 * --preload loads DLL before the module (the mingw runtime's unwinder,
 * libgcc_s_dw2-1.dll or libgcc_s_seh-1.dll, say). --above-4gb (64-bit) first
 * takes all the address space and heap memory below 4 GB, so that everything
 * the module allocates lies above it, where a pointer cut to 32 bits fails.
 * Exits with 0, or 1 when the module cannot be used. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PelorinLib.h"

typedef void (*Slot)(void);

/* The slots of the binary contract, by position. */
enum { SLOT_SCAN, SLOT_MATCHED_RULE, SLOT_LOAD_RULES, SLOT_RELEASE };

/* GCC applies __thiscall to these plain function types too, the object in
 * ECX; in pedantic mode it only remarks that they are not methods. On
 * x86-64 the convention is the platform's one and PELORIN_METHOD is empty. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
typedef int(PELORIN_METHOD* ScanSlot)(struct IPelorin* self, const char* url);
typedef const char*(PELORIN_METHOD* MatchedRuleSlot)(struct IPelorin* self);
typedef unsigned char(PELORIN_METHOD* LoadRulesSlot)(struct IPelorin* self); /* bool: one byte */
typedef void(PELORIN_METHOD* ReleaseSlot)(struct IPelorin* self);
#pragma GCC diagnostic pop

/* The object's first word points at its table of slots. */
static Slot SlotOf(struct IPelorin* object, int position)
{
    const Slot* table = *(const Slot* const*)object;
    return table[position];
}

#if defined(_WIN64)
#define LOW_LIMIT ((ULONG_PTR)1 << 32)

static int Above4Gb(const void* pointer)
{
    return (ULONG_PTR)pointer >= LOW_LIMIT;
}

/* Reserves what it can of every free region below 4 GB: whole, or else
 * granule by granule, since Wine keeps some free ranges for itself and
 * refuses them to VirtualAlloc at any address. Reservations start at
 * multiples of the allocation granularity, so the part of a region below the
 * first such multiple can hold nothing anyway. */
static void ReserveLowAddressSpace(void)
{
    SYSTEM_INFO system;
    MEMORY_BASIC_INFORMATION region;
    ULONG_PTR address;
    GetSystemInfo(&system);
    address = system.dwAllocationGranularity;
    while (address < LOW_LIMIT && VirtualQuery((void*)address, &region, sizeof(region)) != 0) {
        const ULONG_PTR end = (ULONG_PTR)region.BaseAddress + region.RegionSize;
        const ULONG_PTR granule = system.dwAllocationGranularity;
        const ULONG_PTR stop = end < LOW_LIMIT ? end : LOW_LIMIT;
        ULONG_PTR start = (address + granule - 1) / granule * granule;
        if (region.State == MEM_FREE && start < stop &&
            VirtualAlloc((void*)start, stop - start, MEM_RESERVE, PAGE_NOACCESS) == NULL) {
            for (; start + granule <= stop; start += granule) {
                VirtualAlloc((void*)start, granule, MEM_RESERVE, PAGE_NOACCESS);
            }
        }
        address = end;
    }
}

/* Takes, and keeps for the process's life, what the C runtime's heap and
 * the process heap can still give below 4 GB (they grew there before
 * ReserveLowAddressSpace, and Wine's heaps draw on several regions in turn):
 * for each size from 64 KB down to 1, blocks until kAboveInARow in a row lie
 * above; the sizes repeat until a whole pass met no block below. Answers 0
 * when a heap runs dry. */
static int FillLowHeaps(void)
{
    enum { kAboveInARow = 16 };
    const HANDLE process_heap = GetProcessHeap();
    int met_low = 1;
    while (met_low) {
        size_t size;
        met_low = 0;
        for (size = 1 << 16; size > 0; size /= 2) {
            int heap;
            for (heap = 0; heap < 2; ++heap) {
                int above = 0;
                while (above < kAboveInARow) {
                    void* block = heap == 0 ? malloc(size) : HeapAlloc(process_heap, 0, size);
                    if (block == NULL) {
                        return 0;
                    }
                    above = Above4Gb(block) ? above + 1 : 0;
                    met_low |= above == 0;
                }
            }
        }
    }
    return 1;
}
#endif

static void PrintScan(struct IPelorin* object, const char* url)
{
    const int code = ((ScanSlot)SlotOf(object, SLOT_SCAN))(object, url);
    printf("%d\t%s\n", code, ((MatchedRuleSlot)SlotOf(object, SLOT_MATCHED_RULE))(object));
}

static void Release(struct IPelorin* object)
{
    ((ReleaseSlot)SlotOf(object, SLOT_RELEASE))(object);
}

/* Every byte but NUL; 100 KiB of '*'; "http://" and 100 KiB of '/'; the
 * same after a host. */
static void PrintHostileScans(struct IPelorin* object)
{
    enum { kLength = 100 * 1024 };
    static char url[kLength + 32];
    const ScanSlot scan = (ScanSlot)SlotOf(object, SLOT_SCAN);
    int i;
    for (i = 1; i <= 0xFF; ++i) {
        url[i - 1] = (char)i;
    }
    url[0xFF] = '\0';
    printf("hostile\t%d", scan(object, url));
    memset(url, '*', kLength);
    url[kLength] = '\0';
    printf(" %d", scan(object, url));
    memset(url, '/', kLength);
    memcpy(url, "http://", 7);
    printf(" %d", scan(object, url));
    memcpy(url, "http://phish.test", 17);
    printf(" %d\n", scan(object, url));
}

static int RunSteps(PelorinFactoryFn factory, char** steps, int count)
{
    struct IPelorin* object = factory();
    int i;
    for (i = 0; i < count && object != NULL; ++i) {
        const char* step = steps[i];
        if (strcmp(step, "load") == 0) {
            printf("load\t%d\n", ((LoadRulesSlot)SlotOf(object, SLOT_LOAD_RULES))(object));
        } else if (strcmp(step, "new") == 0) {
            Release(object);
            object = factory();
            printf("new\n");
        } else if (strcmp(step, "hostile") == 0) {
            PrintHostileScans(object);
        } else if (strcmp(step, "acp") == 0) {
            printf("acp\t%u\n", GetACP());
#if defined(_WIN64)
        } else if (strcmp(step, "above") == 0) {
            const char* buffer = ((MatchedRuleSlot)SlotOf(object, SLOT_MATCHED_RULE))(object);
            printf("above\t%d %d\n", Above4Gb(object), Above4Gb(buffer));
#endif
        } else {
            PrintScan(object, strcmp(step, "null") == 0 ? NULL : step);
        }
    }
    if (object == NULL) {
        fprintf(stderr, "c_host: the factory returned null\n");
        return 1;
    }
    Release(object);
    return 0;
}

int main(int argc, char** argv)
{
    HMODULE preloaded = NULL;
    HMODULE module;
    PelorinFactoryFn factory;
    int first = 1;
    int result;
    if (argc > 2 && strcmp(argv[1], "--preload") == 0) {
        preloaded = LoadLibraryA(argv[2]);
        if (preloaded == NULL) {
            fprintf(stderr, "c_host: cannot preload %s: %lu\n", argv[2], GetLastError());
            return 1;
        }
        first = 3;
    }
#if defined(_WIN64)
    if (first < argc && strcmp(argv[first], "--above-4gb") == 0) {
        ReserveLowAddressSpace();
        if (!FillLowHeaps()) {
            fprintf(stderr, "c_host: cannot take the memory below 4 GB\n");
            return 1;
        }
        ++first;
    }
#endif
    if (first >= argc) {
        fprintf(stderr, "usage: c_host [--preload DLL] [--above-4gb] MODULE STEP...\n");
        return 1;
    }
    module = LoadLibraryA(argv[first]);
    if (module == NULL) {
        fprintf(stderr, "c_host: cannot load %s: %lu\n", argv[first], GetLastError());
        return 1;
    }
    factory = (PelorinFactoryFn)(Slot)GetProcAddress(module, PELORIN_FACTORY_NAME);
    result = factory != NULL ? RunSteps(factory, argv + first + 1, argc - first - 1) : 1;
    fflush(stdout);
    FreeLibrary(module);
    if (preloaded != NULL) {
        FreeLibrary(preloaded);
    }
    return result;
}
