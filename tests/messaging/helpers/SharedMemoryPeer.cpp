// The other process of the shared-memory tests: opens mutexes and segments,
// holds and releases them on request, so that a test sees what another
// process does. The cross-process mutex compares process ids, so threads of
// the test cannot stand in for it.
//
// Commands, one a line on standard input, each answered with one line
// ("ERR <id>" when a GException is thrown):
//   mutex <name>            open the mutex of that name: OK
//   stalledmutex <name> <sizing|marking|waiting>
//                           as mutex, but stops itself (SIGSTOP) once, as
//                           one swapped out there: as the creator of the
//                           object before it sizes it or before it marks
//                           it, or as an opener of an existing object
//                           before it looks whether it is finished: OK
//                           once continued and done
//   lock | unlock           the mutex: LOCKED | UNLOCKED
//   trylock <seconds>       LOCKED | BUSY
//   closemutex              OK
//   hammer <object> <n> <threads>
//                           each of the threads, n times, under the mutex:
//                           reads the int at offset 0 of the named object,
//                           yields, writes it back raised by one (every 50th
//                           time holding on a while, so that the other side
//                           has to sleep for the lock): DONE
//   open <id>               open an existing segment: OPENED
//   create <id> <size>      open or create a segment: CREATED | OPENED
//   hold | release          a hold of the segment: HELD | RELEASED
//   close                   close the segment: CLOSED
//   count <n>               n times, under a hold, read the int at data
//                           offset 0 and write it back raised by one: DONE
//   pid                     the process id
//   quit                    ends, closing what it has open: BYE
// It ends too at the end of its input.
#include "ChildProcess.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GBinaryShMemUtils.h"
#include "GException.h"
#include "GSharedMemoryBase.h"
#include "PUNIXIPMutexImp.h"
#include "PUNIXSharedMemory.h"
#include "PUNIXSharedMemoryObject.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Segment = GSharedMemoryBase<PUNIXSharedMemory>;

void Answer(const std::string& line)
{
    std::cout << line << std::endl;
}

GBuffer Bytes(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// Read, yield, write: without the lock, increments of two processes would
// get lost.
void Increment(Segment& segment, int times)
{
    for (int i = 0; i < times; ++i) {
        Segment::Holder hold(segment);
        int value = 0;
        segment.SetPosition(0);
        GBinaryShMemUtils::Read(segment, value);
        ::sched_yield();
        segment.SetPosition(0);
        GBinaryShMemUtils::Write(segment, value + 1);
    }
}

// The counter lives in an object of its own, mapped here directly: only the
// mutex guards it.
void Hammer(PUNIXIPMutexImp& mutex, const std::string& object, int times, int threads)
{
    const GBuffer name = PUNIXSharedMemoryObject::MakeObjectName(Bytes(object));
    const std::string path(reinterpret_cast<const char*>(name.GetBytes()), static_cast<size_t>(name.GetLength()));
    const int fd = ::shm_open(path.c_str(), O_RDWR, 0);
    if (fd < 0)
        throw GSimpleException(40200);
    void* mapped = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        throw GSimpleException(40167);
    volatile int* counter = static_cast<volatile int*>(mapped);
    std::atomic<int> failure{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < times; ++i) {
                try {
                    mutex.Lock();
                } catch (const GException& e) {
                    failure = e.GetExceptionID();
                    return;
                }
                const int value = *counter;
                if (i % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                else
                    ::sched_yield();
                *counter = value + 1;
                mutex.Unlock();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    ::munmap(mapped, sizeof(int));
    if (failure != 0)
        throw GSimpleException(failure);
}

std::atomic<int> sStallAt {-1};

// Stops this process once, at the chosen step of making a mutex object.
void StallOnce(PUNIXIPMutexImp::CreationStep step)
{
    int expected = static_cast<int>(step);
    if (sStallAt.compare_exchange_strong(expected, -1))
        std::raise(SIGSTOP);
}

} // namespace

int main()
{
    GBasicFrameworkCoreLayer::Initialize();
    std::unique_ptr<PUNIXIPMutexImp> mutex;
    std::unique_ptr<Segment> segment;
    testsupport::SignalReady();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit") {
            Answer("BYE");
            break;
        }
        try {
            if (command == "mutex") {
                std::string name;
                in >> name;
                mutex.reset();
                mutex = std::make_unique<PUNIXIPMutexImp>(Bytes(name));
                Answer("OK");
            } else if (command == "stalledmutex") {
                std::string name;
                std::string step;
                in >> name >> step;
                mutex.reset();
                sStallAt = step == "sizing"  ? PUNIXIPMutexImp::cBeforeSizing
                    : step == "marking"          ? PUNIXIPMutexImp::cBeforeMarking
                                                 : PUNIXIPMutexImp::cBeforeWaiting;
                PUNIXIPMutexImp::SetCreationPause(&StallOnce);
                mutex = std::make_unique<PUNIXIPMutexImp>(Bytes(name));
                PUNIXIPMutexImp::SetCreationPause(nullptr);
                Answer("OK");
            } else if (command == "lock") {
                mutex->Lock();
                Answer("LOCKED");
            } else if (command == "unlock") {
                mutex->Unlock();
                Answer("UNLOCKED");
            } else if (command == "trylock") {
                int seconds = 0;
                in >> seconds;
                Answer(mutex->TryToLock(seconds) ? "LOCKED" : "BUSY");
            } else if (command == "hammer") {
                std::string object;
                int times = 0;
                int threads = 1;
                in >> object >> times >> threads;
                Hammer(*mutex, object, times, threads);
                Answer("DONE");
            } else if (command == "closemutex") {
                mutex.reset();
                Answer("OK");
            } else if (command == "open") {
                std::string id;
                in >> id;
                segment.reset();
                segment = std::make_unique<Segment>(GBuffer(), Bytes(id));
                Answer("OPENED");
            } else if (command == "create") {
                std::string id;
                int size = 0;
                in >> id >> size;
                segment.reset();
                bool created = false;
                segment = std::make_unique<Segment>(GBuffer(), Bytes(id), size, created);
                Answer(created ? "CREATED" : "OPENED");
            } else if (command == "hold") {
                segment->Lock();
                Answer("HELD");
            } else if (command == "release") {
                segment->Unlock();
                Answer("RELEASED");
            } else if (command == "close") {
                segment.reset();
                Answer("CLOSED");
            } else if (command == "count") {
                int times = 0;
                in >> times;
                Increment(*segment, times);
                Answer("DONE");
            } else if (command == "pid") {
                Answer(std::to_string(::getpid()));
            } else {
                Answer("ERR unknown");
            }
        } catch (const GException& e) {
            Answer("ERR " + std::to_string(e.GetExceptionID()));
        }
    }
    segment.reset();
    mutex.reset();
    GBasicFrameworkCoreLayer::Finalize();
    return 0;
}
