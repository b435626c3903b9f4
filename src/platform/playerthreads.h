#pragma once

#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// The threads the players' media backends run on, owned by whoever makes the players (the
// app, a test) and made before them. Starting a thread can wait for the process's memory
// map while another backend tears down its stream, so a player takes a thread whose last
// backend is gone, and a new one is started only when every thread is busy. Every
// Player must go before its pool.
class PlayerThreads
{
public:
    PlayerThreads() = default;
    // Stops every thread, after the backends still queued for deletion on it have gone.
    ~PlayerThreads();
    PlayerThreads(const PlayerThreads&) = delete;
    PlayerThreads& operator=(const PlayerThreads&) = delete;

    // Moves `engine` to a thread whose last backend is gone, or to a new one, and has the
    // thread come back to the pool when the engine is destroyed.
    void adopt(QObject& engine);

private:
    QThread* take();
    void addSpare();
    void giveBack(QThread* thread);
    QThread* start();

    std::mutex m_mutex;
    std::vector<std::unique_ptr<QThread>> m_all;
    std::vector<QThread*> m_idle;
    // Set as the pool stops: a spare asked for by a backend's thread then is not started.
    bool m_stopping = false;
};
