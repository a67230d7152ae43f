#include "GDictUtil.h"

#include "GBufferSupport.h"
#include "GString.h"

namespace {

const int cPrimes[] = {7,     13,    23,    41,    67,    89,     127,    173,    263,     307,
                       389,   467,   587,   751,   937,   1091,   1367,   1709,   2131,    2663,
                       3329,  4177,  5471,  8219,  10949, 13691,  16433,  19181,  21911,   27407,
                       32887, 38371, 43853, 87701, 175433, 350843, 701653, 1403309, 2806597, 5613217};

constexpr int cPrimeCount = sizeof(cPrimes) / sizeof(cPrimes[0]);
static_assert(cPrimeCount == 40, "the capacity table has 40 primes");

}  // namespace

int GDictUtil::GetAllocation(int n)
{
    if (n < 6)
        return 7;
    // 4n/3 in 64 bits: in int it overflows above about 536 million entries.
    const int64_t target = int64_t(n) * 4 / 3;
    for (int i = 1; i < cPrimeCount; ++i) {
        if (cPrimes[i] > target)
            return cPrimes[i];
    }
    // Doubling past cMaxAllocation would overflow int; a dictionary that big
    // cannot be allocated anyway, so the largest capacity is the answer.
    int64_t allocation = cPrimes[cPrimeCount - 1];
    while (allocation <= target) {
        if (allocation * 2 > cMaxAllocation)
            return cMaxAllocation;
        allocation *= 2;
    }
    return static_cast<int>(allocation);
}

GString GDictUtil::GetEOLString()
{
    GBuffer eol;
    GBufferSupport::AppendLineEnding(eol, false);
    return GString(reinterpret_cast<const char*>(eol.GetPtr()));
}
