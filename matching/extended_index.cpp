// The extended lookalike test's index: key tables of entry variants, and the scan of a host's names
// against them.
#include "extended_index.h"

#include <algorithm>
#include <cstring>

#include "extended_lookalike.h"
#include "text.h"

namespace pelorin {

namespace {

// Polynomial hashes over bytes, modulo 2^64: a hash of any range of a text
// and of a range less one byte comes from the text's prefix hashes at once.
constexpr std::uint64_t kHashBase = 0x9E3779B97F4A7C15ULL;

// Fills length + 1 values, prefix[i] being the hash of the first i bytes. The 1 added to each byte
// makes a zero byte count too, so texts that differ only by leading zero bytes do not share a hash
// by construction.
void PrefixHashes(const char* text, std::size_t length, std::uint64_t* prefix)
{
    prefix[0] = 0;
    for (std::size_t i = 0; i < length; ++i) {
        prefix[i + 1] = prefix[i] * kHashBase + static_cast<unsigned char>(text[i]) + 1;
    }
}

// Scaling prefix[from] by the base to the power of the range's length lines it up with prefix[to],
// and the difference is what hashing the range alone would give. For [1, 3) of "abc" that is
// prefix[3] - prefix[1] * power[2]. Unsigned wraparound is part of the scheme. from is at most to.
std::uint64_t RangeHash(const std::uint64_t* prefix, const std::uint64_t* power, std::size_t from,
                        std::size_t to)
{
    return prefix[to] - prefix[from] * power[to - from];
}

// The hash of [from, to) without the byte at skip.
std::uint64_t HashWithout(const std::uint64_t* prefix, const std::uint64_t* power, std::size_t from,
                          std::size_t skip, std::size_t to)
{
    // The part before skip is shifted by the number of bytes after it, as if the two parts were
    // adjacent: "abc" without "b" is the hash of "a" times power[1] plus the hash of "c".
    return RangeHash(prefix, power, from, skip) * power[to - skip - 1] +
           RangeHash(prefix, power, skip + 1, to);
}

// Deleting any byte of a run of equal bytes gives one text: only the first
// of each run is deleted.
bool StartsRun(const char* text, std::size_t from, std::size_t at)
{
    // In "AABC" positions 0 and 1 both leave "ABC", so only 0 counts. The test against from comes
    // first, as there may be no byte before it.
    return at == from || text[at] != text[at - 1];
}

} // namespace

// One scan's host form, its names and what has been found so far.
struct ExtendedLookalikeIndex::Scan {
    char host[kHostBufferSize];
    std::size_t length;
    std::uint64_t prefix[kHostBufferSize + 1];
    char skeleton[kHostBufferSize];
    std::uint64_t skeletonPrefix[kHostBufferSize + 1];
    std::size_t skeletonLength;
    // Name k begins after the k-th dot, in the host and in its skeleton; the
    // skeleton of a name is the end of the host's, as no pair holds a dot.
    std::uint16_t nameStart[kHostBufferSize];
    std::uint16_t skeletonStart[kHostBufferSize];
    // Name k has names - k labels, which is how the label checks get a name's count without
    // reading its text.
    std::size_t names;
    int maxDistance;
    // The lowest list index found so far, kNoEntry before the first find. Later tests take only
    // entries below it, so the result does not depend on the order in which names and kinds are
    // tried.
    std::uint32_t best;
};

namespace {

// The entries of the same-length index, filtered by their labels, by slot.
// An entry's label count where it is more than any name's: a name of
// kMaxHostLength bytes has fewer labels than that.
constexpr std::uint16_t kManyLabels = 0xFFFF;
static_assert(kMaxHostLength < kManyLabels, "a name's label count fits below kManyLabels");

struct SameLengthFilter {
    const std::uint16_t* labels;
    std::size_t nameLabels;
    std::uint32_t best;
};

// Rejects entries that cannot improve the result or that have more labels than the name. Labels
// are read by slot, not by list index; an empty entry's kManyLabels is above any name's count, so
// it fails here.
bool AcceptSameLength(std::uint32_t entry, std::uint32_t slot, const void* context)
{
    const SameLengthFilter* filter = static_cast<const SameLengthFilter*>(context);
    return entry < filter->best && filter->labels[slot] <= filter->nameLabels;
}

} // namespace

// m_scoring is left alone, since Build sets it again. The null m_list is what makes Match return 0
// on an empty index.
void ExtendedLookalikeIndex::Clear()
{
    m_list = nullptr;
    m_sameLength.Clear();
    m_labels.Clear();
    m_length.Clear();
    m_power.Clear();
    m_exact.Clear();
    m_skeleton.Clear();
    m_dropped.Clear();
    m_fewestLabels = 0;
}

// Files every non-empty slot under its text, its skeleton and its one-byte-shorter variants. Build
// must have filled m_power and sized m_length before this runs, and it clears what a failure here
// leaves half done.
bool ExtendedLookalikeIndex::FileEntries(const RuleList& list)
{
    const std::size_t count = m_sameLength.Slots();
    PodArray<KeySlots::Keyed> exact;
    PodArray<KeySlots::Keyed> skeleton;
    PodArray<KeySlots::Keyed> dropped;
    // Each slot gives at most one exact and one skeleton key, so these are reserved up front; the
    // number of shortened variants depends on the texts, so dropped grows as it goes.
    if (!m_labels.Reset(count) || !exact.Reserve(count) || !skeleton.Reserve(count)) {
        return false;
    }
    std::uint64_t prefix[kHostBufferSize + 1];
    char skeletonText[kHostBufferSize];
    bool any = false;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t slot = static_cast<std::uint32_t>(k);
        const std::size_t length = list.LengthAt(m_sameLength.EntryAt(slot));
        const char* upper = m_sameLength.UpperAt(slot);
        // An empty entry is never tested: it has more labels than any name.
        m_labels[k] = kManyLabels;
        if (length == 0) {
            continue;
        }
        const std::size_t labels = LabelCount(upper, length);
        m_labels[k] = labels < kManyLabels ? static_cast<std::uint16_t>(labels) : kManyLabels;
        // The first non-empty entry sets the minimum whatever its count; otherwise the initial 0
        // would stay the smallest.
        m_fewestLabels = !any || labels < m_fewestLabels ? labels : m_fewestLabels;
        any = true;
        m_length[length] = 1;
        const std::uint32_t filed = static_cast<std::uint32_t>(k);
        PrefixHashes(upper, length, prefix);
        const KeySlots::Keyed text = {prefix[length], filed};
        const std::size_t skeletonLength = Skeleton(upper, length, skeletonText);
        PrefixHashes(skeletonText, skeletonLength, prefix);
        const KeySlots::Keyed confusable = {prefix[skeletonLength], filed};
        if (!exact.Append(&text, 1) || !skeleton.Append(&confusable, 1)) {
            return false;
        }
        // DecideKind accepts a dropped character only if the part before the last dot has
        // changedLetters bytes. That part is never longer than the entry, so shorter entries need
        // no variants.
        if (length < m_scoring.changedLetters) {
            continue;
        }
        // The skeleton's hashes overwrote prefix, so the text is hashed again before its variants
        // are derived.
        PrefixHashes(upper, length, prefix);
        for (std::size_t at = 0; at < length; ++at) {
            const KeySlots::Keyed variant = {HashWithout(prefix, m_power.Data(), 0, at, length),
                                             filed};
            if (StartsRun(upper, 0, at) && !dropped.Append(&variant, 1)) {
                return false;
            }
        }
    }
    return m_exact.Build(exact.Data(), exact.Count()) &&
           m_skeleton.Build(skeleton.Data(), skeleton.Count()) &&
           m_dropped.Build(dropped.Data(), dropped.Count());
}

