// The tools' console: whether a standard stream is a terminal, for progress
// lines, and standard input and output as the bytes they carry.
#ifndef PELORIN_CONSOLE_H
#define PELORIN_CONSOLE_H

namespace pelorin {

enum StandardStream { STANDARD_INPUT = 0, STANDARD_OUTPUT = 1, STANDARD_ERROR = 2 };

// Whether stream is a terminal (a console window on Windows), not a file or
// a pipe.
bool PlatformIsTerminal(StandardStream stream);

// Standard input and output as bytes: Windows' C runtime otherwise turns CR
// LF into LF and ends the input at the first Ctrl-Z, and writes each LF as
// CR LF, so that a file piped through a tool would not come out as it went
// in. Call before the first read or write.
void PlatformBinaryStandardStreams();

} // namespace pelorin

#endif // PELORIN_CONSOLE_H
