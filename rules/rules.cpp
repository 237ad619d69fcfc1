#include "rules.h"

#include <cstdio>

#include "matching/lookalike.h"
#include "matching/wildcard.h"
#include "nesting.h"

namespace {

// Holds the store's lock for one scope, so that every way out releases it.
class LockHolder {
  public:
    explicit LockHolder(PlatformLock* lock) : m_lock(lock) { PlatformLockEnter(m_lock); }
    ~LockHolder() { PlatformLockLeave(m_lock); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    PlatformLock* m_lock;
};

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

CRules::CRules()
{
    PlatformLockInit(&m_lock);
}

CRules::~CRules()
{
    Clear();
    PlatformLockDelete(&m_lock);
}

void CRules::Clear()
{
    m_blackList.Clear();
    m_whiteList.Clear();
    m_sensitivityList.Clear();
    m_doc.Clear();
}

int CRules::ReadList(const char* name, RuleList& list, TiXmlDocument* doc)
{
    if (doc == nullptr || name == nullptr) {
        return 0;
    }
    TiXmlElement* root = doc->RootElement();
    if (root == nullptr) {
        return 0;
    }
    // Any kind of node counts: a comment whose text is the name is found
    // before a later element of that name.
    TiXmlNode* listNode = root->FirstChild(name);
    if (listNode == nullptr) {
        return 0;
    }
    list.Clear();
    for (TiXmlElement* entry = listNode->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* key = entry->Attribute("Key");
        if (key != nullptr && !list.Append(key)) {
            // Memory short: a list cut short would silently drop rules, so the
            // whole load fails instead (see LoadDocument).
            return -1;
        }
    }
    return 1;
}

// Reads m_rulesPath into m_doc and the lists; 1 on success, 0 otherwise.
int CRules::LoadDocument()
{
    // TinyXML sizes its read buffer from the file's length; on a directory
    // that length is nonsense, so the file must first yield one byte. An
    // empty file fails here as it would in TinyXML.
    std::FILE* file = std::fopen(m_rulesPath.CStr(), "rb");
    if (file == nullptr) {
        return 0;
    }
    FileCloser closer(file);
    // Nesting too deep for TinyXML's recursion on a host's stack: refused
    // as unparsable.
    if (std::fgetc(file) == EOF || RulesNesting(file, kMaxRulesNesting) > kMaxRulesNesting ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        return 0;
    }
    if (!m_doc.LoadFile(file)) {
        return 0;
    }
    if (ReadList("BlackList", m_blackList, &m_doc) < 0 ||
        ReadList("WriteList", m_whiteList, &m_doc) < 0 ||
        ReadList("SensitivityList", m_sensitivityList, &m_doc) < 0) {
        return 0;
    }
    return 1;
}

int CRules::Load(const char* path)
{
    int result = 0;
    {
        LockHolder holder(&m_lock);
        Clear();
        try {
            if (path == nullptr || m_rulesPath.Assign(path)) {
                result = LoadDocument();
            }
        } catch (...) {
            // TinyXML allocates with operator new; nothing may leave the store.
            result = 0;
        }
        if (result == 0) {
            Clear();
        }
    }
    m_loaded.store(1, std::memory_order_release);
    return result;
}

int CRules::Classify(const char* url, int& verdict, char* buffer, MatchInfo* info)
{
    LockHolder holder(&m_lock);
    verdict = VERDICT_NONE;
    if (url == nullptr) {
        return 0;
    }
    if (MatchList(m_whiteList, url, buffer, info)) {
        verdict = VERDICT_WHITE;
        return 1;
    }
    if (MatchList(m_blackList, url, buffer, info)) {
        verdict = VERDICT_BLACK;
        return 0;
    }
    if (MatchLookalike(m_sensitivityList, url, buffer, m_maxDistance, info) != 0) {
        verdict = VERDICT_LOOKALIKE;
        return 0;
    }
    return 1;
}
