#include "support/hashpool.h"

#include <algorithm>
#include <exception>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace pelumo {
namespace {

// Added to the nice value of each hashing thread.
constexpr int hashNiceness = 5;

} // namespace

struct HashPool::Task
{
    const std::function<void()>& job;
    // What the job threw, handed to the caller once its place is given back.
    std::exception_ptr error;
    // True once run, false when its place went to another client.
    std::promise<bool> outcome;
};

HashPool::HashPool(std::size_t threads, std::size_t waiting)
    : m_capacity(std::max<std::size_t>(threads, 1) + waiting)
    // Fairness is in which client's job starts next, not in a limit per client: a client alone
    // may use every thread.
    , m_workers(
          threads, std::numeric_limits<std::size_t>::max(),
          [](std::shared_ptr<Task>& task) {
              // A hash is tens of milliseconds of one core; the requests that need none should
              // not queue behind it for the processor. Below the other threads, it still runs
              // whenever they leave room. The thread keeps it; setting it again costs nothing
              // beside a hash.
              ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), hashNiceness);
              try {
                  task->job();
              } catch (...) {
                  task->error = std::current_exception();
              }
          },
          // The place is given back before the caller wakes, so a client that waits for each
          // answer is never refused.
          [](std::shared_ptr<Task>& task) {
              if (task->error)
                  task->outcome.set_exception(task->error);
              else
                  task->outcome.set_value(true);
          })
{ }

bool HashPool::run(const std::string& client, const std::function<void()>& job)
{
    // The caller waits below, so the job and what it refers to outlive its run; the task is
    // shared with the pool thread, which still touches it as the caller wakes.
    auto task = std::make_shared<Task>(Task { job, {}, {} });
    auto outcome = task->outcome.get_future();
    const bool lined = m_workers.add(client, task, [&](Workers::Line& line) {
        return line.held() < m_capacity || takePlaceFromBusiest(line, client);
    });
    return lined && outcome.get();
}

bool HashPool::takePlaceFromBusiest(Workers::Line& line, const std::string& client)
{
    const auto& clients = line.clients();
    const auto mine = clients.find(client);
    const std::size_t held = mine == clients.end() ? 0 : mine->second.places();
    auto busiest = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (!it->second.waiting.empty()
            && (busiest == clients.end() || it->second.places() > busiest->second.places()))
            busiest = it;
    }
    // Taking a place from a client that would then hold no fewer than this one gains nothing.
    if (busiest == clients.end() || busiest->second.places() <= held + 1)
        return false;
    line.refuseLatest(busiest->first)->outcome.set_value(false);
    return true;
}

} // namespace pelumo
