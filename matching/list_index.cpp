#include "list_index.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bit_filter.h"
#include "text.h"
#include "wildcard.h"

namespace pelorin {

namespace {

const std::uint32_t kNoEntry = 0xFFFFFFFFu;
// The least bits of the filters of runs and of windows, which a scan reads
// every few URL bytes, and of the filter of literal entries, read once.
const std::size_t kFilterLeastBits = std::size_t{1} << 16;
const std::size_t kLiteralFilterLeastBits = std::size_t{1} << 12;
// URL positions from one probe of the filter to the next, at most: the
// filter holds as many runs per entry. Strides up to kNearStride are taken
// as the entries' runs allow; kMostStride only where every run allows it.
const std::size_t kNearStride = 4;
const std::size_t kMostStride = 8;
// Visits to one slot in one scan that look for the filed run where its four
// bytes occur; the visit after them tries the slot's entries outright.
const std::uint32_t kLocalVisits = 8;
// Counters of the sketch that estimates how often each run occurs.
const std::size_t kSketchSize = 1u << 16;
// Places in a scan's memory of the slots it visited and of the entries it
// tried: a few cache lines on the caller's stack, whatever the list.
const std::size_t kSeenSlots = 64;
const std::size_t kTriedCandidates = 256;
// A scan clears those places a block at a time, each at its first use: one
// that visits a few slots clears a few blocks, not all of them.
const std::size_t kPlacesPerBlock = 16;
static_assert(kSeenSlots / kPlacesPerBlock <= 32 && kTriedCandidates / kPlacesPerBlock <= 32,
              "a word of bits tells which blocks a scan has cleared");

bool IsWildcard(char c)
{
    return c == '*' || c == '?';
}

bool IsLiteral(const char* entry, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (IsWildcard(entry[i])) {
            return false;
        }
    }
    return true;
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

// Four bytes read as a little-endian word, letters a to z folded.
std::uint32_t FoldedWord(const char* bytes)
{
    std::uint32_t x = 0;
    for (unsigned k = 0; k < 4; ++k) {
        x |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    }
    return FoldLetters(x);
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

// Calls visit with every run of four bytes that holds no wildcard, folded
// into one number, and the position of its last byte, in text order.
template <typename Text, typename Visit> void ForEachGram(const Text& text, Visit visit)
{
    std::uint32_t gram = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; !text.End(i); ++i) {
        const char c = text.At(i);
        if (IsWildcard(c)) {
            run = 0;
            continue;
        }
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(c));
        if (++run >= 4) {
            visit(gram, i);
        }
    }
}

// A pattern's text as a Text for ForEachGram.
struct PatternText {
    const char* bytes;
    char At(std::size_t i) const { return bytes[i]; }
    bool End(std::size_t i) const { return bytes[i] == '\0'; }
};

// The filter of the runs a scan looks for, as it reads it: for each run a
// word, by the top bits of a product with one odd key, and two bits of it,
// by the top bits of a product with another. One cache line per probe.
struct GramFilter {
    const std::uint32_t* words;
    std::uint32_t wordMultiplier;
    std::uint32_t bitMultiplier;
    unsigned shift;     // 32 less the bits of a word's number
    std::size_t stride; // URL positions from one probe to the next

    GramFilter(const PodArray<std::uint32_t>& filter, const ListHashKey& key, unsigned wordShift,
               std::size_t step)
        : words(filter.Data()),
          wordMultiplier(static_cast<std::uint32_t>(key.filterMultiplier) | 1u),
          bitMultiplier(static_cast<std::uint32_t>(key.filterMultiplier >> 32) | 1u),
          shift(wordShift), stride(step)
    {
    }
    std::size_t Word(std::uint32_t loose) const { return (loose * wordMultiplier) >> shift; }
    std::uint32_t Bits(std::uint32_t loose) const
    {
        const std::uint32_t h = loose * bitMultiplier;
        return (1u << (h >> 27)) | (1u << ((h >> 22) & 31));
    }
    bool Holds(std::uint32_t loose) const
    {
        const std::uint32_t bits = Bits(loose);
        return (words[Word(loose)] & bits) == bits;
    }
};

// Four bytes, the first lowest, with bit 5 of each cleared: the two cases
// of a letter meet, and so do a few other pairs of bytes, which only a
// filter may allow itself. One load where the processor is little-endian.
std::uint32_t LooseWord(const unsigned char* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 |
            static_cast<std::uint32_t>(bytes[3]) << 24) &
           0xDFDFDFDFu;
}

// The four bytes of the URL that end at end, as LooseWord takes them.
std::uint32_t LooseWordAt(const SlashedText& url, std::size_t end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(url.bytes) + end - 3;
    if (end < url.length) {
        return LooseWord(bytes);
    }
    const unsigned char slashed[4] = {bytes[0], bytes[1], bytes[2], '/'};
    return LooseWord(slashed);
}

// What a literal entry and a URL's text from offset on share when they are
// equal, letter case aside: the size and the four bytes at either end and
// in the middle, each with bit 5 cleared as in LooseWord. Many URLs start
// and end alike ("http", "com/"); their middles mostly differ.
std::uint32_t LiteralSignature(const SlashedText& text, std::size_t offset)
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