bool ExtendedLookalikeIndex::Build(const RuleList& list, const LookalikeScoring& scoring)
{
    Clear();
    m_scoring = scoring;
    if (!m_length.Reset(kMaxHostLength + 2) || !m_power.Reset(kHostBufferSize + 1) ||
        !m_sameLength.Build(list)) {
        Clear();
        return false;
    }
    // The powers must be in place before FileEntries, whose HashWithout calls read them.
    m_power[0] = 1;
    for (std::size_t i = 1; i < m_power.Count(); ++i) {
        m_power[i] = m_power[i - 1] * kHashBase;
    }
    if (!FileEntries(list)) {
        Clear();
        return false;
    }
    // Set last, so that Match sees a list only once every table is complete.
    m_list = &list;
    return true;
}

// A matching key only proposes an entry. DecideLookalike then reads the real texts, so two texts
// that share a hash cost a wasted test and not a wrong match. The index and label checks come
// first because they are cheap.
void ExtendedLookalikeIndex::Candidates(Scan& scan, std::size_t name, const KeySlots& table,
                                        std::uint64_t key) const
{
    const std::size_t start = scan.nameStart[name];
    const std::size_t nameLabels = scan.names - name;
    table.Find(key, [&](std::uint32_t filed) {
        const std::uint32_t entry = m_sameLength.EntryAt(filed);
        LookalikeEvidence evidence;
        if (entry < scan.best && m_labels[filed] <= nameLabels &&
            DecideLookalike(scan.host + start, scan.length - start, m_sameLength.UpperAt(filed),
                            m_list->LengthAt(entry), scan.maxDistance, m_scoring,
                            &evidence) != KIND_NONE) {
            scan.best = entry;
        }
        // Goes on after a hit too, as another entry under the same key may stand earlier in the
        // list.
        return true;
    });
}

