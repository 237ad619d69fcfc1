// Punycode and UTF-8 decoding of labels, and their confusable skeletons.
#include "unicode_name.h"

#include <algorithm>
#include <cstring>

namespace pelorin {

namespace {

#include "tables/confusable_table.inc"

constexpr std::size_t kConfusableCount =
    sizeof(kConfusableCodePoints) / sizeof(kConfusableCodePoints[0]);
static_assert(kConfusableCount == sizeof(kConfusableSkeletons) / sizeof(kConfusableSkeletons[0]),
              "one skeleton per code point");

constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// Which ASCII code points are their own skeleton, worked out from the table
// when the module is compiled.
struct AsciiSkeletons {
    bool own[0x80];
};

constexpr AsciiSkeletons MakeAsciiSkeletons()
{
    AsciiSkeletons ascii{};
    for (std::uint32_t c = 0; c < 0x80; ++c) {
        ascii.own[c] = true;
    }
    for (std::size_t i = 0; i < kConfusableCount && kConfusableCodePoints[i] < 0x80; ++i) {
        ascii.own[kConfusableCodePoints[i]] = false;
    }
    return ascii;
}

constexpr AsciiSkeletons kAsciiSkeletons = MakeAsciiSkeletons();

bool IsSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

std::uint32_t LowerAscii(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// RFC 3492's parameters for IDNA.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;

std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first)
{
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0' + 26;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// RFC 3492, section 6.2, with its overflow tests in 32 bits.
int DecodePunycode(const char* input, std::size_t length, std::uint32_t* out)
{
    // The basic code points stand before the last "-", when there is one.
    std::size_t basic = 0;
    bool delimited = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (input[i] == '-') {
            basic = i;
            delimited = true;
        }
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < basic; ++i) {
        if (static_cast<unsigned char>(input[i]) >= 0x80) {
            return -1;
        }
        out[count++] = LowerAscii(static_cast<unsigned char>(input[i]));
    }
    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    for (std::size_t in = delimited ? basic + 1 : 0; in < length;) {
        const std::uint32_t oldi = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= length) {
                return -1;
            }
            const int digit = DigitValue(input[in++]);
            if (digit < 0 || static_cast<std::uint32_t>(digit) > (0xFFFFFFFFu - i) / w) {
                return -1;
            }
            i += static_cast<std::uint32_t>(digit) * w;
            const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
            if (static_cast<std::uint32_t>(digit) < t) {
                break;
            }
            if (w > 0xFFFFFFFFu / (kBase - t)) {
                return -1;
            }
            w *= kBase - t;
        }
        const std::uint32_t points = static_cast<std::uint32_t>(count) + 1;
        bias = Adapt(i - oldi, points, oldi == 0);
        if (i / points > kMaxCodePoint - n) {
            return -1;
        }
        n += i / points;
        i %= points;
        if (n > kMaxCodePoint || IsSurrogate(n) || n < kInitialN || count >= kMaxLabelCodePoints) {
            return -1;
        }
        std::memmove(out + i + 1, out + i, (count - i) * sizeof(std::uint32_t));
        out[i++] = n;
        ++count;
    }
    return static_cast<int>(count);
}

// Strict UTF-8: no overlong form, no surrogate, nothing above 0x10FFFF.
int DecodeUtf8(const unsigned char* input, std::size_t length, std::uint32_t* out)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < length;) {
        const unsigned char lead = input[at];
        if (lead < 0x80) {
            out[count++] = LowerAscii(lead);
            ++at;
            continue;
        }
        std::size_t more = 0;
        std::uint32_t c = lead;
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            c = lead & 0x07u;
            least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            c = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            c = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0x80) {
            return -1;
        }
        if (more > length - at - 1) {
            return -1;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const unsigned char next = input[at + k];
            if ((next & 0xC0u) != 0x80u) {
                return -1;
            }
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < least || c > kMaxCodePoint || IsSurrogate(c)) {
            return -1;
        }
        out[count++] = LowerAscii(c);
        at += more + 1;
    }
    return static_cast<int>(count);
}

