#include "platform/playerthreads.h"

#include "platform/logging.h"

#include <QDeadlineTimer>
#include <QThread>

PlayerThreads::~PlayerThreads()
{
    std::vector<std::unique_ptr<QThread>> all;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        all.swap(m_all);
    }
    // Engines still queued for deletion go as their threads finish. A backend stuck in a
    // teardown must not keep the app from ending: after the deadline its thread is left to
    // the end of the process rather than destroyed while it runs.
    for (auto& thread : all)
        thread->quit();
    const QDeadlineTimer deadline(5000);
    for (auto& thread : all) {
        if (!thread->wait(deadline)) {
            qCWarning(lcPlayer) << "a media backend did not stop in time; leaving it";
            (void)thread.release();
        }
    }
}

void PlayerThreads::adopt(QObject& engine)
{
    auto* thread = take();
    bool spare = false;
    {
        std::lock_guard lock(m_mutex);
        spare = !m_idle.empty();
    }
    engine.moveToThread(thread);
    // Started on the engine's thread, after the player's commands, while the event thread
    // goes on: starting a thread can wait for a teardown elsewhere in the process.
    if (!spare)
        QMetaObject::invokeMethod(
            &engine, [this] { addSpare(); }, Qt::QueuedConnection);
    // Called on the thread itself, as its engine goes.
    QObject::connect(&engine, &QObject::destroyed, [this, thread] { giveBack(thread); });
    // An engine still closing its stream as the pool stops goes with its thread.
    QObject::connect(thread, &QThread::finished, &engine, &QObject::deleteLater);
}

QThread* PlayerThreads::take()
{
    std::lock_guard lock(m_mutex);
    if (m_idle.empty())
        return start();
    auto* thread = m_idle.back();
    m_idle.pop_back();
    return thread;
}

void PlayerThreads::addSpare()
{
    std::lock_guard lock(m_mutex);
    if (m_idle.empty() && !m_stopping)
        m_idle.push_back(start());
}

void PlayerThreads::giveBack(QThread* thread)
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(thread);
}

QThread* PlayerThreads::start()
{
    auto& thread = m_all.emplace_back(std::make_unique<QThread>());
    thread->setObjectName(QStringLiteral("player"));
    thread->start();
    return thread.get();
}