// The run of four bytes of the URL whose last is at end, folded, as
// ForEachGram builds it.
std::uint32_t FoldedGram(const SlashedText& url, std::size_t end)
{
    std::uint32_t gram = 0;
    for (std::size_t k = end - 3; k <= end; ++k) {
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(url.At(k)));
    }
    return gram;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define PELORIN_WINDOWS_AVX2 1
// The portable loop below does the same on every other processor.
// NOLINTBEGIN(portability-simd-intrinsics)

// The eight runs of four bytes at text, stride bytes apart (at most
// kNearStride), run k from byte k * stride. Reads 4 * stride + 16 bytes.
__attribute__((target("avx2"))) inline __m256i NearRunsAvx2(const unsigned char* text,
                                                            std::size_t stride)
{
    // Each half holds four runs from its sixteen bytes, the second half's
    // from 4 * stride on.
    alignas(32) static const unsigned char kOrders[kNearStride][32] = {
        {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6,
         0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6},
        {0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8, 9,
         0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8, 9},
        {0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12,
         0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(text + 4 * stride),
                                              reinterpret_cast<const __m128i*>(text));
    return _mm256_shuffle_epi8(
        bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(kOrders[stride - 1])));
}

// The eight runs of four bytes at text, kMostStride bytes apart: the even
// words of 64 bytes, in order.
__attribute__((target("avx2"))) inline __m256i WideRunsAvx2(const unsigned char* text)
{
    const __m256 low = _mm256_loadu_ps(reinterpret_cast<const float*>(text));
    const __m256 high = _mm256_loadu_ps(reinterpret_cast<const float*>(text + 32));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)), 0xD8);
}

// Which of the eight runs the filter holds: bit k for run k.
__attribute__((target("avx2"))) inline unsigned HeldRunsAvx2(__m256i runs, const GramFilter& filter)
{
    const __m256i loose = _mm256_and_si256(runs, _mm256_set1_epi8(static_cast<char>(0xDF)));
    const __m256i word = _mm256_srl_epi32(
        _mm256_mullo_epi32(loose, _mm256_set1_epi32(static_cast<int>(filter.wordMultiplier))),
        _mm_cvtsi32_si128(static_cast<int>(filter.shift)));
    const __m256i h =
        _mm256_mullo_epi32(loose, _mm256_set1_epi32(static_cast<int>(filter.bitMultiplier)));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bits = _mm256_or_si256(
        _mm256_sllv_epi32(one, _mm256_srli_epi32(h, 27)),
        _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 22), _mm256_set1_epi32(31))));
    // Eight plain loads: on the processor measured (AMD Zen 3) they beat
    // one gather.
    alignas(32) std::uint32_t at[8];
    alignas(32) std::uint32_t read[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), word);
    for (std::size_t k = 0; k < 8; ++k) {
        read[k] = filter.words[at[k]];
    }
    const __m256i words = _mm256_load_si256(reinterpret_cast<const __m256i*>(read));
    const __m256i held = _mm256_cmpeq_epi32(_mm256_and_si256(words, bits), bits);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(held)));
}

// Which of the eight runs of four bytes in a row at text the filter holds.
__attribute__((target("avx2"))) unsigned HeldInARowAvx2(const unsigned char* text,
                                                        const GramFilter& filter)
{
    return HeldRunsAvx2(NearRunsAvx2(text, 1), filter);
}

// ForEachMet's probes from p on, eight at a time while their bytes can be
// read, at kMostStride when Wide; where they stopped.
template <bool Wide, typename Met>
__attribute__((target("avx2"))) std::size_t ForEachMetAvx2(const unsigned char* bytes,
                                                           std::size_t length, std::size_t p,
                                                           const GramFilter& windows, Met met)
{
    const std::size_t stride = Wide ? kMostStride : windows.stride;
    const std::size_t span = Wide ? 64 : 4 * stride + 16;
    for (; p + span <= length + 3; p += 8 * stride) {
        const unsigned char* text = bytes + p - 3;
        unsigned held =
            HeldRunsAvx2(Wide ? WideRunsAvx2(text) : NearRunsAvx2(text, stride), windows);
        for (; held != 0; held &= held - 1) {
            met(p + static_cast<unsigned>(__builtin_ctz(held)) * stride);
        }
    }
    return p;
}
// NOLINTEND(portability-simd-intrinsics)
#endif

