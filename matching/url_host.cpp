// The host of a URL as the WHATWG URL standard reads it for the special schemes, its IPv4 and IPv6
// forms, and the form of a host entry's value.
#include "url_host.h"

#include <cstdint>
#include <cstring>

#include "host_syntax.h"
#include "text.h"

namespace pelorin {

namespace {

// The longest special scheme.
constexpr std::size_t kLongestSpecialScheme = 5;

// The bytes of a scheme (at most kLongestSpecialScheme), each with 0x20
// set, from the first in the low byte up: for the bytes a scheme may hold,
// that folds letters to lower case and leaves the rest as they are.
constexpr std::uint64_t PackedScheme(const char* scheme, std::size_t length)
{
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < length; ++i) {
        packed |= std::uint64_t{static_cast<unsigned char>(scheme[i] | 0x20)} << (8 * i);
    }
    return packed;
}

constexpr std::uint64_t kSpecialSchemes[] = {PackedScheme("http", 4), PackedScheme("https", 5),
                                             PackedScheme("ws", 2), PackedScheme("wss", 3),
                                             PackedScheme("ftp", 3)};

bool IsAsciiAlpha(char c)
{
    const char upper = FoldAscii(c);
    return upper >= 'A' && upper <= 'Z';
}

// Which bytes a scheme holds after its first, a letter: letters, digits,
// "+", "-" and ".". One load a byte.
struct SchemeBytes {
    bool holds[256] = {};

    constexpr SchemeBytes()
    {
        for (unsigned byte = 0; byte < 256; ++byte) {
            holds[byte] = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.';
        }
    }
};

constexpr SchemeBytes kSchemeBytes;

bool IsSchemeByte(char c)
{
    return kSchemeBytes.holds[static_cast<unsigned char>(c)];
}

// Each byte as a host holds it, letters a to z upper-cased, or 0 for a byte
// no host may hold once decoded: the standard's forbidden domain code
// points, C0 controls, space and DEL among them. One load a byte.
struct HostBytes {
    unsigned char as[256] = {};

    constexpr HostBytes()
    {
        for (unsigned byte = 0x21; byte < 256; ++byte) {
            as[byte] = static_cast<unsigned char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
        }
        as[0x7F] = 0;
        for (const char* c = "#%/:<>?@[\\]^|"; *c != '\0'; ++c) {
            as[static_cast<unsigned char>(*c)] = 0;
        }
    }
};

constexpr HostBytes kHostBytes;

bool IsForbiddenHostByte(char c)
{
    return kHostBytes.as[static_cast<unsigned char>(c)] == 0;
}

// Whether scheme (length bytes a scheme holds) is special, in any case.
bool IsSpecialScheme(const char* scheme, std::size_t length)
{
    if (length > kLongestSpecialScheme) {
        return false;
    }
    const std::uint64_t packed = PackedScheme(scheme, length);
    for (const std::uint64_t special : kSpecialSchemes) {
        if (packed == special) {
            return true;
        }
    }
    return false;
}

// Values past 2^32 are held as 2^32 + 1: every such number is too large.
constexpr std::uint64_t kTooLarge = (std::uint64_t{1} << 32) + 1;

// One part of an IPv4 address: decimal, octal after "0", hex after "0x";
// false when it is none of them.
bool Ipv4Number(const char* text, std::size_t length, std::uint64_t& value)
{
    if (length == 0) {
        return false;
    }
    unsigned radix = 10;
    if (length >= 2 && text[0] == '0' && FoldAscii(text[1]) == 'X') {
        radix = 16;
        text += 2;
        length -= 2;
    } else if (length >= 2 && text[0] == '0') {
        radix = 8;
        ++text;
        --length;
    }
    value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
            return false;
        }
        value = value * radix + static_cast<unsigned>(digit);
        value = value > kTooLarge ? kTooLarge : value;
    }
    return true;
}

// Whether the standard reads name as an IPv4 address: its last label, past
// one empty one, is a number.
bool EndsInNumber(const char* name, std::size_t length)
{
    if (length > 0 && name[length - 1] == '.') {
        --length;
    }
    // A number ends in a hex digit or the "x" of "0x": most names do not.
    if (length == 0 || (HexValue(name[length - 1]) < 0 && FoldAscii(name[length - 1]) != 'X')) {
        return false;
    }
    const std::size_t start = LastLabelStart(name, length);
    return IsNumberLabel(name + start, length - start);
}

