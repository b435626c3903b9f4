/*
 * Runs SQL against one SQLite file on a thread of its own. Each public call wraps its work in a
 * job, which post() queues to the Worker; the Worker runs the jobs one after another and, where
 * the caller gave a callback, the outcome is queued back to the Store's thread. A statement that
 * runs while no file is open ends in a failure result, so openStore() has to be issued first.
 * Opening also brings an older file up to the current table layout, in one transaction.
 */
#include "store/store.h"

#include "store/logging.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// keyName is not unique: one key may have several rows, so a reader has to choose, as OwnOlderRows
// does by taking the lowest id.
const auto CreateSettings = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY AUTOINCREMENT, keyName TEXT, "
    "keyValue TEXT)");
// uid is absent because open() adds it with AddUploader to new files as well. Listed here, it
// would make that ALTER fail on a new file with a duplicate column.
const auto CreateMyvideos = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS myvideos (id INTEGER PRIMARY KEY AUTOINCREMENT, videoid TEXT, "
    "filename TEXT, uploaded TEXT)");
// Version 1: the settings and myvideos tables, which files from before versions were kept
// (0) hold already. Version 2: each myvideos row names the account ("uid") that uploaded
// it; rows from before belong to the account stored then, none if none is.
constexpr int StoreVersion = 2;
const auto AddUploader = QStringLiteral("ALTER TABLE myvideos ADD COLUMN uid TEXT");
// With no uid setting the subselect gives NULL, and a comparison such as uid = '77' is never true
// for NULL, so those rows are found for no account.
const auto OwnOlderRows = QStringLiteral(
    "UPDATE myvideos SET uid = (SELECT keyValue FROM settings WHERE keyName = 'uid' ORDER BY "
    "id LIMIT 1)");
// Gives the distinct names in order of first appearance: "a = @x AND b = @y OR c = @x" gives @x,
// @y. The pattern sees plain text, so an @word inside a quoted literal counts as a name too.
QStringList parameterNames(const QString& sql)
{
    static const QRegularExpression named(QStringLiteral("@[A-Za-z_][A-Za-z0-9_]*"));
    QStringList names;
    for (const auto& match : named.globalMatch(sql)) {
        if (!names.contains(match.captured()))
            names.append(match.captured());
    }
    return names;
}
} // namespace

// Lives on the store's thread; only that thread touches the connection.
class Store::Worker : public QObject
{
public:
    explicit Worker(QString filePath)
        : m_filePath(std::move(filePath))
        , m_connection(QStringLiteral("pelumo-store-%1").arg(quintptr(this), 0, 16))
    { }

