// The tools' console: whether a standard stream is a terminal, for progress
// lines, and standard input read as the bytes it holds.
#ifndef PELORIN_CONSOLE_H
#define PELORIN_CONSOLE_H

namespace pelorin {

enum StandardStream { STANDARD_INPUT = 0, STANDARD_OUTPUT = 1, STANDARD_ERROR = 2 };

// Whether stream is a terminal (a console window on Windows), not a file or
// a pipe.
bool PlatformIsTerminal(StandardStream stream);

// Standard input as bytes: Windows' C runtime otherwise turns CR LF into LF
// and ends the input at the first Ctrl-Z. Call before the first read.
void PlatformBinaryStandardInput();

} // namespace pelorin

#endif // PELORIN_CONSOLE_H