// Same-length imitations are searched directly; the other kinds are turned into keys for the three
// tables. A find lowers scan.best at once, which spares later candidates the full test.
void ExtendedLookalikeIndex::TryName(Scan& scan, std::size_t name) const
{
    const std::size_t start = scan.nameStart[name];
    const std::size_t length = scan.length - start;
    const std::uint64_t* power = m_power.Data();
    const SameLengthFilter filter = {m_labels.Data(), scan.names - name, scan.best};
    // The filter holds a copy of scan.best, so it has to be made anew for each name.
    const std::uint32_t same = m_sameLength.FirstOfLength(
        scan.host + start, length, scan.maxDistance, AcceptSameLength, &filter, nullptr);
    if (same != SensitiveIndex::kNoEntry) {
        scan.best = same;
    }
    // A name's skeleton runs from skeletonStart to the end of the host's skeleton, so its hash
    // needs no new pass over the text.
    Candidates(
        scan, name, m_skeleton,
        RangeHash(scan.skeletonPrefix, power, scan.skeletonStart[name], scan.skeletonLength));
    // One byte inserted: the name less one byte is an entry.
    const std::size_t shortest = m_scoring.keptLetters < m_scoring.changedLetters
                                     ? m_scoring.keptLetters
                                     : m_scoring.changedLetters;
    // Hyphens and doubled letters need keptLetters, other insertions changedLetters; the smaller
    // one decides whether to look at all, and DecideKind applies the exact one. length is at least
    // 1, because BrowserHost trims trailing dots, so the subtraction does not wrap.
    if (length - 1 >= shortest && m_length[length - 1] != 0) {
        for (std::size_t at = start; at < scan.length; ++at) {
            if (StartsRun(scan.host, start, at)) {
                Candidates(scan, name, m_exact,
                           HashWithout(scan.prefix, power, start, at, scan.length));
            }
        }
    }
    // One byte dropped: the name is an entry less one byte.
    if (length + 1 >= m_scoring.changedLetters && length + 1 <= kMaxHostLength &&
        m_length[length + 1] != 0) {
        // The whole name is looked up among the shortened entries: "EXAMLE.COM" has the key filed
        // for "EXAMPLE.COM" without its "P".
        Candidates(scan, name, m_dropped, RangeHash(scan.prefix, power, start, scan.length));
    }
    // Embedded: the name begins with an entry and "." or "-".
    for (std::size_t end = start + m_scoring.keptLetters; end < scan.length; ++end) {
        // With "EXAMPLE.COM" filed, the name "EXAMPLE.COM-LOGIN.NET" is looked up by its first 11
        // bytes when end reaches the "-". m_length spares the lookup where no entry has that
        // length.
        if ((scan.host[end] == '.' || scan.host[end] == '-') && m_length[end - start] != 0) {
            Candidates(scan, name, m_exact, RangeHash(scan.prefix, power, start, end));
        }
    }
}