std::size_t WriteDecimal(std::uint32_t value, char* out)
{
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

// The standard's IPv4 parser over name; its dotted decimal form into out
// (16 bytes). 0 when name is no address.
std::size_t Ipv4Form(const char* name, std::size_t length, char* out)
{
    if (length > 0 && name[length - 1] == '.') {
        --length;
    }
    std::uint64_t numbers[4];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const void* dot = std::memchr(name + start, '.', length - start);
        const std::size_t end = dot != nullptr
                                    ? static_cast<std::size_t>(static_cast<const char*>(dot) - name)
                                    : length;
        if (count == 4 || !Ipv4Number(name + start, end - start, numbers[count])) {
            return 0;
        }
        ++count;
        if (dot == nullptr) {
            break;
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return 0;
        }
    }
    const std::uint64_t last = numbers[count - 1];
    if (last >= std::uint64_t{1} << (8 * (5 - count))) {
        return 0;
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::size_t used = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        used += WriteDecimal(static_cast<std::uint32_t>(address >> shift) & 0xFFu, out + used);
        out[used++] = shift != 0 ? '.' : '\0';
    }
    return used - 1;
}

// The four pieces of an IPv4 address at the end of an IPv6 one, from text
// (length bytes) into two pieces of address; false when they are not one.
bool Ipv6TailIpv4(const char* text, std::size_t length, std::uint16_t* pieces)
{
    std::size_t at = 0;
    std::uint32_t value = 0;
    for (int seen = 0; seen < 4; ++seen) {
        if (seen > 0) {
            if (at >= length || text[at] != '.') {
                return false;
            }
            ++at;
        }
        if (at >= length || !IsAsciiDigit(text[at])) {
            return false;
        }
        std::uint32_t piece = 0;
        const std::size_t first = at;
        while (at < length && IsAsciiDigit(text[at])) {
            if (at > first && piece == 0) {
                return false; // a leading zero
            }
            piece = piece * 10 + static_cast<std::uint32_t>(text[at++] - '0');
            if (piece > 255) {
                return false;
            }
        }
        value = value << 8 | piece;
    }
    pieces[0] = static_cast<std::uint16_t>(value >> 16);
    pieces[1] = static_cast<std::uint16_t>(value & 0xFFFFu);
    return at == length;
}

