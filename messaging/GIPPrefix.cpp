#include "GIPPrefix.h"

namespace {

const char* const cPrefixes[] = {"BrvDef", "BrvMtx", "BrvShD", "BrvShL"};

} // namespace

const char* GIPPrefix::GetPrefix(ID id)
{
    // Compared as unsigned, so a negative value is outside too.
    const unsigned index = static_cast<unsigned>(id);
    return index < sizeof cPrefixes / sizeof cPrefixes[0] ? cPrefixes[index] : nullptr;
}
