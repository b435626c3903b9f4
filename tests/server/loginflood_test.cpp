// A flood of log-ins and sign-ups, each of which costs a 64 MiB password hash: memory stays
// bounded, what the hashing cannot take is refused at once as busy, and other requests are
// still answered.

#include "support.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>

using namespace pelumo;
using namespace pelumo::test;

// Two tests each start a service process of their own and flood it from many client threads with
// log-ins for unknown addresses, the first with sign-ups as well, while an ordinary user's request
// has to get through. The threads sort their answers into atomic counters, and a condition
// variable holds the main thread back until the flood has begun. Destroying or clearing the vector
// of jthreads joins them, which fixes when totals are final. In the first test each thread ends by
// itself after its rounds; in the second they loop until stop is set, so stop must be set before
// any join.
TEST(LoginFlood, MemoryStaysBoundedExcessIsRefusedAndTheLibraryAnswers)
{
    ServiceProcess service;
    const std::string uid = signUp(service, "ann@example.com");
    // Read after the first sign-up, so memory the service took to start and to handle that request
    // counts as baseline, not as growth.
    const long before = memoryKib(service.pid(), "VmRSS:");

    constexpr int clients = 48;
    constexpr int rounds = 4;
    std::atomic<int> busy = 0;
    std::atomic<int> busyWithoutRetryAfter = 0;
    std::atomic<int> refusedLogins = 0;
    std::atomic<int> created = 0;
    std::atomic<int> unexpected = 0;
    std::mutex mutex;
    std::condition_variable firstAnswer;
    bool answered = false;
    Answer listed;
    {
        // Leaving this block joins every client, so the checks below read final counts. The
        // objects the threads capture by reference are declared outside it and outlive them, even
        // when the assertion below returns early.
        std::vector<std::jthread> flood;
        for (int i = 0; i < clients; ++i) {
            flood.emplace_back([&, i] {
                httplib::Client client(service.serviceUrl());
                client.set_read_timeout(std::chrono::seconds(60));
                for (int round = 0; round < rounds; ++round) {
                    // Unknown addresses, so no throttle steps in: each try costs a hash.
                    const std::string email = "flood" + std::to_string(i) + "-"
                        + std::to_string(round) + "@example.com";
                    // Odd clients sign up and even ones log in: 24 of each, so 96 requests of each
                    // kind over the four rounds. From here on the name hides the signUp helper
                    // used above.
                    const bool signUp = i % 2 == 1;
                    const auto result = signUp
                        ? client.Post("/signup2/",
                            httplib::Params {
                                { "username", "F" }, { "email", email }, { "passwd", "pass" } })
                        : client.Post("/login/",
                            httplib::Params { { "email", email }, { "passwd", "pass" } });
                    // A request with no response gives an empty map, matches neither expected
                    // message and ends up in unexpected.
                    const auto fields
                        = result ? decodeForm(result->body) : std::map<std::string, std::string> {};
                    if (result && result->status == 503) {
                        ++busy;
                        if (result->get_header_value("Retry-After").empty())
                            ++busyWithoutRetryAfter;
                    } else if (result && fields.contains("resultMsg")
                        && fields.at("resultMsg") == (signUp ? "ACCT_CREATED" : "LOGIN_INVALID")) {
                        ++(signUp ? created : refusedLogins);
                    } else {
                        ++unexpected;
                    }
                    {
                        // The flag changes under the mutex the waiter holds while it tests its
                        // predicate, so the notification cannot slip in between that test and the
                        // sleep.
                        const std::lock_guard lock(mutex);
                        answered = true;
                    }
                    firstAnswer.notify_all();
                }
            });
        }
        // The library request goes out while the flood runs: most of it is still to come.
        {
            // The inner block gives the lock back before the library request; held longer, it
            // would stop each flood thread after its next answer.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(
                firstAnswer.wait_for(lock, std::chrono::seconds(60), [&] { return answered; }));
        }
        listed = postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    }
    // The kernel keeps the highest resident size reached, so a short peak during the flood still
    // shows here after it has ended.
    const long peak = memoryKib(service.pid(), "VmHWM:");

    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed["vcount"], "0");
    EXPECT_EQ(unexpected, 0);
    // Without at least one refusal the flood never reached the limit, and the memory check would
    // prove little.
    EXPECT_GT(busy, 0);
    EXPECT_EQ(busyWithoutRetryAfter, 0);
    // 48 clients times 4 rounds make 192 requests, each counted in exactly one of busy,
    // refusedLogins, created and unexpected.
    EXPECT_EQ(busy + refusedLogins + created, clients * rounds);
    EXPECT_EQ(query(service, "SELECT count(*) FROM accounts WHERE email LIKE 'flood%'"),
        std::vector<std::string> { std::to_string(created) });
    // Two hashes at a time hold 128 MiB; sixteen request threads hashing at once held 1 GiB.
    EXPECT_LT(peak - before, 3 * 64 * 1024) << "KiB: " << before << " before, peak " << peak;
}

