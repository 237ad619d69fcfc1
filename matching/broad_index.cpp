// The broad lookalike test's index: entries folded by registrable domain and skeleton, key tables
// of their variants, and the scan of a host's registrable label against them.
#include "broad_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "list_hash_key.h"
#include "text.h"

namespace pelorin {

// The empty string ends the list: FileKeywords counts up to it, so a new word goes before it.
// Words that come out with the same skeleton are filed once.
const char* const kShippedKeywords[] = {
    "login",    "logon",    "signin",       "signup",   "secure",   "security",
    "safe",     "ssl",      "account",      "accounts", "verify",   "verification",
    "validate", "confirm",  "confirmation", "auth",     "access",   "admin",
    "wallet",   "support",  "help",         "service",  "services", "app",
    "mobile",   "online",   "update",       "install",  "download", "register",
    "enroll",   "recovery", "restore",      "unlock",   "user",     "customer",
    "portal",   "center",   "connect",      "sync",     "pay",      "payment",
    "payments", "billing",  "bank",         "banking",  "mail",     "webmail",
    "claim",    "bonus",    "reward",       "rewards",  "gift",     "promo",
    "official", "team",     "alert",        "notice",   "view",     "summary",
    "click",    "group",    "business",     "web",      "www",      "crypto",
    "airdrop",  "token",    "nft",          "swap",     "defi",     "dapp",
    "live",     "agree",    "blue",         "cdn",      "choose",   "find",
    "http",     "https",    "https-www",    "my",       "ww",       "cl",
    ""};

namespace {

// The room of hashes a scan needs: the longest skeleton or text hashed.
constexpr std::size_t kHashedRoom = kBroadSkeletonRoom + 1;

bool Add(PodArray<KeySlots::Keyed>& pairs, std::uint64_t key, std::uint32_t value)
{
    const KeySlots::Keyed pair = {key, value};
    return pairs.Append(&pair, 1);
}

// Writes no terminating zero; the caller must have length bytes of room at out and carry the
// length itself.
std::size_t LowerInto(const char* text, std::size_t length, char* out)
{
    std::memcpy(out, text, length);
    LowerAscii(out, length);
    return length;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// One scan's host, the entry being checked and what has been found.
struct BroadLookalikeIndex::Scan {
    // Match fills host once, and the hashes below are taken from it. The entry after it is
    // scratch, overwritten for each candidate that TryGroup checks.
    BroadName host;
    BroadName entry;
    std::uint64_t prefix[kHashedRoom];     // of the host's skeleton
    std::uint64_t textPrefix[kHashedRoom]; // of the host's text
    std::uint64_t suffix;                  // hash of the host's suffix
    std::uint32_t best;
};

namespace {

// Polynomial hashes in the base modulo 2^61 - 1, each byte one more than its value.
void PrefixHashes(const char* text, std::size_t length, std::uint64_t base, std::uint64_t* prefix)
{
    // prefix needs length + 1 slots, as prefix[i] is the hash of the first i bytes. For "ab" the
    // slots are 0, 98 and 98 * base + 99.
    prefix[0] = 0;
    for (std::size_t i = 0; i < length; ++i) {
        prefix[i + 1] =
            Reduce61(MulMod61(prefix[i], base) + static_cast<unsigned char>(text[i]) + 1);
    }
}

// Takes the bytes before from out of the longer prefix, without reading the text again. For "ab"
// from 1 to 2, 98 * base + 99 less 98 * base leaves 99, the hash of "b" alone. kPrime61 is added
// first so that the unsigned subtraction does not wrap.
std::uint64_t RangeHash(const std::uint64_t* prefix, const std::uint64_t* power, std::size_t from,
                        std::size_t to)
{
    return Reduce61(prefix[to] + kPrime61 - MulMod61(prefix[from], power[to - from]));
}

// The hash of text less its bytes [from, to): in the whole's, prefix[to]
// (weighted by the rest's length) gives way to prefix[from].
std::uint64_t HashWithout(const std::uint64_t* prefix, const std::uint64_t* power,
                          std::size_t length, std::size_t from, std::size_t to)
{
    // For "abc" without [1, 2), the inner difference is 98 - (98 * base + 99). Times base and
    // added to the whole's hash, it leaves 98 * base + 100, which is the hash of "ac".
    return Reduce61(prefix[length] +
                    MulMod61(Reduce61(prefix[from] + kPrime61 - prefix[to]), power[length - to]));
}

// Calls each with the hash of text (a skeleton, whose prefix hashes are
// given) less one character, a UTF-8 sequence, so that a character replaced
// by one of another byte length still meets its original. Deleting any
// character of a run of equal ones gives one text: only the first of each run
// is deleted. False as soon as each is.
template <typename Each>
bool EachDeletion(const char* text, std::size_t length, const std::uint64_t* prefix,
                  const std::uint64_t* power, Each each)
{
    for (std::size_t at = 0, previous = 0; at < length;) {
        const std::size_t next = NextCharacter(text, length, at);
        // previous is where the character before this one starts. In "aab" the second "a" is
        // passed over, since deleting it gives the same "ab" as deleting the first.
        const bool repeats = at > 0 && next - at == at - previous &&
                             std::memcmp(text + previous, text + at, next - at) == 0;
        if (!repeats && !each(HashWithout(prefix, power, length, at, next))) {
            return false;
        }
        previous = at;
        at = next;
    }
    return true;
}

// A plain function that the options can hold as a pointer; context must be the index itself, which
// Build stores beside it.
bool KeywordThunk(const char* skeleton, std::size_t length, const void* context)
{
    return static_cast<const BroadLookalikeIndex*>(context)->IsKeyword(skeleton, length);
}

} // namespace

// The same polynomial as PrefixHashes and RangeHash, so a key filed from a separate string here is
// met by a range of a longer text hashed there. Changing one of them without the others makes
// lookups miss.
std::uint64_t BroadLookalikeIndex::Hash(const char* text, std::size_t length) const
{
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < length; ++i) {
        hash = Reduce61(MulMod61(hash, m_base) + static_cast<unsigned char>(text[i]) + 1);
    }
    return hash;
}

// Equals Hash of the text with its ASCII letters folded, without making a copy. FileEntries uses
// it to spot entries that differ only in case.
std::uint64_t BroadLookalikeIndex::FoldedHash(const char* text, std::size_t length) const
{
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < length; ++i) {
        hash =
            Reduce61(MulMod61(hash, m_base) + static_cast<unsigned char>(FoldAscii(text[i])) + 1);
    }
    return hash;
}

// Appends the group number to the suffix's hash as if it were one more character, so one table can
// be keyed by label group and suffix together.
std::uint64_t BroadLookalikeIndex::PairKey(std::uint32_t labelGroup, std::uint64_t suffix) const
{
    return Reduce61(MulMod61(suffix, m_base) + labelGroup + 1);
}

// Runs at the start of Build and again when it fails. With m_list null, Match answers 0 at once.
// The first, last and shape marks need zeroing too, because filing only ever sets them.
void BroadLookalikeIndex::Clear()
{
    m_list = nullptr;
    m_power.Clear();
    m_groups.Clear();
    m_labelGroups.Clear();
    m_owned.Clear();
    m_text.Clear();
    m_words.Clear();
    m_variants.Clear();
    m_variantFilter.Clear();
    m_suffixed.Clear();
    m_folded.Clear();
    m_foldedSuffixes.Clear();
    m_domainKeys.Clear();
    m_keywordKeys.Clear();
    std::memset(m_wordFirst, 0, sizeof(m_wordFirst));
    std::memset(m_wordLast, 0, sizeof(m_wordLast));
    std::memset(m_wordShapes, 0, sizeof(m_wordShapes));
}

bool BroadLookalikeIndex::IsKeyword(const char* skeleton, std::size_t length) const
{
    bool found = false;
    m_keywordKeys.Find(Hash(skeleton, length), [&](std::uint32_t word) {
        const std::uint32_t start = m_words[word];
        // The hash only proposes a word; length and bytes confirm it. The length comes from the
        // next word's offset, which is why m_words holds one offset more than there are words. The
        // search goes on past a word that merely shares the hash.
        found = m_words[word + 1] - start == length &&
                std::memcmp(m_text.Data() + start, skeleton, length) == 0;
        return !found;
    });
    return found;
}

// Must run after FileEntries, whose domains already stand in m_text; the words follow them without
// gaps. Words that are too long or do not decode are skipped, and false is answered only when
// something could not be stored.
bool BroadLookalikeIndex::FileKeywords(const RuleList* keywords)
{
    std::size_t shipped = 0;
    while (kShippedKeywords[shipped][0] != '\0') {
        ++shipped;
    }
    const std::size_t count = shipped + (keywords != nullptr ? keywords->Count() : 0);
    BuildMap seen;
    PodArray<KeySlots::Keyed> pairs;
    std::uint32_t codePoints[kMaxLabelCodePoints];
    char skeleton[kBroadSkeletonRoom];
    if (!seen.Reset(count) || !m_words.Append(nullptr, 0)) {
        return false;
    }
    // The first offset is wherever m_text now ends. If that is 1000 and the first skeleton takes 5
    // bytes, m_words becomes 1000, 1005 and word 0 lies between them.
    const std::uint32_t start = static_cast<std::uint32_t>(m_text.Count());
    if (!m_words.Append(&start, 1)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const char* word = i < shipped ? kShippedKeywords[i] : keywords->At(i - shipped);
        const std::size_t length = std::strlen(word);
        const int decoded = length <= kMaxDnsLabel ? DecodeLabel(word, length, codePoints) : -1;
        if (decoded <= 0) {
            continue;
        }
        const std::size_t size =
            NameSkeleton(codePoints, static_cast<std::size_t>(decoded), skeleton);
        const std::uint64_t key = Hash(skeleton, size);
        bool added = false;
        // The number of words filed so far, as m_words already holds the starting offset.
        const std::uint32_t index = static_cast<std::uint32_t>(m_words.Count() - 1);
        seen.FindOrAdd(key, index, &added);
        const std::uint32_t end = static_cast<std::uint32_t>(m_text.Count() + size);
        // The bytes, the closing offset and the key go in together, and only for a new skeleton;
        // the next word's start depends on this offset.
        if (added && (!m_text.Append(skeleton, size) || !m_words.Append(&end, 1) ||
                      !Add(pairs, key, index))) {
            return false;
        }
        m_wordFirst[static_cast<unsigned char>(skeleton[0])] = 1;
        m_wordLast[static_cast<unsigned char>(skeleton[size - 1])] = 1;
        AddWordShape(skeleton, size);
    }
    return m_keywordKeys.Build(pairs.Data(), pairs.Count());
}

// Gathers keys in plain arrays during one pass over the list and builds the tables at the end.
// Each distinct registrable domain becomes a group, and each distinct label skeleton a label group
// that several domains can share. The pass runs in list order, so the first entry filed for a
// domain or pair is the one with the lowest index.
bool BroadLookalikeIndex::FileEntries(const RuleList& list, const FileOptions& file)
{
    const std::size_t count = list.Count();
    BuildMap texts;
    BuildMap domains;
    BuildMap skeletons;
    BuildMap pairsSeen;
    PodArray<KeySlots::Keyed> variants;
    PodArray<KeySlots::Keyed> suffixed;
    PodArray<KeySlots::Keyed> folded;
    BuildMap foldedSeen;
    BuildMap suffixesSeen;
    PodArray<KeySlots::Keyed> foldedSuffixes;
    char foldedText[kBroadSkeletonRoom];
    PodArray<KeySlots::Keyed> domainKeys;
    // Freed by hand after the loop. Failures inside the loop therefore set ok and let it end; a
    // return there would leak the name.
    BroadName* name = new (std::nothrow) BroadName;
    char lower[kMaxDnsName + 1];
    std::uint64_t prefix[kHashedRoom];
    // Group numbers stay below count, so count < kOwned keeps them apart from the values in
    // m_domainKeys that carry the kOwned mark.
    bool ok = name != nullptr && count < kOwned && texts.Reset(count) && domains.Reset(count) &&
              skeletons.Reset(count) && pairsSeen.Reset(count) && foldedSeen.Reset(count) &&
              suffixesSeen.Reset(count);
    const BroadScoring& scoring = m_options.scoring;
    // Skeletons shorter than the smallest of the three limits file no deletions. With limits of 5,
    // 6 and 7, a skeleton of 4 bytes files only itself and one of 5 files its deletions too.
    const std::size_t oneEdit =
        std::min(std::min(scoring.replaced, scoring.swapped), scoring.dropped);
    for (std::size_t i = 0; ok && i < count; ++i) {
        const std::size_t length = list.LengthAt(i);
        // ownSuffixes runs parallel to the list but can be absent or shorter; an entry beyond its
        // end has no suffixes of its own.
        const char* own = file.ownSuffixes != nullptr && i < file.ownSuffixes->Count()
                              ? file.ownSuffixes->At(i)
                              : "";
        const std::size_t ownLength = std::strlen(own);
        // Entries that differ in letter case alone are one; only the first is filed.
        bool first = false;
        texts.FindOrAdd(FoldedHash(list.At(i), length), 0, &first);
        // A repeated entry that brings suffixes still goes on: its domain is already known, so it
        // adds no group, but its suffixes are filed below. Entries without a registrable domain
        // are skipped, not treated as a failure.
        if ((!first && ownLength == 0) || !ReadBroadName(list.At(i), length, name) ||
            !name->registered) {
            continue;
        }
        const std::uint32_t entry = static_cast<std::uint32_t>(i);
        const char* domain = name->text + name->registrable;
        const std::size_t domainLength = name->length - name->registrable;
        const std::uint64_t suffix = Hash(name->text + name->suffix, name->length - name->suffix);
        bool added = false;
        const std::uint32_t group = static_cast<std::uint32_t>(m_groups.Count());
        domains.FindOrAdd(Hash(domain, domainLength), group, &added);
        if (added) {
            const std::uint64_t skeletonKey = Hash(name->skeleton, name->skeletonLength);
            bool newSkeleton = false;
            // Answers the number already given to this skeleton, or the next free one. A new
            // number is valid only because the label group is appended below in the same round.
            const std::uint32_t labelGroup = skeletons.FindOrAdd(
                skeletonKey, static_cast<std::uint32_t>(m_labelGroups.Count()), &newSkeleton);
            // The domain's bytes are stored here with its skeleton right behind them; TryGroup
            // finds the skeleton at domain + length, so the two appends must stay adjacent and in
            // this order.
            const std::uint32_t held = static_cast<std::uint32_t>(m_text.Count());
            const Group filed = {entry,
                                 labelGroup,
                                 held,
                                 static_cast<std::uint16_t>(domainLength),
                                 static_cast<std::uint16_t>(name->suffix - name->registrable),
                                 static_cast<std::uint16_t>(name->skeletonLength)};
            ok = m_groups.Append(&filed, 1) && m_text.Append(domain, domainLength) &&
                 m_text.Append(name->skeleton, name->skeletonLength) &&
                 Add(domainKeys, Hash(domain, domainLength), group);
            if (newSkeleton) {
                // The low bit of a variant's value tells a whole skeleton from one less a
                // character: label group 5 is filed as 11 for the whole and as 10 for each
                // deletion. Lookups that accept only the whole skeleton test that bit.
                const LabelGroup fresh = {group, kNone, static_cast<std::uint32_t>(suffix)};
                ok = ok && m_labelGroups.Append(&fresh, 1) &&
                     Add(variants, skeletonKey, labelGroup << 1 | 1);
                PrefixHashes(name->skeleton, name->skeletonLength, m_base, prefix);
                ok = ok && (name->skeletonLength < oneEdit ||
                            EachDeletion(name->skeleton, name->skeletonLength, prefix,
                                         m_power.Data(), [&](std::uint64_t key) {
                                             return Add(variants, key, labelGroup << 1);
                                         }));
            } else if (m_labelGroups[labelGroup].second == kNone &&
                       m_labelGroups[labelGroup].suffix != static_cast<std::uint32_t>(suffix)) {
                // Keeps the first later domain whose suffix differs from the first one's. Two such
                // domains are enough, since whatever suffix the host has, at least one of them has
                // another: after .com and .net, a further .org is not kept here.
                m_labelGroups[labelGroup].second = group;
            }
            // Of the domains that share both skeleton and suffix, only the first is filed, so a
            // lookup of the pair yields the lowest entry.
            bool newPair = false;
            pairsSeen.FindOrAdd(PairKey(labelGroup, suffix), group, &newPair);
            ok = ok && (!newPair || Add(suffixed, PairKey(labelGroup, suffix), group));
            const std::size_t foldedLength = FoldedSuffixSkeleton(*name, foldedText);
            const std::uint64_t foldedHash = Hash(foldedText, foldedLength);
            const std::uint64_t foldedKey = PairKey(labelGroup, foldedHash);
            foldedSeen.FindOrAdd(foldedKey, group, &newPair);
            ok = ok && (foldedLength == 0 || !newPair || Add(folded, foldedKey, group));
            bool newSuffix = false;
            // A set of suffix hashes without owners, so that a scan can ask whether the end of a
            // label is some entry's suffix before it knows which entry.
            suffixesSeen.FindOrAdd(foldedHash, 0, &newSuffix);
            if (foldedLength != 0) {
                // Folded suffixes need the same marks as keywords, because Lookups tests the marks
                // before it tries either; an unmarked suffix would be turned away unseen.
                m_wordFirst[static_cast<unsigned char>(foldedText[0])] = 1;
                m_wordLast[static_cast<unsigned char>(foldedText[foldedLength - 1])] = 1;
                AddWordShape(foldedText, foldedLength);
            }
            ok = ok && (foldedLength == 0 || !newSuffix || Add(foldedSuffixes, foldedHash, 0));
        }
        // An entry's own suffixes: its registrable label under each is its own site.
        for (std::size_t at = 0; ok && at < ownLength;) {
            while (at < ownLength && IsSpace(own[at])) {
                ++at;
            }
            std::size_t end = at;
            while (end < ownLength && !IsSpace(own[end])) {
                ++end;
            }
            const std::size_t label = name->LabelLength();
            // False for trailing blanks, where end equals at, and for a name that would not fit in
            // lower. For the domain "example.com" with the suffixes "net co.uk", this files
            // "example.net" and "example.co.uk".
            if (end > at && label + 1 + (end - at) <= kMaxDnsName) {
                char* text = lower;
                std::memcpy(text, domain, label);
                text[label] = '.';
                const std::size_t size =
                    label + 1 + LowerInto(own + at, end - at, text + label + 1);
                const OwnDomain owned = {static_cast<std::uint32_t>(m_text.Count()),
                                         static_cast<std::uint32_t>(size)};
                // The kOwned mark says that the rest of the value is an index into m_owned, not a
                // group. The append comes before the count is read, so Count() - 1 is the domain
                // just added.
                ok = m_owned.Count() < kOwned && m_text.Append(text, size) &&
                     m_owned.Append(&owned, 1) &&
                     Add(domainKeys, Hash(text, size),
                         kOwned | static_cast<std::uint32_t>(m_owned.Count() - 1));
            }
            at = end;
        }
    }
    delete name;
    ok = ok && m_variantFilter.Reset(variants.Count(), 64, BitFilter::kMostBits, kFilterBitsPerKey);
    // The filter has to hold every key of the table, since a key missing from it would hide an
    // entry that the table holds.
    for (std::size_t i = 0; ok && i < variants.Count(); ++i) {
        m_variantFilter.Add(FilterWord(variants[i].key), FilterBits(variants[i].key));
    }
    return ok && m_variants.Build(variants.Data(), variants.Count()) &&
           m_suffixed.Build(suffixed.Data(), suffixed.Count()) &&
           m_folded.Build(folded.Data(), folded.Count()) &&
           m_foldedSuffixes.Build(foldedSuffixes.Data(), foldedSuffixes.Count()) &&
           m_domainKeys.Build(domainKeys.Data(), domainKeys.Count());
}

// The base and its powers must be ready before anything is filed, because all keys are hashed with
// them. The list is kept by pointer and Match reads from it, so it must outlive the index
// unchanged.
bool BroadLookalikeIndex::Build(const RuleList& list, const FileOptions& file,
                                std::uint64_t hashBase, const BroadScoring& scoring)
{
    Clear();
    m_base = hashBase % kPrime61;
    m_options.scoring = scoring;
    m_options.otherSuffix = file.otherSuffix;
    m_options.keyword = KeywordThunk;
    // The options point back at this object, so the index must stay at the same address for as
    // long as it is used.
    m_options.keywordContext = this;
    if (!m_power.Reset(kHashedRoom)) {
        return false;
    }
    // m_power[i] is the base to the power i, the weight by which RangeHash and HashWithout shift a
    // prefix.
    m_power[0] = 1;
    for (std::size_t i = 1; i < kHashedRoom; ++i) {
        m_power[i] = MulMod61(m_power[i - 1], m_base);
    }
    if (!FileEntries(list, file) || !FileKeywords(file.keywords)) {
        Clear();
        return false;
    }
    // Set last, so that an index that was not fully built answers no match.
    m_list = &list;
    return true;
}

void BroadLookalikeIndex::TryGroup(Scan& scan, std::uint32_t group) const
{
    const Group& g = m_groups[group];
    // Only an entry earlier in the list can replace the one found, which makes the result the
    // lowest index whatever order the lookups run in, and spares the full decision for the rest.
    if (g.entry >= scan.best) {
        return;
    }
    // The entry as ReadBroadName reads it, from its registrable domain on.
    BroadName& entry = scan.entry;
    std::memcpy(entry.text, m_text.Data() + g.domain, g.length);
    entry.text[g.length] = '\0';
    entry.length = g.length;
    entry.registered = true;
    // The stored text starts at the registrable domain, so registrable is 0 and the suffix offset,
    // filed relative to that domain, fits as it is.
    entry.registrable = 0;
    entry.suffix = g.suffix;
    std::memcpy(entry.skeleton, m_text.Data() + g.domain + g.length, g.skeletonLength);
    entry.skeletonLength = g.skeletonLength;
    entry.scripts = 0;
    LookalikeEvidence evidence;
    // The lookups only propose entries; this decision accepts or refuses them, so a chance hash
    // match alone cannot become a result. The evidence is dropped here and worked out again in
    // Match for the final entry.
    if (DecideBroad(scan.host, entry, m_options, &evidence) != KIND_NONE) {
        scan.best = g.entry;
    }
}

// Tries the entry with the host's own suffix and then, if the options allow other suffixes, the
// two domains the label group remembers. One entry per pair is filed, so the search stops after
// the first.
void BroadLookalikeIndex::TryLabelGroup(Scan& scan, std::uint32_t labelGroup) const
{
    m_suffixed.Find(PairKey(labelGroup, scan.suffix), [&](std::uint32_t group) {
        TryGroup(scan, group);
        return false;
    });
    if (m_options.otherSuffix) {
        const LabelGroup& found = m_labelGroups[labelGroup];
        TryGroup(scan, found.first);
        if (found.second != kNone) {
            TryGroup(scan, found.second);
        }
    }
}

// The host's skeleton from from on, after a "-", is the folded suffix of an
// entry of the label group: under any suffix of the host's.
void BroadLookalikeIndex::TryFolded(Scan& scan, std::uint32_t labelGroup, std::size_t from) const
{
    const std::size_t n = scan.host.skeletonLength;
    // With an entry's skeleton "example" and a host's "example-com", from is 7 and moves to 8, so
    // that "com" is looked up. Without a hyphen it stays put; at the end of the skeleton nothing
    // is left to look up.
    from += from < n && scan.host.skeleton[from] == '-' ? 1 : 0;
    if (from >= n) {
        return;
    }
    const std::uint64_t rest = RangeHash(scan.prefix, m_power.Data(), from, n);
    m_folded.Find(PairKey(labelGroup, rest), [&](std::uint32_t group) {
        TryGroup(scan, group);
        return false;
    });
}

// Needs at least one byte. Different words can share a shape, so a set bit means only that a
// lookup is worthwhile, while a clear one rules the word out.
std::size_t BroadLookalikeIndex::WordShape(const char* text, std::size_t length)
{
    const std::size_t first = static_cast<unsigned char>(text[0]);
    const std::size_t last = static_cast<unsigned char>(text[length - 1]);
    return (length * 0x9E37u ^ first * 0x85EBu ^ last * 0xC2B3u) % kWordShapeBits;
}

void BroadLookalikeIndex::AddWordShape(const char* text, std::size_t length)
{
    const std::size_t bit = WordShape(text, length);
    m_wordShapes[bit / 32] |= std::uint32_t{1} << (bit % 32);
}

bool BroadLookalikeIndex::HoldsWordShape(const char* text, std::size_t length) const
{
    const std::size_t bit = WordShape(text, length);
    return (m_wordShapes[bit / 32] & (std::uint32_t{1} << (bit % 32))) != 0;
}

// Does what IsKeyword does for a part of the host's skeleton, but takes the hash from scan.prefix,
// which Lookups must have filled.
bool BroadLookalikeIndex::KeywordAt(const Scan& scan, std::size_t from, std::size_t to) const
{
    const char* text = scan.host.skeleton + from;
    const std::size_t length = to - from;
    bool found = false;
    m_keywordKeys.Find(RangeHash(scan.prefix, m_power.Data(), from, to), [&](std::uint32_t word) {
        const std::uint32_t start = m_words[word];
        found = m_words[word + 1] - start == length &&
                std::memcmp(m_text.Data() + start, text, length) == 0;
        return !found;
    });
    return found;
}

// Compares hashes only. A false yes costs just a further lookup, since TryFolded and then
// DecideBroad still have to agree.
bool BroadLookalikeIndex::FoldedSuffixAt(const Scan& scan, std::size_t from) const
{
    bool found = false;
    m_foldedSuffixes.Find(RangeHash(scan.prefix, m_power.Data(), from, scan.host.skeletonLength),
                          [&](std::uint32_t) {
                              found = true;
                              return false;
                          });
    return found;
}

// True when the host's registrable domain is itself listed, or is an entry's label under one of
// that entry's own suffixes; Match then reports nothing. It needs scan.textPrefix.
bool BroadLookalikeIndex::OwnSite(const Scan& scan) const
{
    const BroadName& host = scan.host;
    const char* domain = host.text + host.registrable;
    const std::size_t length = host.length - host.registrable;
    bool own = false;
    const std::uint64_t key =
        RangeHash(scan.textPrefix, m_power.Data(), host.registrable, host.length);
    m_domainKeys.Find(key, [&](std::uint32_t value) {
        own = IsDomain(value, domain, length);
        return !own;
    });
    return own;
}

// Whether the domain that a value of m_domainKeys names is text.
bool BroadLookalikeIndex::IsDomain(std::uint32_t value, const char* text, std::size_t length) const
{
    std::uint32_t at = 0;
    std::size_t size = 0;
    if ((value & kOwned) != 0) {
        const OwnDomain& owned = m_owned[value & ~kOwned];
        at = owned.text;
        size = owned.length;
    } else {
        at = m_groups[value].domain;
        size = m_groups[value].length;
    }
    return size == length && std::memcmp(m_text.Data() + at, text, length) == 0;
}

// Each route below looks for one kind of resemblance and hands its candidates to TryGroup, which
// keeps the lowest entry in scan.best. The routes can propose the same entry more than once
// without harm.
void BroadLookalikeIndex::Lookups(Scan& scan) const
{
    const BroadName& host = scan.host;
    const std::uint64_t* power = m_power.Data();
    const std::size_t n = host.skeletonLength;
    PrefixHashes(host.skeleton, n, m_base, scan.prefix);
    const auto any = [&](std::uint32_t value) {
        TryLabelGroup(scan, value >> 1);
        return true;
    };
    const auto exact = [&](std::uint32_t value) {
        if ((value & 1) != 0) {
            TryLabelGroup(scan, value >> 1);
        }
        return true;
    };
    // The same skeleton, or the entry's less one character (dropped).
    FindVariant(scan.prefix[n], any);
    // The host's less one character: the entry's (one inserted) or the entry's less one
    // (replaced, swapped).
    EachDeletion(host.skeleton, n, scan.prefix, power, [&](std::uint64_t key) {
        // For the host "exomple" and the entry "example", dropping "o" from one and "a" from the
        // other gives "exmple" on both sides, so a replaced character is found by a plain lookup.
        FindVariant(key, any);
        return true;
    });
    // Joined to a keyword, or the suffix folded in: the entry's on one side,
    // looked up only where the other side is a keyword or a folded suffix.
    const bool wordAfter =
        n > 0 && m_wordLast[static_cast<unsigned char>(host.skeleton[n - 1])] != 0;
    const bool wordBefore = n > 0 && m_wordFirst[static_cast<unsigned char>(host.skeleton[0])] != 0;
    // Tries each split that leaves both sides non-empty, and skips the loop when neither end of
    // the skeleton could belong to a filed word.
    for (std::size_t at = 1; at < n && (wordAfter || wordBefore); ++at) {
        const std::size_t rest = at + (host.skeleton[at] == '-' ? 1 : 0);
        // The cheap tests come first: end bytes, then shape, and only then hashed lookups. In
        // "example-login", at 7 puts rest at 8, so "login" is the word and "example" the part
        // looked up as an entry.
        if (wordAfter && rest < n &&
            m_wordFirst[static_cast<unsigned char>(host.skeleton[rest])] != 0 &&
            HoldsWordShape(host.skeleton + rest, n - rest) &&
            (KeywordAt(scan, rest, n) || FoldedSuffixAt(scan, rest))) {
            FindVariant(RangeHash(scan.prefix, power, 0, at), [&](std::uint32_t value) {
                if ((value & 1) != 0) {
                    TryLabelGroup(scan, value >> 1);
                    TryFolded(scan, value >> 1, at);
                }
                return true;
            });
        }
        // Leaves a hyphen just before at out of the word. In "login-example", at 6 gives the word
        // "login", 5 bytes long, and the entry's part starts at 6.
        const std::size_t word = at - (host.skeleton[at - 1] == '-' ? 1 : 0);
        if (wordBefore && word > 0 &&
            m_wordLast[static_cast<unsigned char>(host.skeleton[word - 1])] != 0 &&
            HoldsWordShape(host.skeleton, word) && KeywordAt(scan, 0, word)) {
            FindVariant(RangeHash(scan.prefix, power, at, n), exact);
        }
    }
    // Embedded: an entry's registrable domain from a label before the host's own on.
    for (std::size_t start = 0; start < host.registrable;) {
        // Tries each stretch from this label's start to a later dot or hyphen. For
        // "example.com.login.test" the stretch ending at 11 is "example.com".
        for (std::size_t end = start + 1; end < host.length; ++end) {
            if (host.text[end] != '.' && host.text[end] != '-') {
                continue;
            }
            m_domainKeys.Find(
                RangeHash(scan.textPrefix, power, start, end), [&](std::uint32_t value) {
                    // Domains made from an entry's own suffixes are passed over: their values
                    // index m_owned and would name the wrong group.
                    if ((value & kOwned) == 0 && IsDomain(value, host.text + start, end - start)) {
                        TryGroup(scan, value);
                    }
                    return true;
                });
        }
        // memchr finds a dot here, because start is still before the registrable domain and a dot
        // separates the two.
        start =
            static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(host.text + start, '.', host.length - start)) -
                host.text) +
            1;
    }
}