    StoreResult open()
    {
        // Makes a reopen possible, also after an attempt that failed with the connection already
        // registered.
        close();
        if (m_filePath.isEmpty())
            return failure(QStringLiteral("there is no private storage folder"));
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_filePath);
        if (!db.open())
            return failure(db.lastError().text());
        // Must come before the version is read, because run() refuses every statement while this
        // is false.
        m_open = true;
        const auto version = run(QStringLiteral("PRAGMA user_version"), {});
        if (!version.ok || version.rows.isEmpty())
            return version.ok ? failure(QStringLiteral("the file has no version")) : version;
        // SQLite reports 0 for a file that never had a version set, so a new file takes the same
        // path as the oldest ones.
        const int stored = version.rows.first().value(QStringLiteral("user_version")).toInt();
        if (stored > StoreVersion) {
            close();
            return failure(
                QStringLiteral("the file is of store version %1, newer than this app's %2")
                    .arg(stored)
                    .arg(StoreVersion));
        }
        // An up-to-date file must not reach the steps below: adding the uid column a second time
        // is an error.
        if (stored == StoreVersion)
            return { true, {}, {} };
        // A pragma takes no bound value; the number is our own.
        QList<Statement> steps { { CreateSettings, {} }, { CreateMyvideos, {} } };
        // Files at 0 and 1 both take these steps. The test starts to matter once StoreVersion is
        // 3, when a file at 2 has to skip them.
        if (stored < 2)
            steps << Statement { AddUploader, {} } << Statement { OwnOlderRows, {} };
        // The version is written in the same transaction as the tables, so a failed step leaves
        // the old number and the next open starts the upgrade over.
        steps << Statement { QStringLiteral("PRAGMA user_version = %1").arg(StoreVersion), {} };
        return runBatch(steps);
    }

    StoreResult run(const QString& sql, const QVariantMap& params)
    {
        if (!m_open)
            return failure(QStringLiteral("the database is not open"));
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (!query.prepare(sql))
            return failure(query.lastError().text());
        // SQLite numbers "@name" parameters by first appearance; Qt binds by position.
        const auto names = parameterNames(sql);
        // A spare value is caught here and a misspelt name in the loop; past both, names and
        // values match one to one.
        if (names.size() != params.size())
            return failure(QStringLiteral("parameters do not match the statement"));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!params.contains(names[i]))
                return failure(QStringLiteral("no value for ") + names[i]);
            query.bindValue(int(i), params.value(names[i]));
        }
        if (!query.exec())
            return failure(query.lastError().text());
        StoreResult result { true, {}, {} };
        while (query.next()) {
            const auto record = query.record();
            QVariantMap row;
            // Values are keyed by column name, so two result columns of one name leave a single
            // entry, holding the later value.
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), record.value(i));
            result.rows.append(row);
        }
        return result;
    }

    StoreResult runBatch(const QList<Statement>& statements)
    {
        if (!m_open)
            return failure(QStringLiteral("the database is not open"));
        auto db = QSqlDatabase::database(m_connection, false);
        if (!db.transaction())
            return failure(db.lastError().text());
        for (const auto& statement : statements) {
            // run() looks up the same named connection, which is what puts its statements inside
            // this transaction.
            auto result = run(statement.sql, statement.params);
            if (!result.ok) {
                db.rollback();
                return result;
            }
        }
        if (!db.commit()) {
            // Read before the rollback, which may set an error of its own.
            const auto error = db.lastError().text();
            db.rollback();
            return failure(error);
        }
        return { true, {}, {} };
    }

    void close()
    {
        if (!QSqlDatabase::contains(m_connection))
            return;
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_open = false;
    }

private:
    static StoreResult failure(const QString& error) { return { false, error, {} }; }

    QString m_filePath;
    QString m_connection;
    bool m_open = false;
};

Store::Store(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_filePath(
          folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(FileName)))
    , m_worker(std::make_unique<Worker>(m_filePath))
{
    m_thread.setObjectName(QStringLiteral("pelumo-store"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

// Blocks until the jobs queued earlier and then the close have run on the worker thread, so
// pending writes are still carried out. It must not run on that thread itself, where the blocking
// call would wait forever. Callbacks still queued to the Store are discarded with it.
Store::~Store()
{
    QMetaObject::invokeMethod(
        m_worker.get(), [worker = m_worker.get()] { worker->close(); },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void Store::openStore(QObject* context, Done done)
{
    post([](Worker& worker) { return worker.open(); }, context, std::move(done),
        QStringLiteral("open ") + m_filePath);
}

void Store::exec(const QString& sql, const QVariantMap& params, QObject* context, Done done)
{
    post([sql, params](Worker& worker) { return worker.run(sql, params); }, context,
        std::move(done), sql);
}

void Store::execBatch(QList<Statement> statements, QObject* context, Done done)
{
    // The texts, used only for the log, are collected before the statements are moved into the
    // job.
    QStringList texts;
    for (const auto& statement : statements)
        texts.append(statement.sql);
    post([statements = std::move(statements)](
             Worker& worker) { return worker.runBatch(statements); },
        context, std::move(done), texts.join(QStringLiteral("; ")));
}

void Store::post(
    std::function<StoreResult(Worker&)> job, QObject* context, Done done, const QString& what)
{
    // The guard is made here, on the caller's thread, and read back on it.
    QPointer<QObject> guard(context);
    // Taken before done is moved into the lambda.
    const bool awaited = bool(done);
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, worker = m_worker.get(), job = std::move(job), guard, awaited,
            done = std::move(done), what] {
            auto result = job(*worker);
            if (!result.ok)
                qCWarning(lcStore).noquote() << "statement failed:" << what << "—" << result.error;
            if (!awaited)
                return;
            QMetaObject::invokeMethod(
                this,
                [guard, done, result = std::move(result)] {
                    // A null context fails this test as well, so a callback needs a context object
                    // to be called at all.
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
