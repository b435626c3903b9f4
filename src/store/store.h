#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <functional>
#include <memory>

// The outcome of one statement: its rows (column name → value), or why it failed.
struct StoreResult
{
    bool ok = false;
    QString error;
    QList<QVariantMap> rows;
};

// One statement with its named parameters.
struct Statement
{
    QString sql;
    QVariantMap params;
};

// The app's local SQLite database. One worker thread owns the connection; every
// statement goes into one FIFO and runs in the order issued, so a read issued after
// un-awaited writes sees them. Results come back on the caller's thread through the
// caller's context object and are dropped if that object is gone.
class Store : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const StoreResult&)>;

    static constexpr auto FileName = "pelumo03071.db";

    // `folder` is the app's private storage folder; the file is created in it.
    explicit Store(const QString& folder, QObject* parent = nullptr);
    ~Store() override;

    [[nodiscard]] QString filePath() const { return m_filePath; }

    // Opens (or reopens) the file in create mode, then creates the settings table,
    // then the myvideos table. Queued like any statement, so order holds across it.
    void openStore(QObject* context, Done done);

    // Runs one statement with named parameters. `done` may be empty for writes
    // nobody waits for; their failures go to the log.
    void exec(
        const QString& sql, const QVariantMap& params, QObject* context = nullptr, Done done = {});

    // Runs the statements in order as one transaction: all of them take effect, or, when
    // one fails or the process dies part way, none. The result holds no rows.
    void execBatch(QList<Statement> statements, QObject* context = nullptr, Done done = {});

private:
    class Worker;
    void post(
        std::function<StoreResult(Worker&)> job, QObject* context, Done done, const QString& what);

    QString m_filePath;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
};