// Answers 1 with the matched entry in buffer, or 0 when the host is unreadable or has no
// registrable domain, is an entry's own site, or resembles none. info can be null.
int BroadLookalikeIndex::Match(const char* url, char* buffer, MatchInfo* info) const
{
    if (m_list == nullptr || m_groups.Count() == 0) {
        return 0;
    }
    Scan local; // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as used
    Scan* scan = &local;
    if (BroadHost(url, &scan->host) <= 0 || !scan->host.registered) {
        return 0;
    }
    PrefixHashes(scan->host.text, scan->host.length, m_base, scan->textPrefix);
    if (OwnSite(*scan)) {
        return 0;
    }
    scan->suffix =
        RangeHash(scan->textPrefix, m_power.Data(), scan->host.suffix, scan->host.length);
    // TryGroup compares each entry with this value, so it must be set before the lookups; kNone
    // stands for nothing found.
    scan->best = kNone;
    Lookups(*scan);
    if (scan->best == kNone) {
        return 0;
    }
    CopyMatchedRule(buffer, m_list->At(scan->best), m_list->LengthAt(scan->best));
    if (info != nullptr) {
        info->index = scan->best;
        // The entry is read again from the list, since scan.entry may hold a later candidate that
        // was refused, and only from its registrable domain on. The decision is then repeated to
        // fill in the evidence.
        ReadBroadName(m_list->At(scan->best), m_list->LengthAt(scan->best), &scan->entry);
        DecideBroad(scan->host, scan->entry, m_options, &info->lookalike);
        info->distance = info->lookalike.distance;
        info->score = info->lookalike.score;
    }
    return 1;
}

// Counts the arrays and tables that Clear empties, not the fixed mark arrays inside the object. A
// new table has to be added in both places.
std::size_t BroadLookalikeIndex::MemoryBytes() const
{
    return m_power.Bytes() + m_groups.Bytes() + m_labelGroups.Bytes() + m_owned.Bytes() +
           m_text.Bytes() + m_words.Bytes() + m_variants.MemoryBytes() + m_variantFilter.Bytes() +
           m_suffixed.MemoryBytes() + m_folded.MemoryBytes() + m_foldedSuffixes.MemoryBytes() +
           m_domainKeys.MemoryBytes() + m_keywordKeys.MemoryBytes();
}

} // namespace pelorin
