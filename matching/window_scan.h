// The walks of a URL that probe a filter of loose words: every few bytes
// for the windows of a list pair (ForEachMet), or at every byte of a stretch
// for the 4-grams a list filed its entries by (ForEachHeld). Where the
// processor has AVX2 they probe eight places at once; the portable loops do
// the same on every other processor, and finish what the wide loops leave.
#ifndef PELORIN_WINDOW_SCAN_H
#define PELORIN_WINDOW_SCAN_H

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PELORIN_WINDOWS_AVX2 1
#endif

#include "loose_word.h"
#include "text.h"

namespace pelorin {

// URL positions from one probe of a window filter to the next, at most: the
// filter holds as many 4-grams per entry. Strides up to kNearStride are
// taken as the entries' runs allow; kMostStride only where every run allows
// it.
constexpr std::size_t kNearStride = 4;
constexpr std::size_t kMostStride = 8;

#ifdef PELORIN_WINDOWS_AVX2
// NOLINTBEGIN(portability-simd-intrinsics)

// The eight 4-grams at text, stride bytes apart (at most kNearStride),
// 4-gram k from byte k * stride. Reads 4 * stride + 16 bytes.
__attribute__((target("avx2"))) inline __m256i NearGramsAvx2(const unsigned char* text,
                                                             std::size_t stride)
{
    // Each half holds four 4-grams from its sixteen bytes, the second
    // half's from 4 * stride on.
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

// The eight 4-grams at text, kMostStride bytes apart: the even words of 64
// bytes, in order.
__attribute__((target("avx2"))) inline __m256i WideGramsAvx2(const unsigned char* text)
{
    const __m256 low = _mm256_loadu_ps(reinterpret_cast<const float*>(text));
    const __m256 high = _mm256_loadu_ps(reinterpret_cast<const float*>(text + 32));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)), 0xD8);
}

// Which of the eight 4-grams the filter holds: bit k for 4-gram k.
__attribute__((target("avx2"))) inline unsigned HeldGramsAvx2(__m256i grams,
                                                              const LooseWordFilter& filter)
{
    const __m256i loose = _mm256_and_si256(grams, _mm256_set1_epi8(static_cast<char>(0xDF)));
    const __m256i word = _mm256_srl_epi32(
        _mm256_mullo_epi32(loose, _mm256_set1_epi32(static_cast<int>(filter.wordMultiplier))),
        _mm_cvtsi32_si128(static_cast<int>(filter.view.shift)));
    const __m256i h =
        _mm256_mullo_epi32(loose, _mm256_set1_epi32(static_cast<int>(filter.bitMultiplier)));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i bits = _mm256_or_si256(
        _mm256_sllv_epi32(one, _mm256_srli_epi32(h, 27)),
        _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 22), _mm256_set1_epi32(31))));
    // Eight plain loads, not a gather: on many processors (AMD's among
    // them) a gather of eight words is slower than the loads it stands for.
    alignas(32) std::uint32_t at[8];
    alignas(32) std::uint32_t read[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), word);
    for (std::size_t k = 0; k < 8; ++k) {
        read[k] = filter.view.words[at[k]];
    }
    const __m256i words = _mm256_load_si256(reinterpret_cast<const __m256i*>(read));
    const __m256i held = _mm256_cmpeq_epi32(_mm256_and_si256(words, bits), bits);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(held)));
}

// ForEachMet's probes from p on, eight at a time while their bytes can be
// read, at kMostStride when Wide and else at near; where they stopped.
template <bool Wide, typename Met>
__attribute__((target("avx2"))) std::size_t
ForEachMetAvx2(const unsigned char* bytes, std::size_t length, std::size_t p,
               const LooseWordFilter& windows, std::size_t near, Met met)
{
    const std::size_t stride = Wide ? kMostStride : near;
    const std::size_t span = Wide ? 64 : 4 * stride + 16;
    for (; p + span <= length + 3; p += 8 * stride) {
        const unsigned char* text = bytes + p - 3;
        unsigned held =
            HeldGramsAvx2(Wide ? WideGramsAvx2(text) : NearGramsAvx2(text, stride), windows);
        for (; held != 0; held &= held - 1) {
            met(p + static_cast<unsigned>(__builtin_ctz(held)) * stride);
        }
    }
    return p;
}

// ForEachHeld's probes from q to last, eight in a row at a time while
// their bytes can be read; where they stopped.
template <typename Visit>
__attribute__((target("avx2"))) std::size_t
ForEachHeldAvx2(const SlashedText& url, const LooseWordFilter& filter, std::size_t q,
                std::size_t last, Visit visit)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(url.bytes);
    // Each step reads 20 bytes from three before q.
    for (; q <= last && q + 17 <= url.length; q += 8) {
        unsigned held = HeldGramsAvx2(NearGramsAvx2(bytes + q - 3, 1), filter);
        held &= last - q < 7 ? (2u << (last - q)) - 1 : 0xFFu;
        for (; held != 0; held &= held - 1) {
            visit(q + static_cast<unsigned>(__builtin_ctz(held)));
        }
    }
    return q;
}
// NOLINTEND(portability-simd-intrinsics)
#endif

// Calls met with every position of the URL, stride apart (at most
// kNearStride, or kMostStride), where the 4-gram that ends there is in the
// filter of windows. The filter holds, for each filed entry, stride 4-grams
// in a row from the run of its that holds the 4-gram it is filed by, so that
// a probe every stride positions meets one of them wherever that run lies
// in the URL; the filed 4-gram ends within stride - 1 positions of where it
// is met.
template <typename Met>
void ForEachMet(const SlashedText& url, const LooseWordFilter& windows, std::size_t stride, Met met)
{
    if (url.size < 4) {
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(url.bytes);
    std::size_t p = 3;
#ifdef PELORIN_WINDOWS_AVX2
    if (__builtin_cpu_supports("avx2")) {
        p = stride == kMostStride
                ? ForEachMetAvx2<true>(bytes, url.length, p, windows, kMostStride, met)
                : ForEachMetAvx2<false>(bytes, url.length, p, windows, stride, met);
    }
#endif
    for (; p < url.size; p += stride) {
        if (windows.Holds(p < url.length ? LooseWord(bytes + p - 3) : LooseWordAt(url, p))) {
            met(p);
        }
    }
}

// Calls visit with every position from first to last (3 or more, within
// the URL made to end with "/") where the 4-gram that ends there is in
// filter. A "*" or "?" in a URL is a plain byte: 4-grams that hold one are
// probed too.
template <typename Visit>
void ForEachHeld(const SlashedText& url, const LooseWordFilter& filter, std::size_t first,
                 std::size_t last, Visit visit)
{
    std::size_t q = first;
#ifdef PELORIN_WINDOWS_AVX2
    if (__builtin_cpu_supports("avx2")) {
        q = ForEachHeldAvx2(url, filter, q, last, visit);
    }
#endif
    for (; q <= last; ++q) {
        if (filter.Holds(LooseWordAt(url, q))) {
            visit(q);
        }
    }
}

} // namespace pelorin

#endif // PELORIN_WINDOW_SCAN_H