// Latin letters that the confusables data keeps apart from a to z but that
// a reader takes for one: small capitals, which some Cyrillic and Greek
// letters map to (т to ᴛ, ԍ to ɢ), and letters that differ from one by a
// hook, a stroke or a descender (ƅ, ĸ, ʍ, ꞑ, ɾ, ƫ, ʉ, ⱳ), read as it.
char ReadAsLetter(std::uint32_t c)
{
    struct Letter {
        std::uint32_t code;
        char letter;
    };
    static const Letter kLetters[] = {
        {0x00FE, 'p'}, {0x0138, 'k'}, {0x0180, 'b'}, {0x0185, 'b'}, {0x0188, 'c'}, {0x0199, 'k'},
        {0x019E, 'n'}, {0x01AB, 't'}, {0x01AD, 't'}, {0x0251, 'a'}, {0x0253, 'b'}, {0x0257, 'd'},
        {0x0260, 'g'}, {0x0262, 'g'}, {0x0266, 'h'}, {0x0269, 'i'}, {0x026A, 'i'}, {0x0272, 'n'},
        {0x0274, 'n'}, {0x027E, 'r'}, {0x0280, 'r'}, {0x0288, 't'}, {0x0289, 'u'}, {0x028B, 'v'},
        {0x028D, 'm'}, {0x028F, 'y'}, {0x0299, 'b'}, {0x029C, 'h'}, {0x029F, 'l'}, {0x1D00, 'a'},
        {0x1D04, 'c'}, {0x1D05, 'd'}, {0x1D07, 'e'}, {0x1D0A, 'j'}, {0x1D0B, 'k'}, {0x1D0D, 'm'},
        {0x1D0F, 'o'}, {0x1D18, 'p'}, {0x1D1B, 't'}, {0x1D1C, 'u'}, {0x1D20, 'v'}, {0x1D21, 'w'},
        {0x1D22, 'z'}, {0x2C68, 'h'}, {0x2C6A, 'k'}, {0x2C6C, 'z'}, {0x2C71, 'v'}, {0x2C73, 'w'},
        {0x2C74, 'v'}, {0xA731, 's'}, {0xA791, 'n'}};
    for (const Letter& l : kLetters) {
        if (l.code == c) {
            return l.letter;
        }
    }
    return '\0';
}

bool IsCombiningMark(std::uint32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

// The code point at the start of UTF-8 text (well formed, as the table's and
// AppendUtf8's are) and its length.
std::uint32_t NextCodePoint(const char* text, std::size_t* size)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t more = lead < 0x80 ? 0 : (lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3));
    std::uint32_t c = more == 0 ? lead : lead & (0x3Fu >> more);
    for (std::size_t k = 1; k <= more; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[k]) & 0x3Fu);
    }
    *size = more + 1;
    return c;
}

// Hangul syllables decompose by Unicode's formula (chapter 3.12).
constexpr std::uint32_t kHangulFirst = 0xAC00;
constexpr std::uint32_t kHangulCount = 11172;
constexpr std::uint32_t kJamoL = 0x1100;
constexpr std::uint32_t kJamoV = 0x1161;
constexpr std::uint32_t kJamoT = 0x11A7;
constexpr std::uint32_t kJamoVCount = 21;
constexpr std::uint32_t kJamoTCount = 28;

} // namespace

const char* ConfusableDataVersion()
{
    return kConfusableDataVersion;
}

std::size_t AppendUtf8(std::uint32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

int DecodeLabel(const char* label, std::size_t length, std::uint32_t* out)
{
    if (length > kMaxLabelCodePoints) {
        return -1;
    }
    const bool punycode = length >= 4 && (label[0] == 'x' || label[0] == 'X') &&
                          (label[1] == 'n' || label[1] == 'N') && label[2] == '-' &&
                          label[3] == '-';
    return punycode ? DecodePunycode(label + 4, length - 4, out)
                    : DecodeUtf8(reinterpret_cast<const unsigned char*>(label), length, out);
}

std::size_t CodePointSkeleton(std::uint32_t c, char* out)
{
    if (c >= kHangulFirst && c < kHangulFirst + kHangulCount) {
        const std::uint32_t index = c - kHangulFirst;
        std::size_t used = CodePointSkeleton(kJamoL + index / (kJamoVCount * kJamoTCount), out);
        used += CodePointSkeleton(kJamoV + (index % (kJamoVCount * kJamoTCount)) / kJamoTCount,
                                  out + used);
        if (index % kJamoTCount != 0) {
            used += CodePointSkeleton(kJamoT + index % kJamoTCount, out + used);
        }
        return used;
    }
    std::size_t low = 0;
    std::size_t high = kConfusableCount;
    if (c < 0x80) {
        // The few ASCII ones come first.
        while (low < high && kConfusableCodePoints[low] < c) {
            ++low;
        }
        high = low;
    }
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (kConfusableCodePoints[middle] < c) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == kConfusableCount || kConfusableCodePoints[low] != c) {
        return AppendUtf8(c, out);
    }
    const char* skeleton = kSkeletonText + kConfusableSkeletons[low];
    const std::size_t length = std::strlen(skeleton);
    std::copy(skeleton, skeleton + length, out);
    return length;
}

