// The extended lookalike test read straight: the browser's host form, its names, and the kinds of
// imitation.
#include "extended_lookalike.h"

#include <cstring>

#include "host_syntax.h"
#include "text.h"

namespace pelorin {

namespace {

// Browsers read a host whose last label is a number as an IPv4 address.
bool EndsInNumber(const char* host, std::size_t length)
{
    const std::size_t start = LastLabelStart(host, length);
    return IsNumberLabel(host + start, length - start);
}

// Decodes "%XX" from text into out; "%00" and a lone "%" stay as written,
// so that the host stays a NUL-terminated string.
std::size_t PercentDecode(const char* text, std::size_t length, char* out)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // -1 stands for a missing or invalid digit, and the second digit is read only after a
        // valid first one, so nothing past length is touched.
        const int high = text[i] == '%' && i + 1 < length ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 && i + 2 < length ? HexValue(text[i + 2]) : -1;
        // The two digits are both zero only for "%00". "%2E" gives 2 * 16 + 14 = 46, a dot. Output
        // is not decoded again, so "%2541" becomes "%41".
        if (low >= 0 && (high | low) != 0) {
            out[used++] = static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out[used++] = text[i];
        }
    }
    return used;
}

struct ConfusablePair {
    const char* written;
    char read;
};

// Read alike after the single-character classes are applied.
constexpr ConfusablePair kPairs[] = {{"RN", 'M'}, {"VV", 'W'}, {"CL", 'D'}};

// Expects upper-cased text: a lower-case "i" or "l" would come back unchanged and match nothing
// folded here.
char SkeletonChar(char c)
{
    switch (c) {
    case '0':
        return 'O';
    case '1':
    case 'I':
    case '|':
        return 'L';
    default:
        return c;
    }
}

// Where two names of one skeleton first differ, and how each is spelt
// there: a two-letter pair or one character, as "RN/M" or "1/L".
void DescribePair(const char* name, std::size_t length, const char* entry, std::size_t entryLength,
                  LookalikeEvidence* evidence)
{
    const std::size_t shorter = length < entryLength ? length : entryLength;
    // The texts may differ in length, so only the shorter one's bytes are compared. "RNAIL"
    // against "MAIL" differs at 0 and is described as "RN/M".
    const std::size_t at = FirstDifference(name, entry, shorter);
    evidence->position = at;
    const auto spelling = [at](const char* text, std::size_t size, char* out) {
        for (const ConfusablePair& pair : kPairs) {
            if (at + 1 < size && text[at] == pair.written[0] && text[at + 1] == pair.written[1]) {
                std::memcpy(out, pair.written, 2);
                return out + 2;
            }
        }
        *out = at < size ? text[at] : '?';
        return out + 1;
    };
    char* end = spelling(name, length, evidence->pair);
    *end++ = '/';
    spelling(entry, entryLength, end);
}

bool SameSkeleton(const char* name, std::size_t length, const char* entry, std::size_t entryLength)
{
    char a[kHostBufferSize];
    char b[kHostBufferSize];
    const std::size_t sizeA = Skeleton(name, length, a);
    const std::size_t sizeB = Skeleton(entry, entryLength, b);
    return sizeA == sizeB && std::memcmp(a, b, sizeA) == 0;
}

// Needs length to be one more than the entry's. In "EXAMMPLE" against "EXAMPLE" the first
// difference is at 4 and the byte before it is also "M", so the kind is doubled. An extra "-"
// counts as a hyphen even beside another one.
int OneInserted(const char* name, std::size_t length, const char* entry,
                LookalikeEvidence* evidence)
{
    const std::size_t at = InsertionAt(name, length, entry);
    if (at == length) {
        return KIND_NONE;
    }
    evidence->position = at;
    if (name[at] == '-') {
        return KIND_HYPHEN;
    }
    // at is the first difference, so an equal byte can only stand before it.
    return at > 0 && name[at - 1] == name[at] ? KIND_DOUBLED : KIND_INSERTED;
}