// Calls met with every position of the URL, stride apart, where the four
// bytes that end there are in the filter of windows. The filter holds, for
// each filed entry, stride runs of four in a row from the run of its that
// holds the filed four bytes, so that a probe every stride positions meets
// one of them wherever that run lies in the URL; the filed four bytes end
// within stride - 1 positions of where it is met.
template <typename Met> void ForEachMet(const SlashedText& url, const GramFilter& windows, Met met)
{
    if (url.size < 4) {
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(url.bytes);
    const std::size_t stride = windows.stride;
    std::size_t p = 3;
#ifdef PELORIN_WINDOWS_AVX2
    if (__builtin_cpu_supports("avx2")) {
        p = stride == kMostStride ? ForEachMetAvx2<true>(bytes, url.length, p, windows, met)
                                  : ForEachMetAvx2<false>(bytes, url.length, p, windows, met);
    }
#endif
    for (; p < url.size; p += stride) {
        if (windows.Holds(p < url.length ? LooseWord(bytes + p - 3) : LooseWordAt(url, p))) {
            met(p);
        }
    }
}

// The slot of gram in an open table, or the free slot where it belongs.
std::size_t FindGram(const PodArray<ListIndex::GramSlot>& table, const ListHashKey& key,
                     std::uint32_t gram)
{
    const std::size_t mask = table.Count() - 1;
    std::size_t slot = GramHash(key, gram) & mask;
    while (table[slot].gram != 0 && table[slot].gram != gram) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

const std::uint64_t kPrime61 = (std::uint64_t{1} << 61) - 1;

// x modulo 2^61 - 1, as 2^61 is 1 there.
std::uint64_t Reduce61(std::uint64_t x)
{
    const std::uint64_t r = (x & kPrime61) + (x >> 61);
    return r >= kPrime61 ? r - kPrime61 : r;
}

// a * b modulo 2^61 - 1, both below it.
std::uint64_t MulMod61(std::uint64_t a, std::uint64_t b)
{
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Wide; // a compiler's own type
    const Wide product = static_cast<Wide>(a) * b;
    return Reduce61(static_cast<std::uint64_t>(product & kPrime61) +
                    static_cast<std::uint64_t>(product >> 61));
#else
    // In halves of 32 bits, with 2^64 = 8 and 2^61 = 1 modulo the prime.
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t low = aLow * bLow;
    const std::uint64_t middle = aHigh * bLow + aLow * bHigh; // below 2^62
    const std::uint64_t sum = (low & kPrime61) + (low >> 61) +
                              ((middle & ((std::uint64_t{1} << 29) - 1)) << 32) + (middle >> 29) +
                              aHigh * bHigh * 8;
    return Reduce61(sum);
#endif
}

} // namespace

ListHashKey MakeListHashKey(const unsigned char* random)
{
    std::uint64_t words[kListHashKeyBytes / 8];
    std::memcpy(words, random, sizeof(words));
    ListHashKey key{};
    key.literalBase = 2 + words[0] % (kPrime61 - 3);
    key.literalSeed = words[1] % kPrime61;
    key.gramMultiplier = words[2];
    key.gramAddend = words[3];
    key.filterMultiplier = words[4] | 1u;
    key.segmentSeed = words[5];
    return key;
}

std::uint64_t LiteralHash(const ListHashKey& key, const SlashedText& text, std::size_t offset)
{
    std::uint64_t hash = key.literalSeed;
    std::size_t i = offset;
    for (; i + 4 <= text.length; i += 4) {
        hash = Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(text.bytes + i));
    }
    // The last bytes, the "/" made to end the text among them, and how many.
    char rest[4] = {};
    std::size_t restCount = 0;
    for (; i < text.size; ++i) {
        rest[restCount++] = text.At(i);
        if (restCount == 4) {
            hash = Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(rest));
            restCount = 0;
        }
    }
    std::memset(rest + restCount, 0, sizeof(rest) - restCount);
    return Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(rest) +
                    (static_cast<std::uint64_t>(restCount) << 32));
}

std::uint32_t GramHash(const ListHashKey& key, std::uint32_t gram)
{
    // Multiply-add-shift: the top half is a strongly universal hash of gram.
    return static_cast<std::uint32_t>((key.gramMultiplier * gram + key.gramAddend) >> 32);
}

// What one scan keeps for itself, on its caller's stack: the best entry so
// far, and which slots it visited how often and which entries it tried, in
// small direct-mapped caches. A mark that loses its place to another only
// makes the scan visit or try again, which costs time and never changes the
// answer; the index itself is never written while it is read.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): cleared on first use
struct ListIndex::ScanState {
    std::uint32_t best = kNoEntry;
    int form = MATCH_AS_WRITTEN;
    // The best entry's bytes: a wildcard entry's form as written, which its
    // match has just read, or a literal entry's text, which its compare has.
    // Either ends with a NUL, and a form as written with the "/" that
    // CopyMatchedForm would add.
    const char* bestText = nullptr;
    // Bit k: block k of slot, or of tried, has been cleared for this scan.
    std::uint32_t clearedSlots = 0;
    std::uint32_t clearedTried = 0;
    std::uint32_t slot[kSeenSlots];        // slot + 1; 0 for none
    std::uint32_t visits[kSeenSlots];      // of that slot
    std::uint32_t tried[kTriedCandidates]; // candidate + 1; 0 for none

    bool Matched() const { return best != kNoEntry; }

    // Clears the block of table that holds table[place], unless this scan
    // has already.
    static void ClearBlock(std::uint32_t* table, std::size_t place, std::uint32_t& cleared)
    {
        const std::size_t block = place / kPlacesPerBlock;
        if (((cleared >> block) & 1u) == 0) {
            std::memset(table + block * kPlacesPerBlock, 0,
                        kPlacesPerBlock * sizeof(std::uint32_t));
            cleared |= 1u << block;
        }
    }

    void Best(std::uint32_t entry, const char* asWritten, int matchForm)
    {
        best = entry;
        form = matchForm;
        bestText = asWritten;
    }

    // How often the scan has now visited slot s, this visit counted.
    std::uint32_t Visit(std::size_t s)
    {
        const std::size_t place = s % kSeenSlots;
        ClearBlock(slot, place, clearedSlots);
        if (slot[place] != s + 1) {
            slot[place] = static_cast<std::uint32_t>(s + 1);
            visits[place] = 0;
        }
        return ++visits[place];
    }

