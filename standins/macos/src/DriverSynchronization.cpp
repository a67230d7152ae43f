#include <CarbonCore/DriverSynchronization.h>

Boolean CompareAndSwap(UInt32 oldValue, UInt32 newValue, UInt32* address)
{
    // Sequentially consistent on success and failure: a taken lock word
    // orders the data it guards after it, and a failed try still sees the
    // latest holder.
    UInt32 expected = oldValue;
    return __atomic_compare_exchange_n(address, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)
        ? 1
        : 0;
}
