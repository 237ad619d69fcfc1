// The broad lookalike test, chosen by the rules file: names read as a
// reader sees them (Punycode and UTF-8 decoded, confusable skeletons), the
// registrable domain by the Public Suffix List, and the kinds of imitation
// that typosquats use. Pure functions over one host and one entry; the
// prepared index is BroadLookalikeIndex.
#ifndef PELORIN_BROAD_LOOKALIKE_H
#define PELORIN_BROAD_LOOKALIKE_H

#include <cstddef>

#include "extended_lookalike.h"
#include "match_info.h"
#include "unicode_name.h"

namespace pelorin {

// A name that DNS could not resolve is no lookalike: a label of more than 63
// bytes, or more than 253 bytes in all.
constexpr std::size_t kMaxDnsLabel = 63;
constexpr std::size_t kMaxDnsName = 253;

// A host or an entry as the broad test reads it.
struct BroadName {
    // The labels decoded, lower-case, UTF-8, one "." between two.
    char text[kMaxDnsName * 4 + 1];
    std::size_t length;
    bool registered;         // it has a registrable domain: a label before its public suffix
    std::size_t registrable; // where the registrable domain (and its first label) begins
    std::size_t suffix;      // where the public suffix begins
    // NameSkeleton of the registrable label, and that label's scripts.
    char skeleton[kMaxDnsLabel * kMaxSkeletonBytes]; // kBroadSkeletonRoom
    std::size_t skeletonLength;
    unsigned scripts;

    std::size_t LabelLength() const { return suffix - 1 - registrable; }
};

// Reads name (length bytes, as a host or a rules file writes it, in any
// letter case; trailing dots dropped) into out. False when it is no name a
// browser would resolve: empty, an empty label, a label or the whole longer
// than DNS allows, or a label that does not decode (DecodeLabel).
bool ReadBroadName(const char* name, std::size_t length, BroadName* out);

// The host a browser would connect to (BrowserHost) read as a BroadName:
// its length, or kNoHost / kIpLiteralHost as BrowserHost answers, kNoHost
// too when ReadBroadName refuses it. url is not null.
int BroadHost(const char* url, BroadName* out);

// The shortest skeleton of an entry's registrable label, in bytes, that each kind
// accepts: below them everyday names imitate an entry by chance. Chosen
// from the evaluation that the benchmark runs.
struct BroadScoring {
    std::size_t confusable = 1;
    std::size_t replaced = 6;
    std::size_t swapped = 5;
    std::size_t hyphen = 4;
    std::size_t doubled = 5;
    std::size_t inserted = 6;
    std::size_t dropped = 6;
    std::size_t keyword = 5;
    std::size_t folded = 4;
    std::size_t embedded = 4;
    std::size_t otherSuffix = 5;
};

// Whether skeleton (length bytes, a NameSkeleton) is that of a keyword.
using KeywordTest = bool (*)(const char* skeleton, std::size_t length, const void* context);

struct BroadOptions {
    BroadScoring scoring;
    bool otherSuffix = false; // the file asked for the other-suffix kind
    KeywordTest keyword = nullptr;
    const void* keywordContext = nullptr;
};

// Whether host is entry's own site: the same registrable domain, or the
// entry's registrable label under one of ownSuffixes (length bytes of
// suffixes separated by white space, in any letter case).
bool OwnsBroadHost(const BroadName& host, const BroadName& entry, const char* ownSuffixes,
                   std::size_t length);

// The first kind by which host imitates entry, in this order: confusable,
// replaced, swapped, hyphen, doubled, inserted, dropped, keyword, folded,
// embedded, other suffix; KIND_NONE when none does (its own site included)
// or either has no registrable domain. evidence is filled on a hit.
// Allocates nothing.
int DecideBroad(const BroadName& host, const BroadName& entry, const BroadOptions& options,
                LookalikeEvidence* evidence);

// Room for the skeleton of one label.
constexpr std::size_t kBroadSkeletonRoom = kMaxDnsLabel * kMaxSkeletonBytes;

// The skeleton of name's public suffix with its dots left out, as "fedexcom"
// folds it, to out (kBroadSkeletonRoom bytes); its length, 0 when it would
// not fit.
std::size_t FoldedSuffixSkeleton(const BroadName& name, char* out);

} // namespace pelorin

#endif // PELORIN_BROAD_LOOKALIKE_H
