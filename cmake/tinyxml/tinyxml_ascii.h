// Read before every file of TinyXML (and the nesting count that follows its
// reading): its character classes and its case folding answer in ASCII,
// whatever locale the host has set. Under tr_TR the C library folds 'I' to
// a dotless i, and under msvcrt's code page 1252 byte 0xA0 is white space;
// either let a file parse otherwise than it was checked.
#ifndef PELORIN_TINYXML_ASCII_H
#define PELORIN_TINYXML_ASCII_H

// Every standard header TinyXML includes, read before the names change.
#include <assert.h>
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cctype>
#include <iostream>
#include <sstream>
#include <string>

inline int PelorinAsciiIsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int PelorinAsciiIsAlpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline int PelorinAsciiIsAlnum(int c)
{
    return PelorinAsciiIsAlpha(c) || (c >= '0' && c <= '9');
}

inline int PelorinAsciiToLower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The ones TinyXML 2.6.2 calls.
#undef isspace
#undef isalpha
#undef isalnum
#undef tolower
#define isspace PelorinAsciiIsSpace
#define isalpha PelorinAsciiIsAlpha
#define isalnum PelorinAsciiIsAlnum
#define tolower PelorinAsciiToLower

#endif // PELORIN_TINYXML_ASCII_H