// The first kind that fits wins, so the order of the tests decides what is reported when several
// apply. Fields of evidence may be written on the way to KIND_NONE; DecideLookalike passes a
// scratch copy for that reason.
int DecideKind(const char* name, std::size_t length, const char* entry, std::size_t entryLength,
               int maxDistance, const LookalikeScoring& scoring, LookalikeEvidence* evidence)
{
    const LookalikeOutcome sameLength =
        TestLookalike(name, length, entry, entryLength, maxDistance);
    if (sameLength.failed == LOOKALIKE_PASSES) {
        evidence->distance = sameLength.distance;
        evidence->score = sameLength.score;
        evidence->position = FirstDifference(name, entry, length);
        return KIND_SAME_LENGTH;
    }
    if (SameSkeleton(name, length, entry, entryLength)) {
        DescribePair(name, length, entry, entryLength, evidence);
        // No lengths are passed here, so both texts must end in a NUL. A name meets this by being
        // the tail of the host that BrowserHost fills with zeros.
        evidence->distance = BoundedEditDistance(name, entry, kMaxEditCutoff);
        return KIND_CONFUSABLE;
    }
    const std::size_t editable = EditableLength(entry, entryLength);
    if (length == entryLength + 1) {
        evidence->distance = 1;
        const int kind = OneInserted(name, length, entry, evidence);
        // A stray letter is weaker evidence than a hyphen or a doubled letter, and has its own
        // minimum length. An entry too short for it falls through to the tests below.
        const std::size_t shortest =
            kind == KIND_INSERTED ? scoring.changedLetters : scoring.keptLetters;
        if (kind != KIND_NONE && editable >= shortest) {
            return kind;
        }
    }
    // The roles are swapped: the entry is the longer text, and the position is that of its byte
    // missing from the name.
    if (length + 1 == entryLength && editable >= scoring.changedLetters &&
        InsertionAt(entry, entryLength, name) != entryLength) {
        evidence->distance = 1;
        evidence->position = InsertionAt(entry, entryLength, name);
        return KIND_DROPPED;
    }
    if (editable < scoring.keptLetters) {
        return KIND_NONE;
    }
    // The length check comes first, so name[entryLength] is a byte of the name. For
    // "EXAMPLE.COM-LOGIN.NET" and "EXAMPLE.COM" the position is 11 and the distance the 10 bytes
    // that follow.
    if (length > entryLength && (name[entryLength] == '.' || name[entryLength] == '-') &&
        std::memcmp(name, entry, entryLength) == 0) {
        evidence->distance = static_cast<int>(length - entryLength);
        evidence->position = entryLength;
        return KIND_EMBEDDED;
    }
    return KIND_NONE;
}

} // namespace

