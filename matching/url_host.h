// The host that host entries test: the one a browser connects to, read as
// the WHATWG URL standard's basic URL parser reads the host of a URL of a
// special scheme (http, https, ws, wss, ftp), and the form a host entry's
// value is compared in. Pure functions over byte strings; bytes from 0x80
// up are kept as they are (no IDNA mapping).
#ifndef PELORIN_URL_HOST_H
#define PELORIN_URL_HOST_H

#include <cstddef>

namespace pelorin {

// Only the first kUrlHostWindowBytes bytes of a URL are read for its host,
// the longest entry a matched-rule buffer holds whole; the host buffer holds
// the longest host there with its terminating zero.
constexpr std::size_t kUrlHostWindowBytes = 4095;
constexpr std::size_t kUrlHostBufferSize = kUrlHostWindowBytes + 1;

enum HostKind {
    HOST_NONE = 0,   // no host: not a special scheme, or one the standard refuses
    HOST_DOMAIN = 1, // a name: the entries of it and of each parent name apply
    HOST_IPV4 = 2,   // dotted decimal: only an entry of that address applies
    HOST_IPV6 = 3    // "[...]" as the standard serialises it: the same
};

struct UrlHostForm {
    HostKind kind = HOST_NONE;
    std::size_t length = 0; // bytes in the host buffer, its zero not counted
};

// The host of url (not null) into host (kUrlHostBufferSize bytes,
// NUL-terminated), letters a to z upper-cased, within the URL's first
// kUrlHostWindowBytes bytes: C0 controls and spaces at either end and every
// tab, LF and CR dropped; a URL that does not start with a scheme (a letter,
// then letters, digits, "+", "-" or ".", then ":") read with "http://" in
// front; any "/" and "\" after the scheme's ":" skipped; the authority up to
// the first "/", "\", "?" or "#"; user information up to its last "@" and a
// port (digits up to 65535, or none) dropped; "%XX" decoded; an IPv4 address
// in any of its forms written as dotted decimal, an IPv6 address as the
// standard serialises it; one trailing dot of a name dropped. HOST_NONE for
// a scheme that is not special and wherever the standard's parser fails.
UrlHostForm UrlHost(const char* url, char* host);

// A host entry's value (length bytes, any bytes) in the form hosts are
// compared in, into out (at least length + kHostValueSlack bytes): letters
// upper-cased, "[...]" holding an IPv6 address as the standard serialises
// it, one trailing dot dropped, then an IPv4 address in any of its forms as
// dotted decimal. Any other value stays as its bytes, and matches only a
// host of those bytes. HOST_DOMAIN unless an address was read.
constexpr std::size_t kHostValueSlack = 48;
UrlHostForm HostValueForm(const char* value, std::size_t length, char* out);

// Why value is not a host that a URL can have, as UrlHost reads one; also
// an empty label ("a..b"), which no name has.
enum HostValueProblem {
    HOST_VALUE_VALID = 0,
    HOST_VALUE_EMPTY,
    HOST_VALUE_FORBIDDEN_BYTE, // a space, control byte or one of # % / : < > ? @ [ \ ] ^ |
    HOST_VALUE_EMPTY_LABEL,
    HOST_VALUE_BAD_IPV4, // a last label that is a number, but no IPv4 address
    HOST_VALUE_BAD_IPV6, // "[...]" that holds no IPv6 address
    HOST_VALUE_TOO_LONG  // longer than any host of a URL's first kUrlHostWindowBytes
};
// The problem, and where it lies in value (the byte, for a forbidden one).
HostValueProblem CheckHostValue(const char* value, std::size_t length, std::size_t& at);

// Whether the host (kind and bytes, a UrlHost form) is the name value (a
// HostValueForm, length bytes) or a subdomain of it: equal, or ending with
// "." and the value; an address only equal. The straight reading of a host
// entry.
bool HostIsOrIsUnder(const UrlHostForm& host, const char* hostBytes, const char* value,
                     std::size_t length);

} // namespace pelorin

#endif // PELORIN_URL_HOST_H
