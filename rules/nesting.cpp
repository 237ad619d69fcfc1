#include "nesting.h"

#include <tinyxml.h>

#include <cstring>

#include "tree_size.h"

namespace pelorin {

namespace {

// The states of TinyXML's reader that matter for nesting.
enum State {
    kContent,        // text between markup
    kAfterLt,        // right after "<"
    kPrefix,         // "<" followed by part of "?xml", "!--" or "![CDATA["
    kStartTag,       // an element's start tag: name and attributes
    kQuoted,         // a quoted attribute value
    kEndTag,         // "</" up to ">"
    kUnknown,        // other "<!" or "<?" markup, up to the first ">"
    kComment,        // up to "-->"
    kCData,          // up to "]]>"
    kDeclWord,       // inside "<?xml": at or in a word
    kDeclAwaitEq,    // after an attribute name of the declaration
    kDeclAwaitValue, // after its "="
    kDeclUnquoted    // an unquoted value of the declaration
};

enum Encoding { kUnknownEncoding, kUtf8, kLegacy };

// TinyXML's own readers of single bytes, which this file follows: its
// build (and this file's) makes them answer in ASCII whatever the locale.
class TinyXmlReading : private TiXmlBase {
  public:
    static bool IsSpace(unsigned char c) { return IsWhiteSpace(static_cast<char>(c)); }
    static unsigned char Lower(unsigned char c)
    {
        return static_cast<unsigned char>(ToLower(c, TIXML_ENCODING_UNKNOWN));
    }
    // "<" and then c starts an element.
    static bool StartsElement(unsigned char c)
    {
        return IsAlpha(c, TIXML_ENCODING_UNKNOWN) != 0 || c == '_';
    }
    // c goes on with a name that TinyXML reads.
    static bool InName(unsigned char c)
    {
        return IsAlphaNum(c, TIXML_ENCODING_UNKNOWN) != 0 || c == '_' || c == '-' || c == '.' ||
               c == ':';
    }
    static int Utf8Length(unsigned char c) { return utf8ByteTable[c]; }
};

bool StartsWith(const unsigned char* text, std::size_t length, const char* prefix)
{
    const std::size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// The declaration's attributes, by the prefix that TinyXML tests at a word's
// start, in its order; 0 for any other word, which it reads only up to white
// space or ">".
int DeclarationName(const unsigned char* word, std::size_t length)
{
    static const char* const kNames[] = {"version", "encoding", "standalone"};
    for (int i = 0; i < 3; ++i) {
        if (StartsWith(word, length, kNames[i])) {
            return i + 1;
        }
    }
    return 0;
}
constexpr int kEncodingName = 2;

class NestingCounter {
  public:
    void Feed(unsigned char c);
    void End();
    std::size_t Deepest() const { return m_deepest; }
    std::size_t MostAttributes() const { return m_mostAttributes; }
    const TreeSize& Tree() const { return m_tree.Size(); }
    bool Ended() const { return m_ended; }
    bool Unsafe() const { return m_unsafe; }

  private:
    void Normalized(unsigned char c);
    bool CharStart(unsigned char c);
    void AfterCharStart(unsigned char c);
    void Open();
    void Close() { m_depth -= m_depth > 0 ? 1 : 0; }
    void AfterLt(unsigned char c);
    void Prefix(unsigned char c);
    void DeclWord(unsigned char c);
    void DeclEnd();
    void StartQuote(unsigned char c, State after);
    void Quoted(unsigned char c);
    void Capture(unsigned char c);
    void StartTag(unsigned char c);
    void Unknown(std::uint64_t read);
    void EndText();
    void EndName();
    void EndUnquoted();

    State m_state = kContent;
    Encoding m_encoding = kUnknownEncoding;
    int m_bomState = 0;   // bytes of a byte order mark held back; -1 past it
    bool m_ended = false; // TinyXML's text ends at the first zero byte
    bool m_unsafe = false;
    std::size_t m_depth = 0;
    std::size_t m_deepest = 0;
    std::size_t m_attributes = 0; // of the start tag being read
    std::size_t m_mostAttributes = 0;
    // Text that TinyXML reads character by character.
    int m_skip = 0;      // continuation bytes of a UTF-8 sequence
    int m_reference = 0; // 1 after "&", 2 inside "&#...;"
    // Markup being recognised after "<", and runs of "-" or "]".
    const char* m_prefix = nullptr;
    std::size_t m_matched = 0;
    unsigned char m_quote = 0;
    State m_afterQuote = kStartTag;
    unsigned char m_last = 0;
    // The declaration: the start of the current word, lower case, which
    // attribute it names, and the encoding it gives.
    unsigned char m_word[10] = {};
    std::size_t m_wordLength = 0;
    int m_name = 0;
    unsigned char m_value[6] = {};
    std::size_t m_valueLength = 0;
    bool m_valueUnclear = false;
    // What the tree will hold: the string being read, in bytes of the text
    // (TinyXML's own is never longer: references and runs of white space
    // only shorten it), and where it goes.
    TreeMeter m_tree;
    std::uint64_t m_run = 0;
    std::uint64_t m_markup = 0;      // bytes read after "<" while its kind is not told
    bool m_inText = false;           // a text of content is being read
    bool m_inName = false;           // an element's name is being read
    std::uint64_t m_tagWord = 0;     // bytes of the start tag's word being read
    std::uint64_t m_lastTagWord = 0; // of the word before
    bool m_afterEquals = false;      // an attribute's value comes next
    bool m_unquoted = false;         // an unquoted value is being read
    std::uint64_t m_declWord = 0;    // bytes of the declaration's word being read
};

void NestingCounter::Feed(unsigned char c)
{
    if (m_ended || m_unsafe) {
        return;
    }
    // A UTF-8 byte order mark opens a UTF-8 document; bytes that only begin
    // one are held back until that is decided.
    static constexpr int kBomLength = 3;
    static const unsigned char kBom[kBomLength] = {0xEF, 0xBB, 0xBF};
    if (m_bomState >= 0 && m_bomState < kBomLength && c == kBom[m_bomState]) {
        if (++m_bomState == kBomLength) {
            m_encoding = kUtf8;
            m_bomState = -1;
        }
        return;
    }
    const int held = m_bomState;
    m_bomState = -1;
    for (int i = 0; i < held && i < kBomLength; ++i) {
        Normalized(kBom[i]);
    }
    Normalized(c);
}

void NestingCounter::End()
{
    // A UTF-8 sequence cut by the end of the text: TinyXML steps past its
    // terminating zero and reads beyond its buffer.
    m_unsafe = m_unsafe || m_skip > 0;
    m_ended = true;
    // What TinyXML had begun when the text ended is in its tree too.
    EndText();
    EndName();
    EndUnquoted();
    m_tree.Grown(m_run);
    if ((m_state == kQuoted && m_afterQuote == kDeclWord) || m_state == kDeclUnquoted) {
        m_tree.Reassigned(m_run); // the declaration's copy of the value
    } else if (m_state == kDeclWord) {
        m_tree.Assigned(m_declWord);
    } else if (m_state == kAfterLt || m_state == kPrefix) {
        m_tree.Node(TREE_UNKNOWN); // markup not yet told is unknown to TinyXML
        m_tree.Grown(m_markup);
    }
}

void NestingCounter::Open()
{
    m_attributes = 0;
    ++m_depth;
    m_deepest = m_depth > m_deepest ? m_depth : m_deepest;
    m_tree.Node(TREE_ELEMENT);
    m_inName = true;
    m_tagWord = m_lastTagWord = 0;
    m_afterEquals = false;
    m_run = 1;
}

void NestingCounter::EndText()
{
    if (m_inText) {
        m_tree.Node(TREE_TEXT);
        m_tree.Grown(m_run);
        m_inText = false;
        m_run = 0;
    }
}

void NestingCounter::EndName()
{
    if (m_inName) {
        // The name, and the end tag "</" + name that the parse makes of it.
        m_tree.Assigned(m_run);
        m_tree.Assigned(m_run + 2);
        m_inName = false;
        m_run = 0;
    }
}

void NestingCounter::EndUnquoted()
{
    if (m_unquoted) {
        m_tree.Grown(m_run);
        m_unquoted = false;
        m_run = 0;
    }
}

// Markup that TinyXML reads as an unknown node, read bytes after its "<"
// so far: it keeps all of them up to the ">".
void NestingCounter::Unknown(std::uint64_t read)
{
    m_tree.Node(TREE_UNKNOWN);
    m_run = read;
    m_state = kUnknown;
}

// In text that TinyXML reads character by character (content and quoted
// values), false for a byte inside a character: a UTF-8 sequence of a UTF-8
// document, or a numeric character reference, which runs to the next ";".
bool NestingCounter::CharStart(unsigned char c)
{
    if (m_skip > 0) {
        --m_skip;
        return false;
    }
    if (m_reference == 2) {
        m_reference = c == ';' ? 0 : 2;
        return false;
    }
    if (m_reference == 1) {
        m_reference = 0;
        if (c == '#') {
            m_reference = 2;
            return false;
        }
    }
    return true;
}

// The character that c starts, once the text's own end has been ruled out.
void NestingCounter::AfterCharStart(unsigned char c)
{
    if (c == '&') {
        m_reference = 1;
    } else if (m_encoding == kUtf8 && TinyXmlReading::Utf8Length(c) > 1) {
        m_skip = TinyXmlReading::Utf8Length(c) - 1;
    }
}

void NestingCounter::AfterLt(unsigned char c)
{
    m_last = 0;
    if (c == '/' && m_depth > 0) {
        m_state = kEndTag;
    } else if (c == '?' || c == '!') {
        m_state = kPrefix;
        m_prefix = c == '?' ? "?xml" : "!";
        m_matched = 1;
        m_markup = 1;
    } else if (TinyXmlReading::StartsElement(c)) {
        Open();
        m_state = kStartTag;
    } else {
        // An end tag at the top is unknown markup to TinyXML.
        Unknown(0);
        Normalized(c);
    }
}

void NestingCounter::Prefix(unsigned char c)
{
    if (m_prefix[0] == '!' && m_matched == 1) {
        m_prefix = c == '-' ? "!--" : c == '[' ? "![CDATA[" : "!";
    }
    const bool fold = m_prefix[0] == '?'; // "<?xml" in any letter case
    if (m_prefix[m_matched] != '\0' &&
        (fold ? TinyXmlReading::Lower(c) : c) == static_cast<unsigned char>(m_prefix[m_matched])) {
        ++m_markup;
        if (m_prefix[++m_matched] != '\0') {
            return;
        }
        m_matched = 0;
        m_wordLength = 0;
        m_name = 0;
        m_valueLength = 0;
        m_valueUnclear = false;
        m_state = m_prefix[1] == '-' ? kComment : m_prefix[1] == '[' ? kCData : kDeclWord;
        m_tree.Node(m_state == kComment ? TREE_COMMENT
                    : m_state == kCData ? TREE_TEXT
                                        : TREE_DECLARATION);
        m_run = 0;
        m_declWord = 0;
        return;
    }
    Unknown(m_markup);
    Normalized(c);
}

void NestingCounter::DeclEnd()
{
    m_state = kContent;
    // The first declaration at the top sets the encoding of what follows:
    // UTF-8 when it names none, "UTF-8" or "UTF8", legacy otherwise.
    if (m_depth != 0 || m_encoding != kUnknownEncoding) {
        return;
    }
    m_unsafe = m_unsafe || m_valueUnclear;
    const bool utf8 = m_valueLength == 0 || StartsWith(m_value, m_valueLength, "utf-8") ||
                      StartsWith(m_value, m_valueLength, "utf8");
    m_encoding = utf8 ? kUtf8 : kLegacy;
}

void NestingCounter::DeclWord(unsigned char c)
{
    const int name = DeclarationName(m_word, m_wordLength);
    const bool ends = c == '>' || TinyXmlReading::IsSpace(c) || (c == '=' && name != 0);
    if (ends) {
        // A word the declaration reads as an attribute's name, or skips.
        m_tree.Assigned(m_declWord);
        m_declWord = 0;
    }
    if (c == '>') {
        DeclEnd();
    } else if (TinyXmlReading::IsSpace(c)) {
        m_state = name != 0 ? kDeclAwaitEq : kDeclWord;
        m_name = name;
        m_wordLength = 0;
    } else if (c == '=' && name != 0) {
        m_name = name;
        m_state = kDeclAwaitValue;
        m_wordLength = 0;
    } else {
        ++m_declWord;
        if (m_wordLength < sizeof(m_word)) {
            m_word[m_wordLength++] = TinyXmlReading::Lower(c);
            // Between words TinyXML also skips UTF-8 byte order marks.
            const bool mark = m_wordLength == 3 && m_word[0] == 0xEF &&
                              ((m_word[1] == 0xBB && m_word[2] == 0xBF) ||
                               (m_word[1] == 0xBF && (m_word[2] == 0xBE || m_word[2] == 0xBF)));
            m_wordLength = mark && m_encoding == kUtf8 ? 0 : m_wordLength;
        }
    }
}

void NestingCounter::StartQuote(unsigned char c, State after)
{
    m_quote = c;
    m_afterQuote = after;
    m_state = kQuoted;
    m_run = 0;
    if (after == kDeclWord && m_name == kEncodingName) {
        m_valueLength = 0;
        m_valueUnclear = false;
    }
}

void NestingCounter::Capture(unsigned char c)
{
    if (m_state == kDeclUnquoted || m_afterQuote == kDeclWord) {
        if (m_name == kEncodingName && m_valueLength < sizeof(m_value)) {
            m_value[m_valueLength++] = TinyXmlReading::Lower(c);
        }
        m_valueUnclear = m_valueUnclear || (m_name == kEncodingName && c == '&');
    }
}

void NestingCounter::Quoted(unsigned char c)
{
    if (!CharStart(c)) {
        m_valueUnclear = m_valueUnclear || (m_afterQuote == kDeclWord && m_name == kEncodingName);
        ++m_run;
        return;
    }
    if (c == m_quote) {
        m_state = m_afterQuote;
        m_wordLength = 0;
        m_last = 0;
        // The attribute's value; the declaration keeps a copy of its own,
        // in a string that an earlier attribute of that name may have had.
        m_tree.Grown(m_run);
        if (m_afterQuote == kDeclWord) {
            m_tree.Reassigned(m_run);
        }
        m_run = 0;
        return;
    }
    ++m_run;
    Capture(c);
    AfterCharStart(c);
}

void NestingCounter::StartTag(unsigned char c)
{
    if (m_inName) {
        if (TinyXmlReading::InName(c)) {
            ++m_run;
            m_last = c;
            return;
        }
        EndName();
    }
    const bool separates = TinyXmlReading::IsSpace(c) || c == '/' || c == '>';
    if (separates || c == '"' || c == '\'' || c == '=') {
        EndUnquoted();
        m_lastTagWord = m_tagWord != 0 ? m_tagWord : m_lastTagWord;
        m_tagWord = 0;
    }
    if (c == '"' || c == '\'') {
        m_afterEquals = false;
        StartQuote(c, kStartTag);
    } else if (c == '=') {
        ++m_attributes;
        m_mostAttributes = m_attributes > m_mostAttributes ? m_attributes : m_mostAttributes;
        m_tree.Node(TREE_ATTRIBUTE);
        m_tree.Assigned(m_lastTagWord);
        m_lastTagWord = 0;
        m_afterEquals = true;
    } else if (c == '>') {
        if (m_last == '/') {
            Close();
        }
        m_state = kContent;
    } else if (!separates) {
        // A value without quotes runs to white space, "/" or ">".
        if (m_afterEquals) {
            m_afterEquals = false;
            m_unquoted = true;
            m_run = 0;
        }
        ++(m_unquoted ? m_run : m_tagWord);
    }
    m_last = c;
}

void NestingCounter::Normalized(unsigned char c)
{
    if (c == '\0') {
        End();
        return;
    }
    switch (m_state) {
    case kContent:
        if (!CharStart(c)) {
            m_run += m_inText ? 1 : 0;
            break;
        }
        if (c == '<') {
            EndText();
            m_state = kAfterLt;
            m_markup = 0;
        } else if (m_depth == 0 && !TinyXmlReading::IsSpace(c) &&
                   !(c == 0xEF && m_encoding == kUtf8)) {
            // Text at the top ends TinyXML's parse (a byte order mark there
            // is white space to it).
            m_ended = true;
        } else {
            // A text node from its first byte that is not white space.
            if (!m_inText && m_depth > 0 && !TinyXmlReading::IsSpace(c)) {
                m_inText = true;
                m_run = 0;
            }
            m_run += m_inText ? 1 : 0;
            AfterCharStart(c);
        }
        break;
    case kAfterLt:
        AfterLt(c);
        break;
    case kPrefix:
        Prefix(c);
        break;
    case kStartTag:
        StartTag(c);
        break;
    case kQuoted:
        Quoted(c);
        break;
    case kEndTag:
        if (c == '>') {
            Close();
            m_state = kContent;
        }
        break;
    case kUnknown:
        if (c == '>') {
            m_tree.Grown(m_run);
            m_run = 0;
            m_state = kContent;
        } else {
            ++m_run;
        }
        break;
    case kComment:
    case kCData:
        if (c == '>' && m_matched >= 2) {
            m_tree.Grown(m_run);
            m_run = 0;
            m_state = kContent;
        } else {
            ++m_run;
        }
        {
            const unsigned char closing = m_state == kComment ? '-' : ']';
            m_matched = c == closing ? m_matched + 1 : 0;
        }
        break;
    case kDeclWord:
        DeclWord(c);
        break;
    case kDeclAwaitEq:
    case kDeclAwaitValue:
        if (TinyXmlReading::IsSpace(c)) {
            break;
        }
        // A byte order mark here is white space to TinyXML: too rare to
        // follow, so such a file is refused.
        m_unsafe = m_unsafe || (c == 0xEF && m_encoding == kUtf8);
        if (m_state == kDeclAwaitEq) {
            m_state = c == '=' ? kDeclAwaitValue : kDeclWord;
            if (c != '=') {
                DeclWord(c);
            }
        } else if (c == '"' || c == '\'') {
            StartQuote(c, kDeclWord);
        } else {
            if (m_name == kEncodingName) {
                m_valueLength = 0;
                m_valueUnclear = false;
            }
            m_state = kDeclUnquoted;
            m_run = 0;
            Normalized(c);
        }
        break;
    case kDeclUnquoted:
        // Ends at white space, "/" or ">", which then start the next word.
        if (TinyXmlReading::IsSpace(c) || c == '/' || c == '>') {
            m_tree.Grown(m_run);
            m_tree.Reassigned(m_run);
            m_run = 0;
            m_state = kDeclWord;
            m_wordLength = 0;
            DeclWord(c);
        } else {
            ++m_run;
            Capture(c);
        }
        break;
    }
}

} // namespace

RulesTextShape MeasureRulesText(const char* text, std::size_t length, std::size_t nestingLimit,
                                std::size_t attributeLimit)
{
    NestingCounter counter;
    for (std::size_t i = 0; i <= length && !counter.Ended() && !counter.Unsafe(); ++i) {
        counter.Feed(static_cast<unsigned char>(text[i]));
        if (counter.Deepest() > nestingLimit || counter.MostAttributes() > attributeLimit) {
            break;
        }
    }
    return RulesTextShape{counter.Deepest(), counter.MostAttributes(), counter.Unsafe(),
                          counter.Tree()};
}

std::size_t RulesNesting(const char* text, std::size_t length, std::size_t limit)
{
    const RulesTextShape shape =
        MeasureRulesText(text, length, limit, static_cast<std::size_t>(-1));
    return shape.readsPastEnd || shape.deepest > limit ? limit + 1 : shape.deepest;
}

} // namespace pelorin
