// The table of literal entries: their folded comparison, the filter of their signatures, and the
// lookups of a URL.
#include "literal_table.h"

#include <cstring>

#include "hash_table.h"
#include "loose_word.h"
#include "match_info.h"

namespace pelorin {

namespace {

// The least bits of the filter, which a scan reads at most twice.
const std::size_t kFilterLeastBits = std::size_t{1} << 12;

bool IsWildcard(char c)
{
    return c == '*' || c == '?';
}

bool StartsWithHttp(const SlashedText& text)
{
    if (text.size < kHttpPrefixLength) {
        return false;
    }
    static_assert(sizeof(kHttpPrefix) == 8, "the prefix and its NUL make one word");
    if (text.length >= sizeof(kHttpPrefix)) {
        // One word of each, folded, the NUL's place aside.
        static const unsigned char kKept[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        std::uint64_t bytes = 0;
        std::uint64_t prefix = 0;
        std::uint64_t kept = 0;
        std::memcpy(&bytes, text.bytes, 8);
        std::memcpy(&prefix, kHttpPrefix, 8);
        std::memcpy(&kept, kKept, 8);
        return ((FoldLetters(bytes) ^ FoldLetters(prefix)) & kept) == 0;
    }
    for (std::size_t i = 0; i < kHttpPrefixLength; ++i) {
        if (FoldAscii(text.At(i)) != FoldAscii(kHttpPrefix[i])) {
            return false;
        }
    }
    return true;
}

// Whether text from offset on equals key, letter case aside.
bool SameFolded(const SlashedText& key, const SlashedText& text, std::size_t offset)
{
    if (text.size - offset != key.size) {
        return false;
    }
    // Eight bytes at a time while both have them as bytes, the "/" made to
    // end either aside.
    const std::size_t textBytes = text.length > offset ? text.length - offset : 0;
    const std::size_t whole = key.length < textBytes ? key.length : textBytes;
    std::size_t i = 0;
    for (; i + 8 <= whole; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, key.bytes + i, 8);
        std::memcpy(&b, text.bytes + offset + i, 8);
        if (FoldLetters(a) != FoldLetters(b)) {
            return false;
        }
    }
    for (; i < key.size; ++i) {
        if (FoldAscii(key.At(i)) != FoldAscii(text.At(offset + i))) {
            return false;
        }
    }
    return true;
}

// What a literal entry and a URL's text from offset on share when they are
// equal, letter case aside: the size and the four bytes at either end and
// in the middle, each with bit 5 cleared as in a loose word. Many URLs start
// and end alike ("http", "com/"); their middles mostly differ.
std::uint32_t Signature(const SlashedText& text, std::size_t offset)
{
    const std::size_t size = text.size - offset;
    std::uint32_t first = 0;
    std::uint32_t middle = 0;
    std::uint32_t last = 0;
    if (offset + 4 <= text.length) {
        // The bytes themselves, but for a "/" made to end the text.
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.bytes);
        const std::size_t end = text.length;
        first = static_cast<std::uint32_t>(bytes[offset]) << 24 |
                static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
                static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
        last = text.size == end
                   ? static_cast<std::uint32_t>(bytes[end - 1]) << 24 |
                         static_cast<std::uint32_t>(bytes[end - 2]) << 16 |
                         static_cast<std::uint32_t>(bytes[end - 3]) << 8 | bytes[end - 4]
                   : std::uint32_t{'/'} << 24 | static_cast<std::uint32_t>(bytes[end - 1]) << 16 |
                         static_cast<std::uint32_t>(bytes[end - 2]) << 8 | bytes[end - 3];
        first &= 0xDFDFDFDFu;
        last &= 0xDFDFDFDFu;
    } else {
        for (std::size_t k = 0; k < 4 && k < size; ++k) {
            first = first << 8 | (static_cast<unsigned char>(text.At(offset + k)) & 0xDFu);
            last = last << 8 | (static_cast<unsigned char>(text.At(text.size - 1 - k)) & 0xDFu);
        }
    }
    if (size >= 4) {
        // Its last byte lies at most at the "/" made to end the text.
        middle = LooseWordAt(text, offset + size / 2 + 1);
    }
    return first ^ last * 0x9E3779B9u ^ middle * 0xC2B2AE3Du ^
           static_cast<std::uint32_t>(size) * 0x85EBCA77u;
}

} // namespace

