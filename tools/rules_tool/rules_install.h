// install: the update step of a host's rules file. The new file is written
// beside the one in place, flushed to disk, read by the module's own rule
// store, and only then renamed over it; on any failure the file in place is
// left as it was.
#ifndef PELORIN_RULES_INSTALL_H
#define PELORIN_RULES_INSTALL_H

#include <ostream>
#include <string>

namespace pelorin::rules_tool {

// What an install did: its exit status, and how many times the rename was
// tried again while a reader held the file.
struct InstallResult {
    int status;
    int retries;
};

// install NEW DEST: kExitOk once DEST holds NEW's bytes; kExitLost when the
// module cannot read NEW (DEST untouched); kExitUnreadable when NEW cannot
// be read or DEST's directory cannot be written or DEST cannot be replaced
// (DEST untouched, nothing left beside it). Reports on out, failures on err,
// naming NEW as sourceName when one is given (standard input, read from a
// copy).
InstallResult InstallRules(const std::string& source, const std::string& destination,
                           std::ostream& out, std::ostream& err,
                           const std::string& sourceName = std::string());

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_INSTALL_H
