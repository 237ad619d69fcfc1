/*
 * PelorinLib: the public interface of the anti-phishing module.
 *
 * Binary contract (stable; a host relies on nothing else):
 *  - The module exports one function, GetPelorinScanInterface, by its plain
 *    name (ordinal 1 on Windows). It takes no arguments and returns a new,
 *    independent scan object, or null when memory is short.
 *  - A scan object is reached through its virtual table. The slots, in order:
 *      0 Scan(url)         -> int, one of the PELORIN scan result codes
 *      1 GetMatchedRule()  -> const char*, the matched-rule buffer
 *      2 LoadRules()       -> bool (one byte), false only when this call tried
 *                             to read the rules file and failed, or could not
 *                             build its path
 *      3 Release()         -> destroys the object; nothing may follow
 *      4 the destructor    -> reserved; never called by a host (one slot
 *                             under Microsoft's compiler, two under GCC's
 *                             ABI; being last, it moves no other slot)
 *    On 32-bit Windows every slot uses __thiscall (the object in ECX, the
 *    callee pops its arguments), as Microsoft's compiler does for members.
 *    64-bit Windows has no __thiscall: slots and factory use its one x64
 *    convention (the object in RCX). What differs between the 32-bit and
 *    the 64-bit DLL is only that convention and the pointer size (4 or 8
 *    bytes, the table's slots too); a process loads only the DLL of its own
 *    pointer size.
 *  - Results of Scan: SCAN_SAFE 0, SCAN_PHISHING 1, SCAN_NO_RULES 3; never 2.
 *  - The matched-rule buffer is PELORIN_MATCHED_RULE_SIZE (4096) bytes owned
 *    by the object, at one address for its whole life. Every Scan first fills
 *    it with zeros, then leaves in it the rule entry that decided (at most
 *    4095 bytes), or nothing. It is always NUL-terminated.
 *  - The rules file "PelorinLib.DAT" is read from the module's own directory
 *    (of the name it was loaded by, symlinks kept; on Linux made absolute
 *    when it was loaded) at the object's first Scan or LoadRules, once per
 *    object. When its path cannot be built, nothing is read and every
 *    attempt answers as a failed read. Objects that read the same bytes
 *    share what was prepared from them; the module keeps the latest until
 *    it is unloaded.
 *  - Objects are freed only through Release, before the module is unloaded.
 *    Nothing is logged, shown or thrown across this interface.
 *
 * This header stands alone: it needs no other header, and compiles as C
 * (codes and the factory only) and as C++.
 */
#ifndef PELORINLIB_H
#define PELORINLIB_H

#if defined(_WIN32)
#if defined(PELORIN_BUILDING_MODULE)
#define PELORIN_API __declspec(dllexport)
#else
#define PELORIN_API __declspec(dllimport)
#endif
#define PELORIN_CDECL __cdecl
#if defined(_M_IX86) || defined(__i386__)
#define PELORIN_METHOD __thiscall
#else
#define PELORIN_METHOD
#endif
#elif defined(__GNUC__)
#define PELORIN_API __attribute__((visibility("default")))
#define PELORIN_CDECL
#define PELORIN_METHOD
#else
#define PELORIN_API
#define PELORIN_CDECL
#define PELORIN_METHOD
#endif

/* Scan result codes. */
enum PelorinScanResult {
    SCAN_SAFE = 0,     /* allow-listed, or nothing matched */
    SCAN_PHISHING = 1, /* block-listed, a lookalike host, or a null URL */
    SCAN_NO_RULES = 3  /* this scan tried to read the rules file and failed */
};

/* Size in bytes of the matched-rule buffer, its terminating zero included. */
#define PELORIN_MATCHED_RULE_SIZE 4096

/* The name of the module's only export, for GetProcAddress or dlsym. */
#define PELORIN_FACTORY_NAME "GetPelorinScanInterface"

#ifdef __cplusplus

/* An interface: copying and moving are the implementation's affair. */
/* NOLINTNEXTLINE(cppcoreguidelines-special-member-functions) */
class IPelorin {
  public:
    virtual int PELORIN_METHOD Scan(const char* url) = 0;
    virtual const char* PELORIN_METHOD GetMatchedRule() = 0;
    virtual bool PELORIN_METHOD LoadRules() = 0;
    virtual void PELORIN_METHOD Release() = 0;

  protected:
    /* Objects are destroyed through Release only, on the module's own heap. */
    virtual PELORIN_METHOD ~IPelorin() {} /* NOLINT(modernize-use-equals-default): C++98 hosts */
};

extern "C" {
PELORIN_API IPelorin* PELORIN_CDECL GetPelorinScanInterface(void);
}

typedef IPelorin*(PELORIN_CDECL* PelorinFactoryFn)(void);

#else /* C: the object is opaque; reach its slots through the binary contract. */

struct IPelorin;
PELORIN_API struct IPelorin* PELORIN_CDECL GetPelorinScanInterface(void);
typedef struct IPelorin*(PELORIN_CDECL* PelorinFactoryFn)(void);

#endif /* __cplusplus */

#endif /* PELORINLIB_H */
