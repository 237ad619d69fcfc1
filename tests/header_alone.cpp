// Compiles the public header with nothing before it, as a C++ host would.
#include "PelorinLib.h"

int PelorinHeaderAloneCpp(IPelorin* scanner)
{
    return scanner->Scan("http://a.test/") + (scanner->LoadRules() ? 1 : 0);
}