    // Whether candidate c is new to the scan; it is marked tried.
    bool FirstTry(std::size_t c)
    {
        const std::size_t place = c % kTriedCandidates;
        ClearBlock(tried, place, clearedTried);
        std::uint32_t& mark = tried[place];
        if (mark == c + 1) {
            return false;
        }
        mark = static_cast<std::uint32_t>(c + 1);
        return true;
    }
};

void ListIndex::Clear()
{
    m_list = nullptr;
    m_literals.Clear();
    m_forms.Clear();
    m_grams.Clear();
    m_segments.Clear();
    m_candidates.Clear();
    m_alwaysFirst = 0;
    m_gramFilter.Clear();
    m_longestLiteral = 0;
    m_literalFilter.Clear();
    m_literalShift = 0;
    m_filterShift = 0;
    m_filedRuns = 0;
    m_windowStride = 1;
}

bool ListIndex::Build(const RuleList& list, const ListHashKey& key)
{
    Clear();
    m_key = key;
    if (list.Count() >= kNoEntry) {
        return false;
    }
    m_list = &list;
    std::size_t literals = 0;
    std::size_t formBytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (IsLiteral(list.At(i), length)) {
            ++literals;
            continue;
        }
        // Offsets into the forms are 32 bits wide.
        formBytes += sizeof(std::uint32_t) + kHttpPrefixLength + length + 2;
        if (formBytes >= kNoEntry) {
            Clear();
            return false;
        }
    }
    if (!BuildLiterals(literals) || !BuildLiteralFilter(literals) ||
        !BuildWildcards(list.Count() - literals, formBytes)) {
        Clear();
        return false;
    }
    return true;
}

bool ListIndex::BuildLiterals(std::size_t literals)
{
    if (literals == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(literals);
    if (size == 0 || !m_literals.Reset(size)) {
        return false;
    }
    const RuleList& list = *m_list;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const SlashedText key(list.At(i), list.LengthAt(i));
        if (!IsLiteral(key.bytes, key.length)) {
            continue;
        }
        m_longestLiteral = key.size > m_longestLiteral ? key.size : m_longestLiteral;
        const std::uint64_t full = LiteralHash(m_key, key, 0);
        const auto hash = static_cast<std::uint32_t>(full >> 29);
        std::size_t slot = static_cast<std::size_t>(full) & (size - 1);
        // An equal key already filed has a smaller index, which wins.
        while (m_literals[slot].entry != 0 &&
               !(m_literals[slot].hash == hash &&
                 SameFolded(SlashedText(list.At(m_literals[slot].entry - 1),
                                        list.LengthAt(m_literals[slot].entry - 1)),
                            key, 0))) {
            slot = (slot + 1) & (size - 1);
        }
        if (m_literals[slot].entry == 0) {
            m_literals[slot] = LiteralSlot{hash, static_cast<std::uint32_t>(i + 1), key.bytes};
        }
    }
    return true;
}

bool ListIndex::BuildWildcards(std::size_t wildcards, std::size_t formBytes)
{
    if (wildcards == 0) {
        return true;
    }
    const RuleList& list = *m_list;
    PodArray<std::uint32_t> chosen;
    PodArray<std::uint64_t> segments;
    // Every wildcard entry has a form of at least "http://" and "/".
    if (formBytes == 0 || !m_forms.Reset(formBytes + kPatternReadPast) ||
        !m_candidates.Reset(wildcards) || !chosen.Reset(wildcards) || !segments.Reset(wildcards) ||
        !m_segments.Prepare(m_key.segmentSeed, wildcards)) {
        return false;
    }
    std::size_t used = 0;
    std::size_t longest = 0;
    for (std::size_t i = 0, w = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (IsLiteral(list.At(i), length)) {
            continue;
        }
        longest = length > longest ? length : longest;
        const auto entry = static_cast<std::uint32_t>(i);
        std::memcpy(m_forms.Data() + used, &entry, sizeof(entry));
        used += sizeof(entry);
        m_candidates[w++] = Candidate{static_cast<std::uint32_t>(used), 0, 0, 0};
        char* form = m_forms.Data() + used;
        std::memcpy(form, kHttpPrefix, kHttpPrefixLength);
        std::memcpy(form + kHttpPrefixLength, list.At(i), length);
        used += kHttpPrefixLength + length;
        if (!EndsWithSlash(list.At(i), length)) {
            m_forms[used++] = '/';
        }
        m_forms[used++] = '\0';
    }
    // How often each run occurs over all entries, estimated by a sketch
    // small enough to stay in the cache: a run's count may take in others',
    // so a run may look commoner than it is, never rarer. Only the speed of
    // a scan depends on the choice, never its answer.
    PodArray<std::uint32_t> sketch;
    // The estimate of each run of one entry, by the place of its last byte
    // in the form as written, its "/" counted.
    PodArray<std::uint32_t> counts;
    if (!sketch.Reset(kSketchSize) || !counts.Reset(longest + 1)) {
        return false;
    }
    for (std::size_t w = 0; w < wildcards; ++w) {
        const PatternText pattern{m_forms.Data() + m_candidates[w].form + kHttpPrefixLength};
        ForEachGram(pattern, [&](std::uint32_t gram, std::size_t) {
            ++sketch[GramHash(m_key, gram) & (kSketchSize - 1)];
        });
    }
    // Each entry is filed under its rarest run, which any URL it matches
    // holds (either form holds the runs of the form as written).
    for (std::size_t w = 0; w < wildcards; ++w) {
        const PatternText pattern{m_forms.Data() + m_candidates[w].form + kHttpPrefixLength};
        std::uint32_t rarest = 0;
        std::uint32_t rarestCount = 0;
        Candidate& candidate = m_candidates[w];
        std::fill(counts.Data(), counts.Data() + std::strlen(pattern.bytes), kNoRunCount);
        ForEachGram(pattern, [&](std::uint32_t gram, std::size_t end) {
            const std::uint32_t count = sketch[GramHash(m_key, gram) & (kSketchSize - 1)];
            counts[end] = count;
            if (rarest == 0 || count < rarestCount) {
                rarest = gram;
                rarestCount = count;
                candidate.gramEnd = static_cast<std::uint32_t>(end);
            }
        });
        // A segment key is looked up only at a URL's "." and "/": one that
        // holds the run, which is no commoner, or one about as rare.
        std::uint64_t segment = 0;
        if (rarest != 0 &&
            m_segments.KeyHolding(pattern.bytes, candidate.gramEnd, counts.Data(), segment)) {
            segments[w] = segment;
            continue;
        }
        chosen[w] = rarest;
        // The whole run that holds the chosen four bytes.
        std::uint32_t start = candidate.gramEnd;
        while (start > 0 && !IsWildcard(pattern.bytes[start - 1])) {
            --start;
        }
        std::uint32_t end = candidate.gramEnd;
        while (pattern.bytes[end] != '\0' && !IsWildcard(pattern.bytes[end])) {
            ++end;
        }
        candidate.runStart = start;
        candidate.runEnd = end;
    }
    sketch.Clear();
    return FileWildcards(chosen, segments, wildcards);
}