// Runs the decision again for the chosen entry alone, from the longest name down, so the evidence
// comes from the first name that imitates it. The loop stops once a name has fewer labels than the
// entry, as the names after it have fewer still.
void ExtendedLookalikeIndex::Evidence(const Scan& scan, std::uint32_t entry, MatchInfo* info) const
{
    const std::uint32_t filed = m_sameLength.SlotOf(entry, m_list->LengthAt(entry));
    for (std::size_t name = 0; name < scan.names && scan.names - name >= m_labels[filed]; ++name) {
        const std::size_t start = scan.nameStart[name];
        LookalikeEvidence evidence;
        evidence.nameStart = start;
        if (DecideLookalike(scan.host + start, scan.length - start, m_sameLength.UpperAt(filed),
                            m_list->LengthAt(entry), scan.maxDistance, m_scoring,
                            &evidence) != KIND_NONE) {
            info->lookalike = evidence;
            info->distance = evidence.distance;
            info->score = evidence.score;
            return;
        }
    }
}

int ExtendedLookalikeIndex::Match(const char* url, char* buffer, int maxDistance,
                                  MatchInfo* info) const
{
    if (m_list == nullptr || maxDistance < 1 || maxDistance > kMaxEditCutoff) {
        return 0;
    }
    Scan scan; // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as used
    const int hostLength = BrowserHost(url, scan.host);
    if (hostLength <= 0) {
        return 0;
    }
    scan.length = static_cast<std::size_t>(hostLength);
    scan.maxDistance = maxDistance;
    scan.best = SensitiveIndex::kNoEntry;
    PrefixHashes(scan.host, scan.length, scan.prefix);
    scan.names = 0;
    scan.skeletonLength = 0;
    for (std::size_t start = 0; start <= scan.length;) {
        const char* dot =
            static_cast<const char*>(std::memchr(scan.host + start, '.', scan.length - start));
        const std::size_t end =
            dot != nullptr ? static_cast<std::size_t>(dot - scan.host) : scan.length;
        scan.nameStart[scan.names] = static_cast<std::uint16_t>(start);
        scan.skeletonStart[scan.names] = static_cast<std::uint16_t>(scan.skeletonLength);
        ++scan.names;
        scan.skeletonLength +=
            Skeleton(scan.host + start, end - start, scan.skeleton + scan.skeletonLength);
        if (end < scan.length) {
            scan.skeleton[scan.skeletonLength++] = '.';
        }
        start = end + 1;
    }
    PrefixHashes(scan.skeleton, scan.skeletonLength, scan.skeletonPrefix);
    // The site itself and its subdomains are never lookalikes.
    for (std::size_t name = 0; name < scan.names; ++name) {
        const std::size_t start = scan.nameStart[name];
        bool own = false;
        // This pass covers all names before any is tried, since a long name could imitate one
        // entry while a shorter one is itself an entry. The bytes are compared as well, so a
        // shared hash alone cannot suppress a match.
        m_exact.Find(
            RangeHash(scan.prefix, m_power.Data(), start, scan.length), [&](std::uint32_t filed) {
                own = m_list->LengthAt(m_sameLength.EntryAt(filed)) == scan.length - start &&
                      std::memcmp(m_sameLength.UpperAt(filed), scan.host + start,
                                  scan.length - start) == 0;
                return !own;
            });
        if (own) {
            return 0;
        }
    }
    // Names only get shorter in labels, so the first one below the smallest entry count ends the
    // search.
    for (std::size_t name = 0; name < scan.names && scan.names - name >= m_fewestLabels; ++name) {
        TryName(scan, name);
    }
    if (scan.best == SensitiveIndex::kNoEntry) {
        return 0;
    }
    CopyMatchedRule(buffer, m_list->At(scan.best), m_list->LengthAt(scan.best));
    // The evidence costs a second decision, so it is worked out only when the caller asks for it.
    if (info != nullptr) {
        info->index = scan.best;
        Evidence(scan, scan.best, info);
    }
    return 1;
}

std::size_t ExtendedLookalikeIndex::MemoryBytes() const
{
    return m_sameLength.MemoryBytes() + m_labels.Bytes() + m_length.Bytes() + m_power.Bytes() +
           m_exact.MemoryBytes() + m_skeleton.MemoryBytes() + m_dropped.MemoryBytes();
}

} // namespace pelorin