// The standard's IPv6 parser over text (the part between the brackets).
bool Ipv6Address(const char* text, std::size_t length, std::uint16_t* address)
{
    std::memset(address, 0, 8 * sizeof(std::uint16_t));
    std::size_t piece = 0;
    int compress = -1;
    std::size_t at = 0;
    if (length > 0 && text[0] == ':') {
        if (length < 2 || text[1] != ':') {
            return false;
        }
        at = 2;
        compress = static_cast<int>(++piece);
    }
    while (at < length) {
        if (piece == 8) {
            return false;
        }
        if (text[at] == ':') {
            if (compress >= 0) {
                return false;
            }
            ++at;
            compress = static_cast<int>(++piece);
            continue;
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (digits < 4 && at < length && HexValue(text[at]) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(text[at++]));
            ++digits;
        }
        if (at < length && text[at] == '.') {
            if (digits == 0 || piece > 6 ||
                !Ipv6TailIpv4(text + at - digits, length - at + digits, address + piece)) {
                return false;
            }
            // The IPv4 address runs to the end.
            piece += 2;
            break;
        }
        if (at < length && text[at] == ':') {
            if (++at == length) {
                return false;
            }
        } else if (at < length) {
            return false;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress >= 0) {
        std::size_t swaps = piece - static_cast<std::size_t>(compress);
        for (std::size_t p = 7; p != 0 && swaps > 0; --p, --swaps) {
            const std::size_t from = static_cast<std::size_t>(compress) + swaps - 1;
            const std::uint16_t moved = address[from];
            address[from] = address[p];
            address[p] = moved;
        }
        return true;
    }
    return piece == 8;
}

// The standard's serialisation of an IPv6 address, in brackets, hex digits
// upper-cased as every host here is; into out (42 bytes), its length.
std::size_t Ipv6Form(const std::uint16_t* address, char* out)
{
    // The first longest run of two or more zero pieces is written "::".
    std::size_t compress = 8;
    std::size_t longest = 1;
    for (std::size_t p = 0; p < 8;) {
        std::size_t run = 0;
        while (p + run < 8 && address[p + run] == 0) {
            ++run;
        }
        if (run > longest) {
            longest = run;
            compress = p;
        }
        p += run > 0 ? run : 1;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t used = 0;
    out[used++] = '[';
    for (std::size_t p = 0; p < 8; ++p) {
        if (p == compress) {
            out[used++] = ':';
            if (p == 0) {
                out[used++] = ':';
            }
            p += longest - 1;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[p] >> shift) & 0xFu;
            if (digit != 0 || !leading || shift == 0) {
                out[used++] = kHex[digit];
                leading = false;
            }
        }
        if (p != 7) {
            out[used++] = ':';
        }
    }
    out[used++] = ']';
    out[used] = '\0';
    return used;
}

// Percent-decodes the host part [text, end) of an authority into out (at
// least its length in bytes), letters a to z upper-cased, up to its first
// ":", which it points colon at (end when there is none): "%XX" becomes its
// byte, any other "%" stays. 0 when a byte no host holds comes out (a "["
// or "]" among them: only an IPv6 address has brackets).
std::size_t DecodeHost(const char* text, const char* end, char* out, const char*& colon)
{
    std::size_t used = 0;
    for (; text != end; ++text) {
        unsigned char held = kHostBytes.as[static_cast<unsigned char>(*text)];
        // ":" and "%" are no bytes of a host either: only they are looked
        // at again.
        if (held == 0 && *text == ':') {
            break;
        }
        if (held == 0 && *text == '%' && end - text > 2) {
            const int high = HexValue(text[1]);
            const int low = high >= 0 ? HexValue(text[2]) : -1;
            if (low >= 0) {
                held = kHostBytes.as[static_cast<unsigned char>(high * 16 + low)];
                text += 2;
            }
        }
        if (held == 0) {
            return 0;
        }
        out[used++] = static_cast<char>(held);
    }
    colon = text;
    return used;
}

// The form of the decoded name or IPv4 address in host (used bytes, at
// least one), written over it; host emptied when it is no address.
UrlHostForm NameForm(char* host, std::size_t used)
{
    UrlHostForm form;
    if (EndsInNumber(host, used)) {
        char address[16];
        const std::size_t size = Ipv4Form(host, used, address);
        if (size == 0) {
            host[0] = '\0';
            return form;
        }
        std::memcpy(host, address, size + 1);
        form.length = size;
        form.kind = HOST_IPV4;
        return form;
    }
    if (host[used - 1] == '.') {
        --used;
    }
    host[used] = '\0';
    form.length = used;
    form.kind = HOST_DOMAIN;
    return form;
}

// The standard's host parser for a special scheme over the host part of an
// authority that ends at end: an IPv6 address in brackets, or a name or
// IPv4 address up to the first ":". Into host; colon is pointed at the ":"
// after the host, or end.
UrlHostForm ParseHost(const char* text, const char* end, char* host, const char*& colon)
{
    UrlHostForm form;
    if (text != end && text[0] == '[') {
        const void* close = std::memchr(text, ']', static_cast<std::size_t>(end - text));
        colon = close != nullptr ? static_cast<const char*>(close) + 1 : end;
        std::uint16_t address[8];
        if (close == nullptr || (colon != end && *colon != ':') ||
            !Ipv6Address(text + 1, static_cast<std::size_t>(colon - text) - 2, address)) {
            return form;
        }
        form.length = Ipv6Form(address, host);
        form.kind = HOST_IPV6;
        return form;
    }
    const std::size_t used = DecodeHost(text, end, host, colon);
    return used != 0 ? NameForm(host, used) : form;
}

// Whether [text, end) is a port the standard takes: digits, none included,
// up to 65535.
bool IsPort(const char* text, const char* end)
{
    std::uint32_t value = 0;
    for (; text != end; ++text) {
        if (!IsAsciiDigit(*text)) {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(*text - '0');
        if (value > 65535) {
            return false;
        }
    }
    return true;
}

// What the first pass over a URL tells its bytes by.
enum UrlByte : unsigned char {
    URL_OTHER = 0,
    URL_END = 1,     // "/", "\\", "?", "#": the end of an authority
    URL_AT = 2,      // "@": the end of user information
    URL_DROPPED = 3, // tab, LF, CR: dropped wherever they stand
    URL_NUL = 4
};

struct UrlBytes {
    unsigned char of[256] = {};

    constexpr UrlBytes()
    {
        of[static_cast<unsigned char>('/')] = URL_END;
        of[static_cast<unsigned char>('\\')] = URL_END;
        of[static_cast<unsigned char>('?')] = URL_END;
        of[static_cast<unsigned char>('#')] = URL_END;
        of[static_cast<unsigned char>('@')] = URL_AT;
        of[static_cast<unsigned char>('\t')] = URL_DROPPED;
        of[static_cast<unsigned char>('\n')] = URL_DROPPED;
        of[static_cast<unsigned char>('\r')] = URL_DROPPED;
        of[0] = URL_NUL;
    }
};

constexpr UrlBytes kUrlBytes;

// The bytes of text (up to most) that a host holds as they are, up to the
// first it does not, into host as it holds them: how many.
std::size_t CopyHeldBytes(const char* text, std::size_t most, char* host)
{
    const auto copy = [text, host](std::size_t at) {
        const unsigned char held = kHostBytes.as[static_cast<unsigned char>(text[at])];
        host[at] = static_cast<char>(held);
        return held != 0;
    };
    // Runs of kRun bytes test most once a run: the NUL that ends text ends
    // the copy too, so no byte past it is read.
    constexpr std::size_t kRun = 16;
    std::size_t copied = 0;
    for (; copied + kRun <= most; copied += kRun) {
#ifdef __GNUC__
#pragma GCC unroll 16
#endif
        for (std::size_t i = 0; i < kRun; ++i) {
            if (!copy(copied + i)) {
                return copied + i;
            }
        }
    }
    while (copied < most && copy(copied)) {
        ++copied;
    }
    return copied;
}

// The host of text, read up to its first NUL or most bytes, as UrlHost
// reads a URL; dropped is set, and the answer means nothing, when a tab,
// LF or CR stands before the end of its authority.
UrlHostForm ReadHost(const char* text, std::size_t most, char* host, bool& dropped)
{
    std::size_t at = 0;
    while (at < most && text[at] != '\0' && static_cast<unsigned char>(text[at]) <= 0x20) {
        ++at;
    }
    // A scheme, or "http://" in front. A tab before its ":" ends it here,
    // and is met again below.
    std::size_t colon = at;
    if (colon < most && IsAsciiAlpha(text[colon])) {
        while (colon < most && IsSchemeByte(text[colon])) {
            ++colon;
        }
    }
    if (colon != at && colon < most && text[colon] == ':') {
        if (!IsSpecialScheme(text + at, colon - at)) {
            return UrlHostForm{};
        }
        at = colon + 1;
    }
    // Every "/" and "\\" before the authority is passed over.
    while (at < most && (text[at] == '/' || text[at] == '\\')) {
        ++at;
    }
    // Most authorities are a name of bytes that a host holds as they are, up
    // to the end of the authority: copied in one pass. Anything else (user
    // information, a port, "%", brackets, a byte no host holds, a tab) is
    // read again below.
    const std::size_t copied = CopyHeldBytes(text + at, most - at, host);
    const std::size_t stop = at + copied;
    if (copied != 0 && (stop == most || text[stop] == '\0' ||
                        kUrlBytes.of[static_cast<unsigned char>(text[stop])] == URL_END)) {
        return NameForm(host, copied);
    }
    // The authority, and the host after its last "@".
    std::size_t start = at;
    std::size_t end = at;
    for (;; ++end) {
        while (end < most && kUrlBytes.of[static_cast<unsigned char>(text[end])] == URL_OTHER) {
            ++end;
        }
        const unsigned char kind = end < most ? kUrlBytes.of[static_cast<unsigned char>(text[end])]
                                              : static_cast<unsigned char>(URL_NUL);
        if (kind == URL_DROPPED) {
            // The one pass may have copied bytes before it: read again from
            // an empty host.
            host[0] = '\0';
            dropped = true;
            return UrlHostForm{};
        }
        if (kind != URL_AT) {
            break;
        }
        start = end + 1;
    }
    // An authority that runs to the end of the URL loses the C0 controls and
    // spaces that end it.
    if (end == most || text[end] == '\0') {
        while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
            --end;
        }
    }
    // The host ends at the first ":" outside brackets; a port follows.
    const char* last = text + end;
    const char* portColon = last;
    const UrlHostForm form = ParseHost(text + start, last, host, portColon);
    if (form.kind == HOST_NONE || (portColon != last && !IsPort(portColon + 1, last))) {
        host[0] = '\0';
        return UrlHostForm{};
    }
    return form;
}

} // namespace