std::size_t FirstDifference(const char* a, const char* b, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// shorter holds exactly longerLength - 1 bytes, and longerLength is at least 1. Skips the first
// differing byte of longer and compares the rest: "CAT" and "CT" give 1. A real position is below
// longerLength, so that value can mean that no single insertion fits.
std::size_t InsertionAt(const char* longer, std::size_t longerLength, const char* shorter)
{
    const std::size_t at = FirstDifference(longer, shorter, longerLength - 1);
    const bool rest = std::memcmp(longer + at + 1, shorter + at, longerLength - 1 - at) == 0;
    return rest ? at : longerLength;
}

// Returns the host's length, 0 for an empty host, or one of the codes kNoHost and kIpLiteralHost.
// On the early returns host has not been written.
int BrowserHost(const char* url, char* host)
{
    char urlCopy[kHostBufferSize];
    const char* start = HostStart(url, urlCopy);
    if (start == nullptr) {
        return kNoHost;
    }
    const char* end = start + std::strcspn(start, kAuthorityEnds);
    start = AfterUserInfo(start, end);
    if (start != end && *start == '[') {
        return kIpLiteralHost;
    }
    const char* colon =
        static_cast<const char*>(std::memchr(start, ':', static_cast<std::size_t>(end - start)));
    if (colon != nullptr) {
        if (!AllDigits(colon + 1, static_cast<std::size_t>(end - colon - 1))) {
            return kNoHost;
        }
        end = colon;
    }
    // User info and port are cut off before decoding, so a "%3A" in the host becomes a plain byte
    // of the name and not a port separator.
    std::size_t length = PercentDecode(start, static_cast<std::size_t>(end - start), host);
    UpperAscii(host, length);
    // Trimming after decoding also removes a final dot written as "%2E".
    while (length > 0 && host[length - 1] == '.') {
        --length;
    }
    std::memset(host + length, 0, kHostBufferSize - length);
    return length > 0 && EndsInNumber(host, length) ? kIpLiteralHost : static_cast<int>(length);
}

// The length of what stands before the last dot: 7 for "EXAMPLE.COM", and the whole length where
// there is no dot.
std::size_t EditableLength(const char* entry, std::size_t length)
{
    std::size_t end = length;
    while (end > 0 && entry[end - 1] != '.') {
        --end;
    }
    return end > 0 ? end - 1 : length;
}

// Counts dots plus one, so an empty text has one label.
std::size_t LabelCount(const char* name, std::size_t length)
{
    std::size_t count = 1;
    for (std::size_t i = 0; i < length; ++i) {
        count += name[i] == '.' ? 1 : 0;
    }
    return count;
}

const char* LookalikeKindName(int kind)
{
    // Indexed by kind, so the strings must keep the order of the kind values and there must be one
    // for each below kLookalikeKindCount.
    static const char* const names[] = {
        "",         "same length", "confusable", "hyphen",  "doubled", "inserted",    "dropped",
        "embedded", "replaced",    "swapped",    "keyword", "folded",  "other suffix"};
    return kind > KIND_NONE && kind < kLookalikeKindCount ? names[kind] : "";
}

// Pairs are matched on the output, so a folded character can complete one: "C1" becomes "CL" and
// then "D". Each input byte adds at most one output byte, so out needs no more than length bytes.
std::size_t Skeleton(const char* text, std::size_t length, char* out)
{
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = SkeletonChar(text[i]);
        out[used++] = c;
        if (used < 2) {
            continue;
        }
        for (const ConfusablePair& pair : kPairs) {
            if (out[used - 2] == pair.written[0] && c == pair.written[1]) {
                out[used - 2] = pair.read;
                --used;
                break;
            }
        }
    }
    return used;
}

int DecideLookalike(const char* name, std::size_t length, const char* entry,
                    std::size_t entryLength, int maxDistance, const LookalikeScoring& scoring,
                    LookalikeEvidence* evidence)
{
    if (entryLength == 0 || (length == entryLength && std::memcmp(name, entry, length) == 0)) {
        return KIND_NONE;
    }
    LookalikeEvidence found;
    found.nameStart = evidence->nameStart;
    // Works on found, so the caller's evidence stays as it was when no kind applies; nameStart is
    // carried over because the copy replaces the whole struct.
    found.kind = DecideKind(name, length, entry, entryLength, maxDistance, scoring, &found);
    if (found.kind != KIND_NONE) {
        *evidence = found;
    }
    return found.kind;
}

ExtendedEntryOutcome TestExtendedEntry(const char* host, std::size_t length, const char* entry,
                                       std::size_t entryLength, int maxDistance,
                                       const LookalikeScoring& scoring)
{
    ExtendedEntryOutcome out;
    const std::size_t labels = LabelCount(entry, entryLength);
    for (std::size_t start = 0; start <= length;) {
        const char* name = host + start;
        const std::size_t nameLength = length - start;
        // The host's own site outweighs a lookalike found on a longer name.
        if (nameLength == entryLength && std::memcmp(name, entry, nameLength) == 0) {
            // The walk goes on after a pass just to reach this test, which overrides an earlier
            // EXTENDED_PASSES.
            out.result = EXTENDED_OWN_SITE;
            return out;
        }
        if (LabelCount(name, nameLength) >= labels) {
            LookalikeEvidence evidence;
            evidence.nameStart = start;
            if (out.result != EXTENDED_PASSES &&
                DecideLookalike(name, nameLength, entry, entryLength, maxDistance, scoring,
                                &evidence) != KIND_NONE) {
                out.result = EXTENDED_PASSES;
                out.evidence = evidence;
            } else if (out.result == EXTENDED_FEWER_LABELS) {
                // One name with enough labels is enough to leave EXTENDED_FEWER_LABELS; a pass
                // already recorded is not touched.
                out.result = EXTENDED_NO_KIND;
            }
        }
        const void* dot = std::memchr(name, '.', nameLength);
        if (dot == nullptr) {
            break;
        }
        start = static_cast<std::size_t>(static_cast<const char*>(dot) - host) + 1;
    }
    return out;
}

} // namespace pelorin