bool IsLiteralEntry(const char* entry, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (IsWildcard(entry[i])) {
            return false;
        }
    }
    return true;
}

std::uint32_t UrlLiteralHashes::Signature(const SlashedText& url, std::size_t offset)
{
    const std::size_t k = offset == 0 ? 0 : 1;
    if (!signatureKnown[k]) {
        signatures[k] = pelorin::Signature(url, offset);
        signatureKnown[k] = true;
    }
    return signatures[k];
}

std::uint64_t UrlLiteralHashes::Of(const ListHashKey& listKey, const SlashedText& url,
                                   std::size_t offset)
{
    if (key == nullptr || key->literalBase != listKey.literalBase ||
        key->literalSeed != listKey.literalSeed) {
        key = &listKey;
        known[0] = known[1] = false;
    }
    const std::size_t k = offset == 0 ? 0 : 1;
    if (!known[k]) {
        full[k] = LiteralHash(listKey, url, offset);
        known[k] = true;
    }
    return full[k];
}

void LiteralTable::Clear()
{
    m_slots.Clear();
    m_longest = 0;
    m_filter.Clear();
}

bool LiteralTable::Build(const RuleList& list, std::size_t literals, const ListHashKey& key)
{
    Clear();
    if (literals == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(literals);
    if (size == 0 || !m_slots.Reset(size) || !m_filter.Reset(literals, kFilterLeastBits)) {
        Clear();
        return false;
    }
    const LooseWordFilter filter(m_filter, key);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const SlashedText text(list.At(i), list.LengthAt(i));
        if (list.IsHost(i) || !IsLiteralEntry(text.bytes, text.length)) {
            continue;
        }
        m_longest = text.size > m_longest ? text.size : m_longest;
        filter.AddTo(m_filter, pelorin::Signature(text, 0));
        const std::uint64_t full = LiteralHash(key, text, 0);
        const auto hash = static_cast<std::uint32_t>(full >> 29);
        // An equal text already filed has a smaller index, which wins.
        Slot& slot =
            m_slots[ProbeSlot(static_cast<std::size_t>(full), size - 1, [&](std::size_t s) {
                const Slot& filed = m_slots[s];
                return filed.entry == 0 ||
                       (filed.hash == hash &&
                        SameFolded(SlashedText(filed.text, list.LengthAt(filed.entry - 1)), text,
                                   0));
            })];
        if (slot.entry == 0) {
            slot = Slot{hash, static_cast<std::uint32_t>(i + 1), text.bytes};
        }
    }
    return true;
}

const LiteralTable::Slot* LiteralTable::Find(const SlashedText& url, std::size_t offset,
                                             const ListHashKey& key, UrlLiteralHashes& hashes) const
{
    if (!LooseWordFilter(m_filter, key).Holds(hashes.Signature(url, offset))) {
        return nullptr;
    }
    const std::uint64_t full = hashes.Of(key, url, offset);
    const auto hash = static_cast<std::uint32_t>(full >> 29);
    const Slot& slot =
        m_slots[ProbeSlot(static_cast<std::size_t>(full), m_slots.Count() - 1, [&](std::size_t s) {
            const Slot& filed = m_slots[s];
            return filed.entry == 0 ||
                   (filed.hash == hash &&
                    SameFolded(SlashedText(filed.text, std::strlen(filed.text)), url, offset));
        })];
    return slot.entry != 0 ? &slot : nullptr;
}

bool LiteralTable::Match(const SlashedText& url, const ListHashKey& key, UrlLiteralHashes& hashes,
                         Hit& hit) const
{
    // A URL longer than every literal entry with "http://" needs no hash.
    if (m_slots.Count() == 0 || url.size > m_longest + kHttpPrefixLength) {
        return false;
    }
    const Slot* found = Find(url, 0, key, hashes);
    int form = MATCH_AS_WRITTEN;
    if (StartsWithHttp(url)) {
        const Slot* withHttp = Find(url, kHttpPrefixLength, key, hashes);
        if (withHttp != nullptr && (found == nullptr || withHttp->entry < found->entry)) {
            found = withHttp;
            form = MATCH_WITH_HTTP;
        }
    }
    if (found == nullptr) {
        return false;
    }
    hit = Hit{found->entry - 1, found->text, form};
    return true;
}

} // namespace pelorin
