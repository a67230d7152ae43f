// What the queue, list and manager tests share: the names of queue and list
// objects, and the listening process at the other end
// (helpers/MessagingPeer.cpp), whose received messages arrive as "MSG"
// lines between the answers to its commands.
#pragma once

#include "ChildProcess.h"
#include "GBuffer.h"
#include "GOCLOstrelCoreLayer.h"
#include "SharedMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include <signal.h>

namespace msgtest {

// The messaging core up for the whole test program.
class OstrelCoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(GOCLOstrelCoreLayer::Initialize()); }
    void TearDown() override { GOCLOstrelCoreLayer::Finalize(); }
};

inline std::string Text(const GBuffer& bytes)
{
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The identifier of a queue, and its data segment's name.
inline std::string QueueID(int pid, int registrationID)
{
    return "P" + std::to_string(pid) + "MQ" + std::to_string(registrationID);
}

inline std::string QueueObject(int pid, int registrationID)
{
    return "BrvShD" + QueueID(pid, registrationID);
}

class ListeningPeer {
public:
    ListeningPeer()
        : fChild(testsupport::HelperPath("MessagingPeer"))
    {
        fReady = fChild.WaitForReady();
    }

    bool IsReady() const { return fReady; }
    int Pid() const { return static_cast<int>(fChild.Pid()); }

    // Sends a command and returns its answer ("" when none came); messages
    // received in between are kept for WaitForMessage.
    std::string Do(const std::string& command, int timeoutMs = 20000)
    {
        if (!fChild.WriteLine(command))
            return std::string();
        return NextAnswer(timeoutMs);
    }

    // Starts a command whose answer is read later with NextAnswer.
    bool Start(const std::string& command) { return fChild.WriteLine(command); }

    std::string NextAnswer(int timeoutMs = 20000)
    {
        std::string line;
        while (fChild.ReadLine(line, timeoutMs)) {
            if (line.compare(0, 4, "MSG ") != 0)
                return line;
            fMessages.push_back(line.substr(4));
        }
        return std::string();
    }

    // The next received message, "<sender> <id> <length> <text>"; "" when
    // none came in time.
    std::string WaitForMessage(int timeoutMs = 20000)
    {
        if (fMessages.empty()) {
            std::string line;
            while (fMessages.empty() && fChild.ReadLine(line, timeoutMs)) {
                if (line.compare(0, 4, "MSG ") == 0)
                    fMessages.push_back(line.substr(4));
                else
                    fStray.push_back(line);
            }
        }
        if (fMessages.empty())
            return std::string();
        const std::string message = fMessages.front();
        fMessages.pop_front();
        return message;
    }

    bool HasMessages() const { return !fMessages.empty(); }

    // Ends at once without unregistering, and is reaped, so that it no
    // longer counts as running.
    void Die()
    {
        fChild.WriteLine("die");
        fChild.Wait();
    }

    int Finish()
    {
        Do("quit");
        return fChild.Wait();
    }

private:
    testsupport::ChildProcess fChild;
    bool fReady = false;
    std::deque<std::string> fMessages;
    std::deque<std::string> fStray;
};

} // namespace msgtest
