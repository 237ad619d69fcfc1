#include "internal/rules_document.h"

#include <cstdio>
#include <cstring>

#include "nesting.h"
#include "platform.h"

namespace pelorin {

namespace {

// Closes a FILE on every way out.
class FileCloser {
  public:
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser() { std::fclose(m_file); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

  private:
    std::FILE* m_file;
};

} // namespace

RulesFileStatus LoadRulesDocument(const char* path, TiXmlDocument& doc)
{
    // TinyXML sizes its read buffer from the file's length; on a directory
    // that length is nonsense, so the file must first yield one byte. An
    // empty file fails here as it would in TinyXML.
    // A FIFO would block the scan that opens it, lock held, until a writer
    // came; only an ordinary file is opened.
    std::FILE* file = PlatformIsPlainFile(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return RULES_FILE_CANNOT_OPEN;
    }
    FileCloser closer(file);
    if (std::fgetc(file) == EOF) {
        return std::ferror(file) != 0 ? RULES_FILE_CANNOT_READ : RULES_FILE_EMPTY;
    }
    // Nesting too deep for TinyXML's recursion on a host's stack, or a text
    // that TinyXML would read past: refused as unparsable.
    if (RulesNesting(file, kMaxRulesNesting) > kMaxRulesNesting) {
        return RULES_FILE_TOO_DEEP;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return RULES_FILE_CANNOT_READ;
    }
    return doc.LoadFile(file) ? RULES_FILE_PARSED : RULES_FILE_NOT_PARSED;
}

const TiXmlNode* FindListNode(const TiXmlDocument& doc, const char* name)
{
    const TiXmlElement* root = doc.RootElement();
    return root != nullptr ? root->FirstChild(name) : nullptr;
}

const char* LookalikeValue(const TiXmlDocument& doc)
{
    const TiXmlNode* node = FindListNode(doc, kSensitiveListName);
    const TiXmlElement* list = node != nullptr ? node->ToElement() : nullptr;
    return list != nullptr ? list->Attribute(kLookalikeAttribute) : nullptr;
}

LookalikeMode LookalikeModeOf(const char* value)
{
    return value != nullptr && std::strcmp(value, kLookalikeExtended) == 0 ? LOOKALIKE_MODE_EXTENDED
                                                                           : LOOKALIKE_MODE_EXACT;
}

bool IsLookalikeValue(const char* value)
{
    return value != nullptr && (std::strcmp(value, kLookalikeExact) == 0 ||
                                std::strcmp(value, kLookalikeExtended) == 0);
}

int ReadList(const char* name, RuleList& list, const TiXmlDocument* doc)
{
    if (doc == nullptr || name == nullptr) {
        return 0;
    }
    const TiXmlNode* listNode = FindListNode(*doc, name);
    if (listNode == nullptr) {
        return 0;
    }
    list.Clear();
    for (const TiXmlElement* entry = listNode->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* key = EntryKey(*entry);
        if (key != nullptr && !list.Append(key)) {
            // Memory short: a list cut short would silently drop rules, so the
            // whole load fails instead.
            return -1;
        }
    }
    return 1;
}

} // namespace pelorin