TEST(LoginFlood, OneAddressFloodingLeavesAnotherAddressItsLogIns)
{
    ServiceProcess service;
    signUp(service, "bea@example.com", "Bea", "beas-password");
    const long before = memoryKib(service.pid(), "VmRSS:");

    // 200 connections from 127.0.0.1 logging in to unknown addresses, each a hash, without pause.
    constexpr int flooders = 200;
    std::atomic<bool> stop = false;
    std::atomic<int> floodBusy = 0;
    std::atomic<int> floodAnswered = 0;
    std::mutex mutex;
    std::condition_variable firstBusy;
    std::vector<std::jthread> flood;
    for (int i = 0; i < flooders; ++i) {
        // The client number is copied because the loop variable moves on; the rest is shared by
        // reference.
        flood.emplace_back([&, i] {
            httplib::Client client(service.serviceUrl());
            client.set_interface("127.0.0.1");
            client.set_read_timeout(std::chrono::seconds(60));
            // The round number makes each address a new one. The flag is read only between
            // requests, so a thread finishes the one in hand before it ends.
            for (int round = 0; !stop; ++round) {
                const auto result = client.Post("/login/",
                    httplib::Params { { "email",
                                          "flood" + std::to_string(i) + "-" + std::to_string(round)
                                              + "@example.com" },
                        { "passwd", "pass" } });
                if (result && result->status == 503) {
                    ++floodBusy;
                    firstBusy.notify_all();
                } else if (result) {
                    ++floodAnswered;
                }
            }
        });
    }
    // The flood is under way once the hashing line has turned some of it away.
    {
        std::unique_lock lock(mutex);
        firstBusy.wait_for(lock, std::chrono::seconds(60), [&] { return floodBusy > 0; });
    }
    // The wait may also end by timing out, so the counter decides. FAIL returns from the test and
    // the vector's destructor then joins the threads, which would never end if stop were still
    // false.
    if (floodBusy == 0) {
        stop = true;
        FAIL() << "the flood was never turned away";
    }

    int loggedIn = 0;
    std::chrono::milliseconds slowest { 0 };
    for (int i = 0; i < 20; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const Answer answer = postForm(service.serviceUrl(), "/login/",
            { { "email", "bea@example.com" }, { "passwd", "beas-password" } }, "127.0.0.2");
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        slowest = std::max(slowest, took);
        // A valid log-in that took longer than five seconds does not count.
        if (answer.status == 200 && answer["resultMsg"] == "LOGIN_VALID"
            && took <= std::chrono::seconds(5))
            ++loggedIn;
    }
    const long peak = memoryKib(service.pid(), "VmHWM:");
    stop = true;
    // Joins the threads, so the flood counts printed next no longer change.
    flood.clear();

    std::cout << "log-ins from another address beside a " << flooders << "-way flood: " << loggedIn
              << " of 20, slowest " << slowest.count() << " ms; flood: " << floodAnswered
              << " answered, " << floodBusy << " busy; resident " << before / 1024
              << " MiB before, peak " << peak / 1024 << " MiB\n";
    // Two of the twenty log-ins may be refused or slow. The memory and flood figures are only
    // printed; this count decides the test.
    EXPECT_GE(loggedIn, 18);
}