namespace {

// The skeleton writes m as "rn", w as "vv" and d as "cl"; they are written
// back as one letter, left to right, so that replacing one of them is one
// edit, not two. Skeletons equal before are equal after.
std::size_t RespellPairs(char* text, std::size_t length)
{
    static const char kPairs[][4] = {"rnm", "vvw", "cld"};
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        text[used++] = c;
        // Only the second letter of a pair can complete one.
        if (used < 2 || (c != 'n' && c != 'v' && c != 'l')) {
            continue;
        }
        for (const char* pair : kPairs) {
            if (text[used - 2] == pair[0] && c == pair[1]) {
                text[used - 2] = pair[2];
                --used;
                break;
            }
        }
    }
    return used;
}

bool AllAscii(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// An ASCII skeleton as NameSkeleton writes it: lower-case, "i" as "l".
std::size_t NameSkeletonOfAsciiText(const char* text, std::size_t length, char* out)
{
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(LowerAscii(static_cast<unsigned char>(text[i])));
        out[i] = c == 'i' ? 'l' : c;
    }
    return length;
}

// The skeleton of one lower-case letter a to z, as NameSkeleton writes it.
std::size_t NameSkeletonOfAscii(char letter, char* out)
{
    char one[kMaxSkeletonBytes];
    const std::size_t length = CodePointSkeleton(static_cast<unsigned char>(letter), one);
    return NameSkeletonOfAsciiText(one, length, out);
}

} // namespace

std::size_t NameSkeleton(const std::uint32_t* codePoints, std::size_t count, char* out)
{
    std::size_t used = 0;
    char one[kMaxSkeletonBytes];
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t lower = LowerAscii(codePoints[i]);
        if (lower < 0x80 && kAsciiSkeletons.own[lower]) {
            // Most of a name: its own skeleton, lower-case.
            out[used++] = lower == 'i' ? 'l' : static_cast<char>(lower);
            continue;
        }
        const std::size_t length = CodePointSkeleton(lower, one);
        if (lower < 0x80 && AllAscii(one, length)) {
            // Most of a name: no mark to drop, no letter to read otherwise.
            used += NameSkeletonOfAsciiText(one, length, out + used);
            continue;
        }
        for (std::size_t at = 0; at < length;) {
            std::size_t size = 0;
            std::uint32_t c = NextCodePoint(one + at, &size);
            at += size;
            if (IsCombiningMark(c)) {
                continue;
            }
            const char letter = ReadAsLetter(c);
            if (letter != '\0') {
                // The letter, as its own skeleton writes it (m as rn).
                used += NameSkeletonOfAscii(letter, out + used);
                continue;
            }
            c = LowerAscii(c);
            used += AppendUtf8(c == 'i' ? 'l' : c, out + used);
        }
    }
    return RespellPairs(out, used);
}

unsigned ScriptsOf(const std::uint32_t* codePoints, std::size_t count)
{
    unsigned scripts = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = codePoints[i];
        if (c < 0x80) {
            // Most of a name: a Latin letter, a digit or "-".
            const std::uint32_t lower = c | 0x20u;
            scripts |= lower >= 'a' && lower <= 'z' ? static_cast<unsigned>(SCRIPT_LATIN) : 0u;
            continue;
        }
        if ((c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF) ||
            (c >= 0x2C60 && c <= 0x2C7F) || (c >= 0xA720 && c <= 0xA7FF) ||
            (c >= 0xAB30 && c <= 0xAB6F)) {
            scripts |= c == 0xD7 || c == 0xF7 ? 0u : static_cast<unsigned>(SCRIPT_LATIN);
        } else if ((c >= 0x400 && c <= 0x52F) || (c >= 0x1C80 && c <= 0x1C8F) ||
                   (c >= 0x2DE0 && c <= 0x2DFF) || (c >= 0xA640 && c <= 0xA69F)) {
            scripts |= SCRIPT_CYRILLIC;
        } else if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x1F00 && c <= 0x1FFF)) {
            scripts |= SCRIPT_GREEK;
        } else if (!IsCombiningMark(c)) {
            scripts |= SCRIPT_OTHER;
        }
    }
    return scripts;
}

} // namespace pelorin
