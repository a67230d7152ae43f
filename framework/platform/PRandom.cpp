/*
 * Fills a caller's buffer with random bytes, trying three sources in order: the getrandom system
 * call, then /dev/urandom, then a mix of clocks, process id, a stack address and a call counter.
 * Each system source loops over partial reads and retries after a signal interruption. Because
 * GetRandomBytes passes its original pointer to each source, a later source overwrites from the
 * start whatever an earlier one had partly written.
 */
#include "PRandom.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

bool FillFromGetRandom(unsigned char* out, size_t count)
{
    // getrandom may return fewer bytes than asked, so the loop advances and asks again for the
    // rest.
    while (count > 0) {
        const ssize_t got = ::getrandom(out, count, 0);
        if (got < 0) {
            // A signal interrupted the call before any bytes were written; the same request is
            // repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        out += got;
        count -= size_t(got);
    }
    return true;
}

bool FillFromDevice(unsigned char* out, size_t count)
{
    // O_CLOEXEC keeps the descriptor from leaking into programs the process executes.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (count > 0) {
        const ssize_t got = ::read(fd, out, count);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes (end of file) counts as failure as well, so the loop cannot spin
        // forever; the descriptor is closed on every exit.
        if (got <= 0) {
            ::close(fd);
            return false;
        }
        out += got;
        count -= size_t(got);
    }
    ::close(fd);
    return true;
}

uint64_t Mix(uint64_t x)
{
    // The finaliser of SplitMix64: every input bit reaches every output bit.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Nanoseconds(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    // If clock_gettime fails, now stays zeroed and the result is 0; the other inputs still vary.
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// Last resort: not secret, but different in every process and on every call.
void FillFromClocks(unsigned char* out, size_t count)
{
    static std::atomic<uint64_t> sCounter {0};
    // The counter differs on every call and the address of state usually differs between
    // processes, so two calls in the same nanosecond still start from different states.
    uint64_t state = Mix(Nanoseconds(CLOCK_REALTIME))
        ^ Mix(Nanoseconds(CLOCK_MONOTONIC) + uint64_t(::getpid()))
        ^ Mix(reinterpret_cast<uintptr_t>(&state) + sCounter.fetch_add(1));
    while (count > 0) {
        // The state is re-mixed before each chunk, so consecutive 8-byte chunks differ.
        state = Mix(state);
        // The last chunk may be short: 20 bytes are written as 8, 8 and 4.
        const size_t n = count < sizeof state ? count : sizeof state;
        std::memcpy(out, &state, n);
        out += n;
        count -= n;
    }
}

}  // namespace

bool PRandom::GetRandomBytes(void* bytes, size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(bytes);
    // The device source is tried only when getrandom fails, and the clocks only when both fail.
    if (FillFromGetRandom(out, count) || FillFromDevice(out, count))
        return true;
    // The buffer is filled even on failure; false tells the caller the bytes are not from the
    // system's source.
    FillFromClocks(out, count);
    return false;
}