bool ListIndex::FileWildcards(const PodArray<std::uint32_t>& chosen,
                              const PodArray<std::uint64_t>& segments, std::size_t wildcards)
{
    // The tables hold one slot per distinct run: the forms of one domain
    // mostly share theirs.
    std::size_t runs = 0;
    {
        PodArray<std::uint32_t> sorted;
        if (!sorted.Reset(wildcards)) {
            return false;
        }
        std::memcpy(sorted.Data(), chosen.Data(), chosen.Bytes());
        std::sort(sorted.Data(), sorted.Data() + wildcards);
        for (std::size_t w = 0; w < wildcards; ++w) {
            runs += sorted[w] != 0 && (w == 0 || sorted[w] != sorted[w - 1]) ? 1u : 0u;
        }
    }
    const std::size_t size = HashTableSize(runs);
    PodArray<Candidate> filed;
    if (size == 0 || !m_grams.Reset(size) || !filed.Reset(wildcards)) {
        return false;
    }
    for (std::size_t w = 0; w < wildcards; ++w) {
        if (chosen[w] == 0) {
            continue;
        }
        GramSlot& slot = m_grams[FindGram(m_grams, m_key, chosen[w])];
        slot.gram = chosen[w];
        ++slot.count;
    }
    std::uint32_t next = 0;
    for (std::size_t s = 0; s < size; ++s) {
        m_grams[s].first = next;
        next += m_grams[s].count;
        m_grams[s].count = 0;
    }
    std::uint32_t bySegment = 0;
    if (!m_segments.File(segments, wildcards, next, bySegment)) {
        return false;
    }
    next += bySegment;
    m_alwaysFirst = next;
    // In list order, so that each slot's entries ascend.
    for (std::size_t w = 0; w < wildcards; ++w) {
        if (segments[w] != 0) {
            filed[m_segments.Place(segments[w])] = m_candidates[w];
            continue;
        }
        if (chosen[w] == 0) {
            filed[next++] = m_candidates[w];
            continue;
        }
        GramSlot& slot = m_grams[FindGram(m_grams, m_key, chosen[w])];
        filed[slot.first + slot.count++] = m_candidates[w];
    }
    // A key's first entry is tried from its form alone, which holds its
    // index: a scan that meets the key reads no candidate for it.
    m_segments.Placed([&](std::uint32_t first) { return filed[first].form; });
    std::memcpy(m_candidates.Data(), filed.Data(), filed.Bytes());
    return BuildGramFilters(runs);
}

namespace {

void AddToFilter(PodArray<std::uint32_t>& words, const GramFilter& filter, std::uint32_t loose)
{
    words[filter.Word(loose)] |= filter.Bits(loose);
}

// Calls visit with each wildcard entry filed under a run of four bytes.
template <typename Visit>
void ForEachFiled(const PodArray<ListIndex::GramSlot>& grams,
                  const PodArray<ListIndex::Candidate>& candidates, Visit visit)
{
    for (std::size_t s = 0; s < grams.Count(); ++s) {
        for (std::size_t c = grams[s].first; c < grams[s].first + grams[s].count; ++c) {
            visit(candidates[c]);
        }
    }
}

} // namespace

bool ListIndex::BuildLiteralFilter(std::size_t literals)
{
    if (literals == 0) {
        return true;
    }
    if (!ResetBitFilter(literals, kLiteralFilterLeastBits, m_literalFilter, m_literalShift)) {
        return false;
    }
    const GramFilter filter(m_literalFilter, m_key, m_literalShift, 1);
    for (std::size_t i = 0; i < m_list->Count(); ++i) {
        const SlashedText key(m_list->At(i), m_list->LengthAt(i));
        if (IsLiteral(key.bytes, key.length)) {
            AddToFilter(m_literalFilter, filter, LiteralSignature(key, 0));
        }
    }
    return true;
}

