// The extended lookalike test, chosen by the rules file: the host a browser
// would connect to, its parent names, and more kinds of imitation than the
// same-length test. Pure functions over byte ranges; the prepared index is
// ExtendedLookalikeIndex.
#ifndef PELORIN_EXTENDED_LOOKALIKE_H
#define PELORIN_EXTENDED_LOOKALIKE_H

#include <cstddef>

#include "lookalike.h"
#include "match_info.h"

namespace pelorin {

// BrowserHost answers below 0: no host at all, or one that is an IP literal.
constexpr int kIpLiteralHost = -2;

// The host a browser would connect to, upper-cased (a to z), into host
// (kHostBufferSize bytes, NUL-terminated): within the URL's first 1023 bytes,
// the authority after the first "//" up to the first "/", "\", "?" or "#";
// user information up to its last "@" dropped; a port (":" and digits, or ":"
// alone) dropped; "%XX" decoded (except "%00", and a "%" without two hex
// digits stays); trailing dots dropped. Returns its length; kNoHost when
// there is no "//" or what follows the first ":" is not a port,
// kIpLiteralHost for "[...]" or a last label that is a number (digits, or
// "0X" and hex digits), as browsers read IPv4. url is not null.
int BrowserHost(const char* url, char* host);

// Labels of a name: its dots plus one.
std::size_t LabelCount(const char* name, std::size_t length);

// Lookalike kinds, in the order they are tried on one name.
enum LookalikeKind {
    KIND_NONE = 0,
    KIND_SAME_LENGTH = 1, // the default test: same length, distance 1 to 3, score above 0
    KIND_CONFUSABLE = 2,  // equal once confusables are read alike (rn/m, vv/w, cl/d, 0/o, 1/l)
    KIND_HYPHEN = 3,      // a "-" inserted
    KIND_DOUBLED = 4,     // one character written twice
    KIND_INSERTED = 5,    // one other character inserted
    KIND_DROPPED = 6,     // one character left out
    KIND_EMBEDDED = 7,    // the entry, then "." or "-" and more
    // Kinds of the broad test alone:
    KIND_REPLACED = 8,     // one character replaced by any other
    KIND_SWAPPED = 9,      // two adjacent characters swapped
    KIND_KEYWORD = 10,     // joined to a keyword, directly or by a "-"
    KIND_FOLDED = 11,      // its public suffix folded into the label ("fedexcom")
    KIND_OTHER_SUFFIX = 12 // the same name under another public suffix
};
constexpr int kLookalikeKindCount = 13;

// "same length", "confusable", ...; "" for KIND_NONE or out of range.
const char* LookalikeKindName(int kind);

// The shortest entries, counted in bytes before their last dot, that the
// one-character and embedded kinds accept: below them everyday names imitate
// an entry by chance. Chosen from the evaluation that the benchmark runs.
struct LookalikeScoring {
    std::size_t keptLetters = 3;    // hyphen, doubled, embedded: the entry's letters all there
    std::size_t changedLetters = 6; // inserted, dropped: a letter added or taken away
};

// Where a and b (length bytes each) first differ; length when they do not.
std::size_t FirstDifference(const char* a, const char* b, std::size_t length);

// longer is shorter with one byte inserted: where, or longerLength when not.
// longerLength is at least 1.
std::size_t InsertionAt(const char* longer, std::size_t longerLength, const char* shorter);

// The bytes of entry before its last dot (all of them when it has none).
std::size_t EditableLength(const char* entry, std::size_t length);

// The first kind by which name (upper-cased, length bytes) imitates entry
// (upper-cased, entryLength bytes), KIND_NONE when none does, when they
// are equal or the entry is empty. Both NUL-terminated, at most
// kMaxHostLength bytes; maxDistance (1 to kMaxEditCutoff) bounds the
// same-length kind, scoring the entries of the one-character and embedded
// kinds. The caller tests only names with at least as many labels
// as the entry. evidence is filled on a hit (its nameStart left alone).
// Allocates nothing.
int DecideLookalike(const char* name, std::size_t length, const char* entry,
                    std::size_t entryLength, int maxDistance, const LookalikeScoring& scoring,
                    LookalikeEvidence* evidence);

// Why one entry does or does not decide the extended test of a host.
enum ExtendedEntryResult {
    EXTENDED_PASSES = 0,   // the host or a parent name imitates it
    EXTENDED_OWN_SITE,     // the host is the entry or a subdomain: never reported
    EXTENDED_FEWER_LABELS, // the host has fewer labels than the entry
    EXTENDED_NO_KIND       // no name with enough labels imitates it by any kind
};

struct ExtendedEntryOutcome {
    ExtendedEntryResult result = EXTENDED_FEWER_LABELS;
    LookalikeEvidence evidence; // EXTENDED_PASSES: the longest name that imitates it
};

// The extended test of one entry (upper-cased, entryLength bytes) against
// host (as BrowserHost gives it, length bytes), both NUL-terminated and at
// most kMaxHostLength bytes: the host and its parent names, longest first,
// while they keep the entry's labels, each tried with DecideLookalike; a
// name equal to the entry makes the host the entry's own. What one entry of
// ExtendedLookalikeIndex::Match decides, the other entries' own hosts aside.
// Allocates nothing.
ExtendedEntryOutcome TestExtendedEntry(const char* host, std::size_t length, const char* entry,
                                       std::size_t entryLength, int maxDistance,
                                       const LookalikeScoring& scoring);

// The confusable skeleton: each of 0 O written O, each of 1 I L | written L,
// then, left to right, RN written M, VV written W, CL written D. Upper-cased
// text in, at most length bytes to out; returns the skeleton's length.
std::size_t Skeleton(const char* text, std::size_t length, char* out);

} // namespace pelorin

#endif // PELORIN_EXTENDED_LOOKALIKE_H
