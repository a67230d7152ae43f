/*
 * Keeps the process-wide Japanese-environment flag in one file-local boolean, which stays false
 * until it is set.
 */
#include "EncodeEnvironment.h"

namespace Brevane {

namespace {
bool sJapanese = false;
} // namespace

bool EncodeEnvironment::runningInJapaneseEnvironment()
{
    return sJapanese;
}

void EncodeEnvironment::setRunningInJapaneseEnvironment(bool japanese)
{
    sJapanese = japanese;
}

} // namespace Brevane
