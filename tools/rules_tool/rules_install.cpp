/*
 * Puts a new rules file in place by staging a draft, loading it into a CRules and then swapping it
 * over the destination. InstallRules stops at the first step that fails and returns through
 * Refused, which prints the reason and hands back the exit status. Once the draft is written, a
 * failed load or swap removes it before returning.
 */
#include "rules_install.h"

#include <system_error>

#include "file_replace.h"
#include "rules.h"
#include "rules_report.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

std::string SystemMessage(unsigned long error)
{
    return std::system_category().message(static_cast<int>(error));
}

// retries stays 0 for failures that come before the replace step, the only one that counts them.
InstallResult Refused(int status, const std::string& why, const std::string& destination,
                      std::ostream& err, int retries = 0)
{
    err << "pelorin-rules install: " << why << "; " << destination << " left as it was\n";
    return {status, retries};
}

} // namespace

InstallResult InstallRules(const std::string& source, const std::string& destination,
                           std::ostream& out, std::ostream& err, const std::string& sourceName)
{
    // Used in messages only; the bytes are read from source.
    const std::string& shown = sourceName.empty() ? source : sourceName;
    std::string bytes;
    try {
        bytes = ReadWholeFile(source);
    } catch (const ToolError& error) {
        return Refused(error.Status(), error.what(), destination, err);
    }
    // In the destination's own directory, because a rename cannot cross file systems.
    const std::string draft = PlatformNameBeside(destination, kPlatformDraftSuffix);
    unsigned long error = 0;
    if (!PlatformWriteNewFile(draft.c_str(), bytes.data(), bytes.size(), &error)) {
        return Refused(kExitUnreadable, "cannot write " + draft + ": " + SystemMessage(error),
                       destination, err);
    }
    // What is renamed is what the module read: the copy on disk.
    CRules rules;
    if (rules.Load(draft.c_str()) == 0) {
        PlatformRemoveFile(draft.c_str());
        return Refused(kExitLost,
                       shown + ": the module cannot read this file (pelorin-rules check says why)",
                       destination, err);
    }
    int retries = 0;
    if (!PlatformReplaceFile(draft.c_str(), destination.c_str(), &retries, &error)) {
        // error already holds the replace step's code, so this cleanup does not change the reason
        // reported below.
        PlatformRemoveFile(draft.c_str());
        return Refused(kExitUnreadable,
                       "cannot replace " + destination + ": " + SystemMessage(error) + " (" +
                           Counted(static_cast<std::size_t>(retries), "retry", "retries") + ")",
                       destination, err, retries);
    }
    out << destination << ": installed from " << shown << " (";
    // The counts come from the rules loaded from the draft; the "; " sets the retry count apart,
    // which reads right only while LIST_SENSITIVE comes last.
    for (ListKind kind : kListKinds) {
        out << ListElementName(kind) << ' ' << StoreList(rules, kind).Count()
            << (kind == LIST_SENSITIVE ? "; " : ", ");
    }
    out << Counted(static_cast<std::size_t>(retries), "retry", "retries") << ")\n";
    return {kExitOk, retries};
}

} // namespace pelorin::rules_tool