bool ListIndex::BuildGramFilters(std::size_t runs)
{
    // The longest stride of windows that every filed entry's run allows: it
    // holds stride runs of four in a row.
    m_windowStride = kMostStride;
    ForEachFiled(m_grams, m_candidates, [&](const Candidate& candidate) {
        const std::size_t grams = candidate.runEnd - candidate.runStart - 3;
        m_windowStride = grams < m_windowStride ? grams : m_windowStride;
    });
    if (m_windowStride < kMostStride && m_windowStride > kNearStride) {
        m_windowStride = kNearStride;
    }
    m_filedRuns = runs;
    if (!ResetBitFilter(runs, kFilterLeastBits, m_gramFilter, m_filterShift)) {
        return false;
    }
    const GramFilter filed(m_gramFilter, m_key, m_filterShift, 1);
    ForEachFiled(m_grams, m_candidates, [&](const Candidate& candidate) {
        AddToFilter(m_gramFilter, filed,
                    LooseWord(FormAsWritten(candidate) + candidate.gramEnd - 3));
    });
    return true;
}

const unsigned char* ListIndex::FormAsWritten(const Candidate& candidate) const
{
    return reinterpret_cast<const unsigned char*>(m_forms.Data() + candidate.form +
                                                  kHttpPrefixLength);
}

void ListIndex::AddWindows(PodArray<std::uint32_t>& filter, unsigned shift,
                           std::size_t stride) const
{
    const GramFilter windows(filter, m_key, shift, stride);
    ForEachFiled(m_grams, m_candidates, [&](const Candidate& candidate) {
        // The stride runs from the filed one on, or the last stride of the
        // entry's run where it ends sooner.
        std::size_t first = candidate.runEnd - stride;
        first = candidate.gramEnd < first ? candidate.gramEnd : first;
        for (std::size_t end = first; end < first + stride; ++end) {
            AddToFilter(filter, windows, LooseWord(FormAsWritten(candidate) + end - 3));
        }
    });
}

// A URL's literal hashes as written and past "http://", each worked out at
// its first need and kept for the next list of the same key, and its
// LiteralSignatures, which no key changes.
struct ListIndex::UrlHashes {
    const ListHashKey* key = nullptr;
    std::uint64_t full[2] = {};
    bool known[2] = {};
    std::uint32_t signatures[2] = {};
    bool signatureKnown[2] = {};

    std::uint32_t Signature(const SlashedText& url, std::size_t offset)
    {
        const std::size_t k = offset == 0 ? 0 : 1;
        if (!signatureKnown[k]) {
            signatures[k] = LiteralSignature(url, offset);
            signatureKnown[k] = true;
        }
        return signatures[k];
    }

    std::uint64_t Of(const ListHashKey& listKey, const SlashedText& url, std::size_t offset)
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
};

const ListIndex::LiteralSlot* ListIndex::FindLiteral(const SlashedText& url, std::size_t offset,
                                                     UrlHashes& hashes) const
{
    if (!GramFilter(m_literalFilter, m_key, m_literalShift, 1)
             .Holds(hashes.Signature(url, offset))) {
        return nullptr;
    }
    const std::uint64_t full = hashes.Of(m_key, url, offset);
    const auto hash = static_cast<std::uint32_t>(full >> 29);
    const std::size_t mask = m_literals.Count() - 1;
    for (std::size_t slot = static_cast<std::size_t>(full) & mask; m_literals[slot].entry != 0;
         slot = (slot + 1) & mask) {
        const LiteralSlot& literal = m_literals[slot];
        if (literal.hash == hash &&
            SameFolded(SlashedText(literal.text, std::strlen(literal.text)), url, offset)) {
            return &literal;
        }
    }
    return nullptr;
}

bool ListIndex::RunOccursAt(const SlashedText& url, const Candidate& candidate,
                            std::size_t gramEnd) const
{
    const char* pattern = m_forms.Data() + candidate.form + kHttpPrefixLength;
    const std::size_t before = candidate.gramEnd - candidate.runStart;
    const std::size_t length = candidate.runEnd - candidate.runStart;
    if (gramEnd < before || gramEnd - before + length > url.size) {
        return false;
    }
    const std::size_t base = gramEnd - before;
    for (std::size_t k = 0; k < length; ++k) {
        if (FoldAscii(pattern[candidate.runStart + k]) != FoldAscii(url.At(base + k))) {
            return false;
        }
    }
    return true;
}

std::uint32_t ListIndex::EntryOf(std::uint32_t form) const
{
    std::uint32_t entry = 0;
    std::memcpy(&entry, m_forms.Data() + form - sizeof(entry), sizeof(entry));
    return entry;
}

