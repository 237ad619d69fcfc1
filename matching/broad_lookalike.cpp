// The broad lookalike test read straight: names decoded, their registrable domains, and the kinds
// of imitation of one entry.
#include "broad_lookalike.h"

#include <cstring>

#include "public_suffix.h"
#include "text.h"

namespace pelorin {

namespace {

// The lengths are compared first, so memcmp never reads past the shorter text and a mere prefix is
// not a match.
bool SameBytes(const char* a, std::size_t aLength, const char* b, std::size_t bLength)
{
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

// The two registrable labels as DecideBroad hands them to the kinds below: their skeletons, not
// their decoded text. The pointers borrow from the two BroadNames, and lengths and offsets are in
// bytes.
struct Labels {
    const char* host;
    std::size_t hostLength;
    const char* entry;
    std::size_t entryLength;
};

// The host's label has the character [at, next) added to the entry's: a
// hyphen, a character written twice, or another one.
int Added(const Labels& l, std::size_t at, std::size_t next, const BroadScoring& scoring,
          std::size_t size)
{
    // The hyphen goes first, so "a--b" against "a-b" is a hyphen and not a doubled character. A
    // skeleton too short for its kind gives KIND_NONE here; it does not fall back to inserted.
    if (next - at == 1 && l.host[at] == '-') {
        return size >= scoring.hyphen ? KIND_HYPHEN : KIND_NONE;
    }
    // The shared prefix swallows the first copy of a doubled character, so the copy to compare
    // with lies just before at. "gardden" against "garden" differs at 4, and the character at 3 is
    // the same "d". At 0 there is nothing before.
    const std::size_t previous = at > 0 ? CharacterStart(l.host, at - 1) : at;
    if (at > 0 && SameBytes(l.host + previous, at - previous, l.host + at, next - at)) {
        return size >= scoring.doubled ? KIND_DOUBLED : KIND_NONE;
    }
    return size >= scoring.inserted ? KIND_INSERTED : KIND_NONE;
}

// The UTF-8 sequence that begins at text[at] (well formed), to out.
char* CopyCharacter(const char* text, std::size_t length, std::size_t at, char* out)
{
    // Returns the place after the copied bytes and writes no NUL; the caller ends the string.
    const std::size_t end = NextCharacter(text, length, at);
    std::memcpy(out, text + at, end - at);
    return out + (end - at);
}

// The start of the first character in which a and b differ, or the shorter's length.
std::size_t FirstDifferentCharacter(const char* a, std::size_t aLength, const char* b,
                                    std::size_t bLength)
{
    const std::size_t shorter = aLength < bLength ? aLength : bLength;
    const std::size_t at = FirstDifference(a, b, shorter);
    // Bytes can first differ inside a UTF-8 sequence: two Cyrillic letters may share their lead
    // byte and differ in the second. Stepping back to the character's start keeps the later copies
    // and comparisons on whole characters.
    return at < shorter ? CharacterStart(a, at) : at;
}

// The first character in which the two registrable labels differ, as
// "а/a", and where it is in the host's label.
void DescribeDifference(const BroadName& host, const BroadName& entry, LookalikeEvidence* evidence)
{
    // This compares the decoded labels and not the skeletons, since for a confusable host the
    // skeletons are equal and would show no difference.
    const char* a = host.text + host.registrable;
    const char* b = entry.text + entry.registrable;
    const std::size_t aLength = host.LabelLength();
    const std::size_t bLength = entry.LabelLength();
    const std::size_t at = FirstDifferentCharacter(a, aLength, b, bLength);
    evidence->position = at;
    char* end = evidence->pair;
    // A label that ends at the difference leaves its side of the pair empty, so two equal labels,
    // which the other-suffix kind can pass, give just "/".
    if (at < aLength) {
        end = CopyCharacter(a, aLength, at, end);
    }
    *end++ = '/';
    if (at < bLength) {
        end = CopyCharacter(b, bLength, at, end);
    }
    *end = '\0';
}

// One edit on the skeletons, of the same suffix, a character (a UTF-8
// sequence) at a time: replaced, swapped, one added, one dropped.
int OneEdit(const Labels& l, const BroadScoring& scoring, std::size_t size,
            LookalikeEvidence* evidence)
{
    evidence->distance = 1;
    // This offset counts bytes in the host's skeleton, whereas DescribeDifference counts them in
    // the decoded label. DecideBroad calls here only when the skeletons differ, so there is a
    // difference to find.
    const std::size_t at = FirstDifferentCharacter(l.host, l.hostLength, l.entry, l.entryLength);
    evidence->position = at;
    const std::size_t hostNext = at < l.hostLength ? NextCharacter(l.host, l.hostLength, at) : at;
    const std::size_t entryNext =
        at < l.entryLength ? NextCharacter(l.entry, l.entryLength, at) : at;
    // Each edit below is tried by resuming both labels at a chosen place and asking whether all
    // the rest is equal.
    const auto sameFrom = [&](std::size_t hostAt, std::size_t entryAt) {
        return SameBytes(l.host + hostAt, l.hostLength - hostAt, l.entry + entryAt,
                         l.entryLength - entryAt);
    };
    if (at == l.hostLength || at == l.entryLength) {
        // One ends where the other goes on: one character added or dropped at the end.
        if (at == l.entryLength && hostNext == l.hostLength && at < l.hostLength) {
            // "gardens" against "garden": at is 6, the entry's length, and the host's next
            // character ends at 7, its own length, so exactly one character was added. "gardenn"
            // takes the same path and comes out as doubled.
            return Added(l, at, hostNext, scoring, size);
        }
        // "garde" against "garden": at is 5, the host's length, and the entry's next character
        // ends at 6, its length. More than one missing character fails the entryNext test.
        return at == l.hostLength && entryNext == l.entryLength && at < l.entryLength &&
                       size >= scoring.dropped
                   ? KIND_DROPPED
                   : KIND_NONE;
    }
    // Both sides skip one character: "gardin" against "garden" differs at 4 and agrees again from
    // 5.
    if (sameFrom(hostNext, entryNext)) {
        return size >= scoring.replaced ? KIND_REPLACED : KIND_NONE;
    }
    // Only the host skips a character: "garxden" from 4 equals "garden" from 3.
    if (sameFrom(hostNext, at)) {
        return Added(l, at, hostNext, scoring, size);
    }
    // Only the entry skips a character: "gaden" from 2 equals "garden" from 3.
    if (sameFrom(at, entryNext)) {
        return size >= scoring.dropped ? KIND_DROPPED : KIND_NONE;
    }
    // Swapped: the host holds the entry's next two characters the other way round.
    if (hostNext < l.hostLength && entryNext < l.entryLength) {
        // "gadren" against "garden" differs at 2: the host's "d" is the entry's character at 3,
        // the host's "r" its character at 2, and both go on with "en" from 4. The distance is 2
        // because two places differ.
        const std::size_t hostAfter = NextCharacter(l.host, l.hostLength, hostNext);
        const std::size_t entryAfter = NextCharacter(l.entry, l.entryLength, entryNext);
        const bool swapped =
            SameBytes(l.host + at, hostNext - at, l.entry + entryNext, entryAfter - entryNext) &&
            SameBytes(l.host + hostNext, hostAfter - hostNext, l.entry + at, entryNext - at) &&
            sameFrom(hostAfter, entryAfter);
        evidence->distance = 2;
        return swapped && size >= scoring.swapped ? KIND_SWAPPED : KIND_NONE;
    }
    return KIND_NONE;
}

// The host's label is the entry's joined to a keyword, either side, by a "-" or directly.
int Keyword(const Labels& l, const BroadOptions& options, LookalikeEvidence* evidence)
{
    // Requiring a longer host keeps both memcmp calls below inside the host's label and makes
    // extra at least 1.
    if (options.keyword == nullptr || l.hostLength <= l.entryLength) {
        return KIND_NONE;
    }
    const std::size_t extra = l.hostLength - l.entryLength;
    if (std::memcmp(l.host, l.entry, l.entryLength) == 0) {
        const std::size_t joint = l.host[l.entryLength] == '-' ? 1 : 0;
        // For skeletons "garden-login" and "garden", extra is 6 and joint 1, so the test is asked
        // about the 5 bytes at 7. A bare "garden-" leaves nothing after the joint and is refused.
        if (extra > joint && options.keyword(l.host + l.entryLength + joint, extra - joint,
                                             options.keywordContext)) {
            evidence->position = l.entryLength + joint;
            evidence->length = extra - joint;
            return KIND_KEYWORD;
        }
    }
    // Reached also when the entry's label came first but what followed was no keyword. For
    // "my-garden", extra is 3 and the hyphen at 2 is the joint, so "my" is asked about.
    if (std::memcmp(l.host + extra, l.entry, l.entryLength) == 0) {
        const std::size_t joint = l.host[extra - 1] == '-' ? 1 : 0;
        if (extra > joint && options.keyword(l.host, extra - joint, options.keywordContext)) {
            evidence->position = 0;
            evidence->length = extra - joint;
            return KIND_KEYWORD;
        }
    }
    return KIND_NONE;
}

// The host's label is the entry's followed by the entry's own public suffix without its dots, with
// or without a "-" between. The host's own suffix plays no part.
int Folded(const Labels& l, const BroadName& entry, LookalikeEvidence* evidence)
{
    char folded[kBroadSkeletonRoom];
    const std::size_t size = FoldedSuffixSkeleton(entry, folded);
    if (size == 0 || l.hostLength <= l.entryLength ||
        std::memcmp(l.host, l.entry, l.entryLength) != 0) {
        return KIND_NONE;
    }
    // The host is longer than the entry here, so the byte read exists and the subtraction below
    // cannot go under 0. For "garden-com" the 3 bytes from 7 are compared with the folded suffix,
    // while the position reported is 6, the hyphen.
    const std::size_t joint = l.host[l.entryLength] == '-' ? 1 : 0;
    if (SameBytes(l.host + l.entryLength + joint, l.hostLength - l.entryLength - joint, folded,
                  size)) {
        evidence->position = l.entryLength;
        return KIND_FOLDED;
    }
    return KIND_NONE;
}

// The host holds, from a label before its registrable domain on, the
// entry's registrable domain followed by "." or "-".
bool Embeds(const BroadName& host, const BroadName& entry, LookalikeEvidence* evidence)
{
    // The comparison is on decoded text, suffix included, so a confusable spelling of the entry is
    // not found here.
    const char* domain = entry.text + entry.registrable;
    const std::size_t size = entry.length - entry.registrable;
    // Only label starts are tried, so "mygarden.com.other.net" does not embed "garden.com".
    for (std::size_t start = 0; start < host.registrable;) {
        const std::size_t end = start + size;
        // The bound on end comes first because it keeps both the byte read and the memcmp inside
        // the host. For "garden.com.other.net" and "garden.com", start is 0 and end 10, where the
        // "." stands.
        if (end < host.length && (host.text[end] == '.' || host.text[end] == '-') &&
            std::memcmp(host.text + start, domain, size) == 0) {
            evidence->nameStart = start;
            evidence->position = start;
            return true;
        }
        // A dot is sure to be found, since start lies before the registrable domain and a dot
        // comes just before that.
        const char* dot =
            static_cast<const char*>(std::memchr(host.text + start, '.', host.length - start));
        start = static_cast<std::size_t>(dot - host.text) + 1;
    }
    return false;
}

// Lower-cased ASCII of a suffix written in a rules file equals the host's.
bool SameSuffixWord(const char* word, std::size_t length, const char* suffix, std::size_t size)
{
    if (length != size) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (FoldAscii(word[i]) != FoldAscii(suffix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ReadBroadName(const char* name, std::size_t length, BroadName* out)
{
    // Trailing dots must go before the loop below, which would take the end after a last dot for
    // an empty label and refuse the name. A name of dots alone becomes empty and is refused next.
    while (length > 0 && name[length - 1] == '.') {
        --length;
    }
    if (length == 0 || length > kMaxDnsName) {
        return false;
    }
    // Each label's code points, one after another: a label of at most 63
    // bytes decodes to at most 63, and the last label decoded is the
    // registrable one's until a later one follows.
    std::uint32_t codePoints[kMaxDnsName + kMaxLabelCodePoints];
    // 253 bytes hold at most 127 labels, as each but the last needs a byte and a dot; one more
    // element marks the end of the last label, 128 in all.
    std::size_t labelStarts[kMaxDnsName / 2 + 2];
    std::size_t labels = 0;
    std::size_t decoded = 0;
    std::size_t used = 0;
    for (std::size_t start = 0; start <= length;) {
        const char* dot = static_cast<const char*>(std::memchr(name + start, '.', length - start));
        const std::size_t end = dot != nullptr ? static_cast<std::size_t>(dot - name) : length;
        // The limit is on the label as written, so a Punycode label is measured before it is
        // decoded.
        if (end == start || end - start > kMaxDnsLabel) {
            return false;
        }
        // Code points of all labels lie back to back, so that the registrable label can be picked
        // out later without decoding it again. One label that fails refuses the whole name.
        const int count = DecodeLabel(name + start, end - start, codePoints + decoded);
        if (count <= 0) {
            return false;
        }
        if (start != 0) {
            out->text[used++] = '.';
        }
        for (int i = 0; i < count; ++i) {
            const std::uint32_t c = codePoints[decoded + static_cast<std::size_t>(i)];
            if (c < 0x80) {
                out->text[used++] = static_cast<char>(c); // most of a name
            } else {
                used += AppendUtf8(c, out->text + used);
            }
        }
        labelStarts[labels++] = decoded;
        decoded += static_cast<std::size_t>(count);
        start = end + 1;
    }
    // The end mark lets the last label's length be taken as a difference of two starts, like the
    // others.
    labelStarts[labels] = decoded;
    out->text[used] = '\0';
    out->length = used;
    const std::size_t suffixLabels = PublicSuffixLabels(out->text, used);
    std::size_t at = used;
    for (std::size_t label = 0; label < suffixLabels && at > 0; ++label) {
        --at;
        while (at > 0 && out->text[at - 1] != '.') {
            --at;
        }
    }
    out->suffix = at;
    out->registered = suffixLabels < labels;
    out->skeletonLength = 0;
    out->scripts = 0;
    // A name that is all public suffix is still read successfully, but its skeleton is not
    // written, so callers must check registered before using it.
    if (!out->registered) {
        out->registrable = 0;
        return true;
    }
    std::size_t start = at - 1;
    while (start > 0 && out->text[start - 1] != '.') {
        --start;
    }
    out->registrable = start;
    // Labels count from the left: 4 labels less 2 of the suffix make the registrable one index 1.
    const std::size_t label = labels - 1 - suffixLabels;
    const std::uint32_t* points = codePoints + labelStarts[label];
    const std::size_t count = labelStarts[label + 1] - labelStarts[label];
    out->skeletonLength = NameSkeleton(points, count, out->skeleton);
    out->scripts = ScriptsOf(points, count);
    return true;
}

int BroadHost(const char* url, BroadName* out)
{
    char host[kHostBufferSize];
    const int length = BrowserHost(url, host);
    // Zero and the negative answers of BrowserHost pass through unchanged, so a caller can still
    // tell an IP literal from no host.
    if (length <= 0) {
        return length;
    }
    return ReadBroadName(host, static_cast<std::size_t>(length), out)
               ? static_cast<int>(out->length)
               : kNoHost;
}

// The suffix's labels are decoded into one run of code points, and the skeleton is taken of the
// whole run, so that it compares with part of a host's single label. "co.uk" is thus read as
// "couk".
std::size_t FoldedSuffixSkeleton(const BroadName& name, char* out)
{
    std::uint32_t codePoints[kMaxLabelCodePoints];
    std::size_t count = 0;
    std::size_t used = 0;
    for (std::size_t at = name.suffix; at < name.length;) {
        const char* dot =
            static_cast<const char*>(std::memchr(name.text + at, '.', name.length - at));
        const std::size_t end =
            dot != nullptr ? static_cast<std::size_t>(dot - name.text) : name.length;
        const int decoded = DecodeLabel(name.text + at, end - at, codePoints + count);
        // A suffix whose joined labels exceed 63 code points could not stand inside one DNS label;
        // 0 makes Folded answer KIND_NONE.
        if (decoded <= 0 || count + static_cast<std::size_t>(decoded) > kMaxDnsLabel) {
            return 0;
        }
        count += static_cast<std::size_t>(decoded);
        at = end + 1;
    }
    used = NameSkeleton(codePoints, count, out);
    return used;
}

bool OwnsBroadHost(const BroadName& host, const BroadName& entry, const char* ownSuffixes,
                   std::size_t length)
{
    if (!host.registered || !entry.registered) {
        return false;
    }
    // Labels before the registrable domain are ignored, so every subdomain of the entry's domain
    // counts as its own site.
    if (SameBytes(host.text + host.registrable, host.length - host.registrable,
                  entry.text + entry.registrable, entry.length - entry.registrable)) {
        return true;
    }
    // Decoded text is compared and not skeletons, so a confusable label cannot pass as the entry's
    // own under one of its suffixes.
    if (!SameBytes(host.text + host.registrable, host.LabelLength(), entry.text + entry.registrable,
                   entry.LabelLength())) {
        return false;
    }
    // Each turn skips white space, then takes one word. With length 0 the loop does not run and
    // ownSuffixes is not read.
    for (std::size_t at = 0; at < length;) {
        while (at < length && (ownSuffixes[at] == ' ' || ownSuffixes[at] == '\t' ||
                               ownSuffixes[at] == '\n' || ownSuffixes[at] == '\r')) {
            ++at;
        }
        std::size_t end = at;
        while (end < length && ownSuffixes[end] != ' ' && ownSuffixes[end] != '\t' &&
               ownSuffixes[end] != '\n' && ownSuffixes[end] != '\r') {
            ++end;
        }
        // Trailing white space leaves an empty word, which end > at rejects. A word must equal the
        // whole suffix: "uk" does not cover "example.co.uk", but "co.uk" does.
        if (end > at && SameSuffixWord(ownSuffixes + at, end - at, host.text + host.suffix,
                                       host.length - host.suffix)) {
            return true;
        }
        at = end;
    }
    return false;
}

int DecideBroad(const BroadName& host, const BroadName& entry, const BroadOptions& options,
                LookalikeEvidence* evidence)
{
    // Must come first: the skeletons read below are written only for registered names.
    if (!host.registered || !entry.registered) {
        return KIND_NONE;
    }
    const BroadScoring& scoring = options.scoring;
    // Every group of one skeleton and suffix answers alike, whatever its letters.
    const std::size_t size = entry.skeletonLength;
    const bool sameSuffix = SameBytes(host.text + host.suffix, host.length - host.suffix,
                                      entry.text + entry.suffix, entry.length - entry.suffix);
    const bool sameLabel = SameBytes(host.text + host.registrable, host.LabelLength(),
                                     entry.text + entry.registrable, entry.LabelLength());
    // Only the same registrable domain is excluded here. The entry's own suffixes are not among
    // the options, so a caller that has them must ask OwnsBroadHost as well.
    if (sameSuffix && sameLabel) {
        return KIND_NONE;
    }
    // Evidence is gathered in a local, so a kind that is tried and fails leaves the caller's
    // evidence untouched.
    LookalikeEvidence found;
    found.nameStart = host.registrable;
    found.scripts = host.scripts;
    const Labels labels = {host.skeleton, host.skeletonLength, entry.skeleton,
                           entry.skeletonLength};
    const bool sameSkeleton =
        SameBytes(host.skeleton, host.skeletonLength, entry.skeleton, entry.skeletonLength);
    int kind = KIND_NONE;
    // The labels' texts must differ here, as equal ones under the same suffix have returned above;
    // DescribeDifference therefore has a pair to show.
    if (sameSkeleton && sameSuffix) {
        DescribeDifference(host, entry, &found);
        kind = size >= scoring.confusable ? KIND_CONFUSABLE : KIND_NONE;
    }
    // Each later kind runs only while none is found, which gives the order of kinds. A confusable
    // too short for its threshold skips this step, its skeletons being equal, and goes on to the
    // folded kind.
    if (kind == KIND_NONE && sameSuffix && !sameSkeleton) {
        kind = OneEdit(labels, scoring, size, &found);
        if (kind == KIND_NONE && size >= scoring.keyword) {
            kind = Keyword(labels, options, &found);
        }
    }
    // The suffix folded in, under any suffix ("fedex-com.net" too).
    if (kind == KIND_NONE && size >= scoring.folded) {
        kind = Folded(labels, entry, &found);
    }
    // Embeds looks at labels before the host's registrable domain, so this kind can hold whatever
    // the host's own label and suffix are.
    if (kind == KIND_NONE && size >= scoring.embedded && Embeds(host, entry, &found)) {
        kind = KIND_EMBEDDED;
    }
    if (kind == KIND_NONE && sameSkeleton && !sameSuffix && options.otherSuffix &&
        size >= scoring.otherSuffix) {
        // The pair still tells how the labels differ, but the position is then moved to the host's
        // suffix, as an offset in its whole text: 7 for "garden.net" against "garden.com".
        DescribeDifference(host, entry, &found);
        found.position = host.suffix;
        kind = KIND_OTHER_SUFFIX;
    }
    if (kind != KIND_NONE) {
        found.kind = kind;
        *evidence = found;
    }
    return kind;
}

} // namespace pelorin