UrlHostForm UrlHost(const char* url, char* host)
{
    host[0] = '\0';
    bool dropped = false;
    const UrlHostForm form = ReadHost(url, kUrlHostWindowBytes, host, dropped);
    if (!dropped) {
        return form;
    }
    // The URL as the parser sees it, tabs and line breaks gone, then read
    // again: a few URLs hold them.
    char text[kUrlHostBufferSize];
    std::size_t used = 0;
    for (std::size_t i = 0; i < kUrlHostWindowBytes && url[i] != '\0'; ++i) {
        if (kUrlBytes.of[static_cast<unsigned char>(url[i])] != URL_DROPPED) {
            text[used++] = url[i];
        }
    }
    text[used] = '\0';
    return ReadHost(text, used, host, dropped);
}

UrlHostForm HostValueForm(const char* value, std::size_t length, char* out)
{
    UrlHostForm form{HOST_DOMAIN, length};
    std::uint16_t address[8];
    if (length >= 2 && value[0] == '[' && value[length - 1] == ']' &&
        Ipv6Address(value + 1, length - 2, address)) {
        form.length = Ipv6Form(address, out);
        form.kind = HOST_IPV6;
        return form;
    }
    std::memcpy(out, value, length);
    UpperAscii(out, length);
    if (form.length > 0 && out[form.length - 1] == '.') {
        --form.length;
    }
    out[form.length] = '\0';
    if (EndsInNumber(out, form.length)) {
        char ipv4[16];
        const std::size_t size = Ipv4Form(out, form.length, ipv4);
        if (size != 0) {
            std::memcpy(out, ipv4, size + 1);
            form.length = size;
            form.kind = HOST_IPV4;
        }
    }
    return form;
}