// Tries the wildcard entries in m_candidates[first, end), which ascend, as
// long as they come before the best so far, each once per scan as far as
// the scan remembers. form is the first's: a caller that knows it spares
// the read of its candidate. With gramEnd, only those whose filed run lies
// in the URL where its four bytes end there.
void ListIndex::TryCandidates(const SlashedText& url, std::size_t first, std::size_t end,
                              std::uint32_t form, const std::size_t* gramEnd,
                              ScanState& state) const
{
    for (std::size_t c = first; c < end; ++c) {
        if (c != first) {
            form = m_candidates[c].form;
        }
        // A run met at the wrong place is passed over before its index is read.
        if (gramEnd != nullptr && !RunOccursAt(url, m_candidates[c], *gramEnd)) {
            continue;
        }
        const std::uint32_t entry = EntryOf(form);
        if (entry >= state.best) {
            return;
        }
        if (!state.FirstTry(c)) {
            continue;
        }
        // The entries ascend: none after one that matches comes before it,
        // and neither the next candidate nor its form need be read.
        const char* withHttp = m_forms.Data() + form;
        if (WildcardMatchSlashed(url.bytes, url.length, withHttp + kHttpPrefixLength) != 0) {
            state.Best(entry, withHttp + kHttpPrefixLength, MATCH_AS_WRITTEN);
            return;
        }
        if (WildcardMatchSlashed(url.bytes, url.length, withHttp) != 0) {
            state.Best(entry, withHttp + kHttpPrefixLength, MATCH_WITH_HTTP);
            return;
        }
    }
}

void ListIndex::VisitGram(const SlashedText& url, std::uint32_t gram, std::size_t gramEnd,
                          ScanState& state) const
{
    const std::size_t s = FindGram(m_grams, m_key, gram);
    const GramSlot& slot = m_grams[s];
    if (slot.gram == 0) {
        return;
    }
    // Runs that recur all over the URL: past a few visits, each entry of the
    // slot is tried once and the slot is done with.
    const std::uint32_t visits = state.Visit(s);
    if (visits > kLocalVisits + 1) {
        return;
    }
    TryCandidates(url, slot.first, slot.first + slot.count, m_candidates[slot.first].form,
                  visits <= kLocalVisits ? &gramEnd : nullptr, state);
}

void ListIndex::VisitAround(const SlashedText& url, std::size_t met, std::size_t reach,
                            ScanState& state) const
{
    if (m_filedRuns == 0) {
        return;
    }
    const GramFilter filed(m_gramFilter, m_key, m_filterShift, 1);
    const std::size_t first = met >= 3 + reach ? met - reach : 3;
    const std::size_t last = met + reach < url.size ? met + reach : url.size - 1;
    // A "*" or "?" in a URL is a plain byte: runs that hold one are looked
    // at too, and find no filed run.
    std::size_t q = first;
#ifdef PELORIN_WINDOWS_AVX2
    // Eight places at once, where their bytes can be read.
    if (__builtin_cpu_supports("avx2")) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(url.bytes);
        // Each step reads 20 bytes from three before q.
        for (; q <= last && q + 17 <= url.length; q += 8) {
            unsigned held = HeldInARowAvx2(bytes + q - 3, filed);
            held &= last - q < 7 ? (2u << (last - q)) - 1 : 0xFFu;
            for (; held != 0; held &= held - 1) {
                const std::size_t at = q + static_cast<unsigned>(__builtin_ctz(held));
                VisitGram(url, FoldedGram(url, at), at, state);
            }
        }
    }
#endif
    for (; q <= last; ++q) {
        if (filed.Holds(LooseWordAt(url, q))) {
            VisitGram(url, FoldedGram(url, q), q, state);
        }
    }
}

void ListIndex::FindLiterals(const SlashedText& url, ScanState& state, UrlHashes& hashes) const
{
    // A URL longer than every literal entry with "http://" needs no hash.
    if (m_literals.Count() == 0 || url.size > m_longestLiteral + kHttpPrefixLength) {
        return;
    }
    const LiteralSlot* found = FindLiteral(url, 0, hashes);
    int form = MATCH_AS_WRITTEN;
    if (StartsWithHttp(url)) {
        const LiteralSlot* withHttp = FindLiteral(url, kHttpPrefixLength, hashes);
        if (withHttp != nullptr && (found == nullptr || withHttp->entry < found->entry)) {
            found = withHttp;
            form = MATCH_WITH_HTTP;
        }
    }
    // Wildcard entries may have been tried before, when the scan found more
    // keys than it keeps for later.
    if (found != nullptr && found->entry - 1 < state.best) {
        state.Best(found->entry - 1, found->text, form);
    }
}

// A key of the URL's met in the list's segment index: each key's entries
// are tried once, as where it lies does not matter. Nothing is tried once
// the list before this one, whose match would answer first, has a match.
struct ListIndex::SegmentVisit {
    const ListIndex& index;
    const SlashedText& url;
    ScanState& state;
    const ScanState* before = nullptr;

    void operator()(std::size_t s, std::uint32_t first, std::uint32_t count,
                    std::uint32_t form) const
    {
        if (before != nullptr && before->Matched()) {
            return;
        }
        if (state.Visit(index.m_grams.Count() + s) == 1) {
            index.TryCandidates(url, first, first + count, form, nullptr, state);
        }
    }
};

// Asks for what trying a located key's entries reads first: the first
// form, with its entry's index. Not the next entries: they are read only
// where that one does not match.
struct ListIndex::FormRead {
    const ListIndex& index;

    void operator()(std::uint32_t form) const
    {
#ifdef __GNUC__
        __builtin_prefetch(index.m_forms.Data() + form - sizeof(std::uint32_t));
#else
        (void)form;
#endif
    }
};

void ListIndex::TryUnfiled(const SlashedText& url, ScanState& state) const
{
    if (m_alwaysFirst < m_candidates.Count()) {
        TryCandidates(url, m_alwaysFirst, m_candidates.Count(), m_candidates[m_alwaysFirst].form,
                      nullptr, state);
    }
}

