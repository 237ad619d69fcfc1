// Lookalike host detection: a URL's host that is not a sensitive site's own
// host but one a reader could take for it.
#ifndef PELORIN_LOOKALIKE_H
#define PELORIN_LOOKALIKE_H

#include <cstddef>

namespace pelorin {

// Only the first kUrlHostWindow (1023) bytes of a URL are looked at, so a
// host, after its "//", has at most kMaxHostLength (1021) bytes; the host
// buffer holds it with its terminating zero.
constexpr std::size_t kHostBufferSize = 1024;
constexpr std::size_t kUrlHostWindow = kHostBufferSize - 1;
constexpr std::size_t kMaxHostLength = kUrlHostWindow - 2;
constexpr int kNoHost = -1;

// Copies the URL's first kUrlHostWindow bytes into window (kHostBufferSize
// bytes, NUL-terminated) and returns where a host begins in it: after the
// first "//"; null when there is none. url is not null.
const char* HostStart(const char* url, char* window);

// Copies into host (kHostBufferSize bytes) the text between the first "//"
// of the URL's first kUrlHostWindow bytes and the next "/" (or, when no "/" follows,
// the next backslash), in the URL's letter case, and returns its length.
// kNoHost when there is no "//". url is not null.
int ExtractHost(const char* url, char* host);

// The Levenshtein distance over bytes, compared exactly; -1 when memory for
// the distance table cannot be had.
int EditDistance(const char* a, const char* b);

// Cutoffs up to this one need no heap.
constexpr int kMaxEditCutoff = 16;

// EditDistance when it is at most cutoff (0 or more), cutoff + 1 when it is
// more. Only cells within cutoff of the diagonal are computed, and the walk
// stops at the first row where all of them exceed it. Allocates nothing up
// to kMaxEditCutoff; above, -1 when memory is short, as EditDistance.
int BoundedEditDistance(const char* a, const char* b, int cutoff);

// Position by position: +100 where the bytes differ but are confusable
// (0 O o; 1 I L i l |), -50 where they differ otherwise. The longer string
// is walked whole; each position past the end of the shorter one counts
// -50, and nothing past either string's end is read.
int ConfusableScore(const char* a, const char* b);

// The confusable class of a byte: 1 for 0 O o, 2 for 1 I L i l |, 0 for any
// other. Two bytes score +100 when they differ within one class.
int ConfusableClass(char c);

// The tests that make a host a lookalike of a sensitive entry, in the order
// they run; an entry is reported by the first test it fails.
enum LookalikeTest {
    LOOKALIKE_PASSES = 0, // a lookalike
    LOOKALIKE_LENGTH,     // not the host's length
    LOOKALIKE_SAME_SITE,  // distance 0: the host is the site itself
    LOOKALIKE_TOO_FAR,    // distance over the threshold
    LOOKALIKE_SCORE       // score 0 or less
};

struct LookalikeOutcome {
    LookalikeTest failed = LOOKALIKE_LENGTH;
    int distance = 0; // when the length passed: the distance, or maxDistance + 1 when over it
    int score = 0;    // only when the distance passed
};

// The lookalike test of one entry against a host, both upper-cased and
// NUL-terminated: the same length, an edit distance of 1 to maxDistance (at
// most kMaxEditCutoff), then a confusable score above 0, each test run only
// when those before it passed.
LookalikeOutcome TestLookalike(const char* host, std::size_t hostLength, const char* entry,
                               std::size_t entryLength, int maxDistance);

} // namespace pelorin

#endif // PELORIN_LOOKALIKE_H