HostValueProblem CheckHostValue(const char* value, std::size_t length, std::size_t& at)
{
    at = 0;
    if (length == 0 || (length == 1 && value[0] == '.')) {
        return HOST_VALUE_EMPTY;
    }
    if (length > kUrlHostWindowBytes) {
        return HOST_VALUE_TOO_LONG;
    }
    std::uint16_t address[8];
    if (value[0] == '[') {
        return value[length - 1] == ']' && Ipv6Address(value + 1, length - 2, address)
                   ? HOST_VALUE_VALID
                   : HOST_VALUE_BAD_IPV6;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (IsForbiddenHostByte(value[i])) {
            at = i;
            return HOST_VALUE_FORBIDDEN_BYTE;
        }
        if (value[i] == '.' && (i == 0 || value[i - 1] == '.')) {
            at = i;
            return HOST_VALUE_EMPTY_LABEL;
        }
    }
    char ipv4[16];
    if (EndsInNumber(value, length) && Ipv4Form(value, length, ipv4) == 0) {
        return HOST_VALUE_BAD_IPV4;
    }
    return HOST_VALUE_VALID;
}

bool HostIsOrIsUnder(const UrlHostForm& host, const char* hostBytes, const char* value,
                     std::size_t length)
{
    if (host.kind == HOST_NONE || length == 0 || length > host.length) {
        return false;
    }
    const std::size_t offset = host.length - length;
    if (std::memcmp(hostBytes + offset, value, length) != 0) {
        return false;
    }
    return offset == 0 || (host.kind == HOST_DOMAIN && hostBytes[offset - 1] == '.');
}

} // namespace pelorin