bool ListIndex::Answer(const ScanState& state, char* buffer, MatchInfo* info) const
{
    if (!state.Matched()) {
        return false;
    }
    CopyMatchedForm(buffer, state.form == MATCH_WITH_HTTP, state.bestText,
                    std::strlen(state.bestText));
    if (info != nullptr) {
        info->index = state.best;
        info->form = state.form;
    }
    return true;
}

bool ListIndex::Match(const char* url, char* buffer, MatchInfo* info) const
{
    assert(url != nullptr && buffer != nullptr);
    if (m_list == nullptr || m_list->Count() == 0) {
        return false;
    }
    const SlashedText text(url, std::strlen(url));
    ScanState state;
    UrlHashes hashes;
    const SegmentVisit visit{*this, text, state};
    SegmentIndex::HeldKeys held;
    m_segments.FindHeldKeys(text, held, visit);
    FindLiterals(text, state, hashes);
    m_segments.Locate(held, FormRead{*this});
    m_segments.VisitHeld(held, visit);
    if (m_filedRuns != 0) {
        // Alone, a list probes every position for its filed runs: the
        // windows are a pair's.
        const GramFilter filed(m_gramFilter, m_key, m_filterShift, 1);
        ForEachMet(text, filed, [&](std::size_t met) { VisitAround(text, met, 0, state); });
    }
    TryUnfiled(text, state);
    return Answer(state, buffer, info);
}

std::size_t ListIndex::MemoryBytes() const
{
    return m_literals.Bytes() + m_literalFilter.Bytes() + m_forms.Bytes() + m_grams.Bytes() +
           m_segments.MemoryBytes() + m_candidates.Bytes() + m_gramFilter.Bytes();
}

bool ListPair::Build(const ListIndex& allow, const ListIndex& block)
{
    Clear();
    if (std::memcmp(&allow.m_key, &block.m_key, sizeof(ListHashKey)) != 0) {
        return false;
    }
    m_lists[0] = &allow;
    m_lists[1] = &block;
    m_sameSegmentHash = SegmentIndex::SameHash(allow.m_segments, block.m_segments);
    std::size_t runs = 0;
    for (const ListIndex* list : m_lists) {
        if (list->m_filedRuns != 0) {
            m_stride = list->m_windowStride < m_stride ? list->m_windowStride : m_stride;
            runs += list->m_filedRuns;
        }
    }
    if (runs == 0) {
        return true;
    }
    if (!ResetBitFilter(runs * m_stride, kFilterLeastBits, m_windowFilter, m_windowShift)) {
        Clear();
        return false;
    }
    for (const ListIndex* list : m_lists) {
        list->AddWindows(m_windowFilter, m_windowShift, m_stride);
    }
    return true;
}

void ListPair::Clear()
{
    m_lists[0] = m_lists[1] = nullptr;
    m_windowFilter.Clear();
    m_windowShift = 0;
    m_stride = kMostStride;
    m_sameSegmentHash = false;
}

int ListPair::Match(const char* url, char* buffer, MatchInfo* info) const
{
    assert(url != nullptr && buffer != nullptr && m_lists[0] != nullptr);
    const SlashedText text(url, std::strlen(url));
    ListIndex::ScanState states[2];
    ListIndex::UrlHashes hashes;
    const ListIndex& allow = *m_lists[0];
    const ListIndex& block = *m_lists[1];
    const ListIndex::SegmentVisit visits[2] = {{allow, text, states[0]},
                                               {block, text, states[1], &states[0]}};
    // The keys' slots are asked for first and read after the literals, and
    // the forms they lead to read after the allow list's entries are tried.
    SegmentIndex::HeldKeys held[2];
    if (m_sameSegmentHash) {
        SegmentIndex::FindHeldKeysOfBoth(allow.m_segments, block.m_segments, text, held[0], held[1],
                                         visits[0], visits[1]);
    } else {
        allow.m_segments.FindHeldKeys(text, held[0], visits[0]);
        block.m_segments.FindHeldKeys(text, held[1], visits[1]);
    }
    allow.FindLiterals(text, states[0], hashes);
    allow.m_segments.Locate(held[0], ListIndex::FormRead{allow});
    block.m_segments.Locate(held[1], ListIndex::FormRead{block});
    allow.m_segments.VisitHeld(held[0], visits[0]);
    // Once the allow list has a match, it answers: the block list's is not
    // looked for.
    if (!states[0].Matched()) {
        block.FindLiterals(text, states[1], hashes);
        block.m_segments.VisitHeld(held[1], visits[1]);
    }
    if (m_windowFilter.Count() != 0) {
        const GramFilter windows(m_windowFilter, m_lists[0]->m_key, m_windowShift, m_stride);
        ForEachMet(text, windows, [&](std::size_t met) {
            m_lists[0]->VisitAround(text, met, m_stride - 1, states[0]);
            if (!states[0].Matched()) {
                m_lists[1]->VisitAround(text, met, m_stride - 1, states[1]);
            }
        });
    }
    for (int i = 0; i < 2; ++i) {
        m_lists[i]->TryUnfiled(text, states[i]);
        if (m_lists[i]->Answer(states[i], buffer, info)) {
            return i;
        }
    }
    return -1;
}

std::size_t ListPair::MemoryBytes() const
{
    return m_windowFilter.Bytes();
}

} // namespace pelorin
