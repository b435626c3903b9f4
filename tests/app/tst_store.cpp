/*
 * Checks the SQLite store, the settings and the video records built on it, both through their
 * asynchronous calls and by looking into the file directly. Calls return at once, statements run
 * in the order issued, and answers arrive in callbacks bound to a context object; open(), read()
 * and findRecords() hide the waiting. Cases about older or newer files prepare the file with
 * sqlExec() before the store opens it, while the failure cases damage it afterwards. init() gives
 * each case a fresh folder and store, and cleanup() takes them down in reverse.
 */
#include "store/settingsstore.h"
#include "store/store.h"
#include "store/videorecords.h"
#include "support/appwarnings.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        failOnAppWarnings();
        // QTRY_VERIFY(m_result) would pass at once on the answer of an earlier case.
        m_result.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        // Only the folder is given here. The file appears when the store is opened, which lets a
        // case put an older file in its place first.
        m_store = std::make_unique<Store>(m_dir->path());
        m_settings = std::make_unique<SettingsStore>(*m_store);
    }

    void cleanup()
    {
        // The order is fixed: the settings refer to the store, and the store should have closed
        // its file before the folder is removed, since some platforms cannot delete an open file.
        m_settings.reset();
        m_store.reset();
        m_dir.reset();
    }

    void openCreatesTheFileAndBothTables()
    {
        QVERIFY(open());
        // The name is checked literally because under another name the store would start an empty
        // file beside the existing one.
        QCOMPARE(QFileInfo(m_store->filePath()).fileName(), QStringLiteral("pelumo03071.db"));
        QVERIFY(QFile::exists(m_store->filePath()));
        // Selecting by name keeps SQLite's own tables, such as sqlite_sequence for AUTOINCREMENT
        // ids, out of the count.
        m_store->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                     "name IN ('settings', 'myvideos') ORDER BY name"),
            {}, this, [this](const StoreResult& r) { m_result = r; });
        QTRY_VERIFY(m_result);
        QCOMPARE(m_result->rows.size(), 2);
    }

    void aFileOfThePreviousVersionOpensWithItsRows()
    {
        // Files from before versions were kept have the same tables and no number.
        const auto file = m_store->filePath();
        // A file that never had its version set reports user_version 0, so this open has to take
        // it from 0 to 2 and keep its rows.
        QVERIFY(createFirstTables(file));
        QVERIFY(sqlExec(
            file, QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES ('uid', '42')")));
        QVERIFY(open());
        QCOMPARE(read(QStringLiteral("uid")), std::optional<QString>(QStringLiteral("42")));
        // A failed read becomes an empty list, which cannot equal the expected row.
        QCOMPARE(
            sqlRows(file, QStringLiteral("PRAGMA user_version")).value_or(QList<QStringList> {}),
            QList<QStringList> { { QStringLiteral("2") } });
    }

    // Records from before they named their account belong to the account stored when the
    // file is opened, or to none when none is stored.
    void olderRecordsTakeTheStoredAccount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("an account stored") << "42";
        QTest::newRow("none stored") << "";
    }

    void olderRecordsTakeTheStoredAccount()
    {
        QFETCH(QString, stored);
        const auto file = m_store->filePath();
        QVERIFY(createFirstTables(file));
        // Version 1 has the same two tables as a file without a number; only the number differs.
        QVERIFY(sqlExec(file, QStringLiteral("PRAGMA user_version = 1")));
        if (!stored.isEmpty()) {
            // Two uid rows, 42 before 77: the older one is the stored account, so the record must
            // go to 42 and the search for 77 must stay empty.
            QVERIFY(sqlExec(file,
                QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES ('uid', '%1'), "
                               "('uid', '77')")
                    .arg(stored)));
        }
        // This layout has no uid column, so the record cannot say whose it is until the open adds
        // that.
        QVERIFY(sqlExec(file,
            QStringLiteral("INSERT INTO myvideos (videoid, filename, uploaded) VALUES "
                           "('old11111', 'file:///a.mp4', '1')")));
        QVERIFY(open());
        VideoRecords records(*m_store);
        const auto mine
            = findRecords(records, QStringLiteral("file:///a.mp4"), QStringLiteral("42"));
        QVERIFY(mine);
        // With 42 stored the record is adopted by it and found once; with no account stored it
        // belongs to nobody and is not found.
        QCOMPARE(mine->size(), stored.isEmpty() ? 0 : 1);
        const auto later
            = findRecords(records, QStringLiteral("file:///a.mp4"), QStringLiteral("77"));
        QVERIFY(later);
        QVERIFY(later->isEmpty());
        // A record without an account must not turn up in a search with an empty uid, or it would
        // be shown to a user who is not logged in.
        const auto none = findRecords(records, QStringLiteral("file:///a.mp4"), QString());
        QVERIFY(none);
        QVERIFY(none->isEmpty());
        QCOMPARE(
            sqlRows(file, QStringLiteral("PRAGMA user_version")).value_or(QList<QStringList> {}),
            QList<QStringList> { { QStringLiteral("2") } });
    }

    // A clip is found for the account that sent it only, and a video deleted in the cloud
    // leaves its records not uploaded.
    void recordsBelongToTheirAccountAndADeleteUnsendsThem()
    {
        QVERIFY(open());
        VideoRecords records(*m_store);
        // Both records name the same file, so only the uid can separate them in the searches
        // below.
        records.insertVideoRecord(QStringLiteral("annvid11"), QStringLiteral("file:///a.mp4"),
            QStringLiteral("1"), QStringLiteral("11"));
        records.insertVideoRecord(QStringLiteral("bobvid22"), QStringLiteral("file:///a.mp4"),
            QStringLiteral("1"), QStringLiteral("22"));
        const auto anns
            = findRecords(records, QStringLiteral("file:///a.mp4"), QStringLiteral("11"));
        QVERIFY(anns);
        QCOMPARE(anns->size(), 1);
        QCOMPARE(anns->first().videoid, QStringLiteral("annvid11"));
        QCOMPARE(anns->first().uid, QStringLiteral("11"));

        // Works by videoid and is not waited for; the search that follows is queued behind it.
        records.markDeleted(QStringLiteral("annvid11"));
        const auto after
            = findRecords(records, QStringLiteral("file:///a.mp4"), QStringLiteral("11"));
        QVERIFY(after);
        // The record is kept and only its uploaded flag goes to 0, so the clip can still be found
        // by its filename.
        QCOMPARE(after->size(), 1);
        QCOMPARE(after->first().uploaded, QStringLiteral("0"));
        const auto bobs
            = findRecords(records, QStringLiteral("file:///a.mp4"), QStringLiteral("22"));
        QVERIFY(bobs);
        // The other account's record for the same file has another videoid and must stay as it
        // was.
        QCOMPARE(bobs->first().uploaded, QStringLiteral("1"));
    }

    void aFileOfANewerVersionIsRefusedUntouched()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        const auto file = m_store->filePath();
        // Setting the version creates the file with a number and no tables, so any table found
        // later was made by the store.
        QVERIFY(sqlExec(file, QStringLiteral("PRAGMA user_version = 7")));
        std::optional<StoreResult> opened;
        m_store->openStore(this, [&](const StoreResult& r) { opened = r; });
        QTRY_VERIFY(opened);
        QVERIFY(!opened->ok);
        // The text contains the store's current version, so raising that version means changing
        // this line and the user_version checks above.
        QCOMPARE(opened->error,
            QStringLiteral("the file is of store version 7, newer than this app's 2"));
        QCOMPARE(
            sqlRows(file, QStringLiteral("PRAGMA user_version")).value_or(QList<QStringList> {}),
            QList<QStringList> { { QStringLiteral("7") } });
        // Here a failed read becomes a list with one empty row instead of an empty list, so it
        // cannot pass for a file without tables.
        QCOMPARE(sqlRows(file, QStringLiteral("SELECT name FROM sqlite_master"))
                     .value_or(QList<QStringList> { {} }),
            QList<QStringList> {});
    }

    void oldestRowWins()
    {
        QVERIFY(open());
        // insertSetting() adds a row even when the key exists. The keys are mixed so that the
        // first row for each has to be found by key and age, not by its place in the table.
        m_settings->insertSetting(QStringLiteral("viewerpage"), QStringLiteral("http://a/s/"));
        m_settings->insertSetting(QStringLiteral("username"), QStringLiteral("first"));
        m_settings->insertSetting(QStringLiteral("viewerpage"), QStringLiteral("http://b/s/"));
        m_settings->insertSetting(QStringLiteral("username"), QStringLiteral("second"));
        QCOMPARE(read(QStringLiteral("viewerpage")),
            std::optional<QString>(QStringLiteral("http://a/s/")));
        QCOMPARE(read(QStringLiteral("username")), std::optional<QString>(QStringLiteral("first")));
        // A key without a row gives an empty optional, not an empty string.
        QCOMPARE(read(QStringLiteral("email")), std::optional<QString>());
    }

    void keysAreBoundNotPasted_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("quote") << QStringLiteral("o'brien");
        QTest::newRow("injection") << QStringLiteral("x' OR '1'='1");
        QTest::newRow("non-ascii") << QStringLiteral("clé");
    }

    void keysAreBoundNotPasted()
    {
        QFETCH(QString, key);
        QVERIFY(open());
        // This older row is the bait. Pasted into the statement, the second key would turn the
        // condition into one that is true for every row, and the read would return 7 instead of v.
        m_settings->insertSetting(QStringLiteral("uid"), QStringLiteral("7"));
        m_settings->insertSetting(key, QStringLiteral("v"));
        QCOMPARE(read(key), std::optional<QString>(QStringLiteral("v")));
        // The same text is then stored as a value, since values have to be bound just like keys.
        m_settings->insertSetting(QStringLiteral("other"), key);
        QCOMPARE(read(QStringLiteral("other")), std::optional<QString>(key));
    }

    void idsAreNeverReusedAfterDeleteAll()
    {
        QVERIFY(open());
        // In a new file these three rows take the ids 1 to 3, although they share one key.
        for (int i = 0; i < 3; ++i)
            m_settings->insertSetting(QStringLiteral("uid"), QString::number(i));
        m_settings->replaceAccount({ { QStringLiteral("uid"), QStringLiteral("new") } });
        m_store->exec(QStringLiteral("SELECT id, keyValue FROM settings"), {}, this,
            [this](const StoreResult& r) { m_result = r; });
        QTRY_VERIFY(m_result);
        // One row is left: replacing the account removes all the older uid rows, not just the
        // first.
        QCOMPARE(m_result->rows.size(), 1);
        QCOMPARE(
            m_result->rows[0].value(QStringLiteral("keyValue")).toString(), QStringLiteral("new"));
        // Without AUTOINCREMENT, SQLite would start again at 1 in an emptied table; the new row
        // must get an id above the three used before.
        QVERIFY(m_result->rows[0].value(QStringLiteral("id")).toInt() > 3);
    }

    void batchIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("applied");
        QTest::newRow("all succeed")
            << QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES ('c', '3')") << true;
        // The bad statement comes last, when the delete and the first insert have already run, so
        // there is something to roll back.
        QTest::newRow("last fails")
            << QStringLiteral("INSERT INTO nowhere (keyName) VALUES ('c')") << false;
    }

    void batchIsAllOrNothing()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        QFETCH(QString, last);
        QFETCH(bool, applied);
        QVERIFY(open());
        // This row shows the result: it survives if the batch is undone and is gone if the batch
        // is applied.
        m_settings->insertSetting(QStringLiteral("uid"), QStringLiteral("old"));
        // The name in the bound pair includes the @ and must match the placeholder in the
        // statement.
        m_store->execBatch({ { QStringLiteral("DELETE FROM settings where 1 = 1"), {} },
                               { QStringLiteral("INSERT INTO settings (keyName, keyValue) VALUES "
                                                "(@kName, 'new')"),
                                   { { QStringLiteral("@kName"), QStringLiteral("uid") } } },
                               { last, {} } },
            this, [this](const StoreResult& r) { m_result = r; });
        QTRY_VERIFY(m_result);
        QCOMPARE(m_result->ok, applied);
        const QList<std::pair<QString, QString>> expected = applied
            ? QList<std::pair<QString, QString>> { { QStringLiteral("uid"), QStringLiteral("new") },
                  { QStringLiteral("c"), QStringLiteral("3") } }
            : QList<std::pair<QString, QString>> { { QStringLiteral("uid"),
                QStringLiteral("old") } };
        // Reads by file path instead of through the store, so it sees what was committed and not
        // what an open transaction holds.
        QCOMPARE(settingsIn(m_store->filePath()), expected);
        // The connection is usable again after a rollback.
        QCOMPARE(read(QStringLiteral("uid")),
            std::optional<QString>(applied ? QStringLiteral("new") : QStringLiteral("old")));
    }

    void readIssuedAfterUnawaitedWritesSeesThem()
    {
        // No wait between open, writes and read: the FIFO alone orders them.
        std::optional<std::optional<QString>> value;
        // The open itself is queued as well, so the insert and the read can be issued before the
        // file exists.
        m_store->openStore(this, [](const StoreResult&) {});
        m_settings->insertSetting(QStringLiteral("uid"), QStringLiteral("42"));
        m_settings->selectFirstValue(
            QStringLiteral("uid"), this, [&](const auto& v) { value = v; });
        QTRY_VERIFY(value);
        QCOMPARE(*value, std::optional<QString>(QStringLiteral("42")));
    }

    // Each open falls between statements that were not waited for. A reopening must neither lose
    // the insert before it nor let the one after it overtake.
    void reopeningKeepsStatementOrder()
    {
        std::optional<std::optional<QString>> value;
        m_store->openStore(this, [](const StoreResult&) {});
        m_settings->insertSetting(QStringLiteral("uid"), QStringLiteral("1"));
        m_store->openStore(this, [](const StoreResult&) {});
        m_settings->insertSetting(QStringLiteral("username"), QStringLiteral("ann"));
        m_store->openStore(this, [](const StoreResult&) {});
        m_settings->selectFirstValue(
            QStringLiteral("username"), this, [&](const auto& v) { value = v; });
        QTRY_VERIFY(value);
        QCOMPARE(*value, std::optional<QString>(QStringLiteral("ann")));
        // Two rows: both inserts took effect exactly once, and opening again did not empty the
        // table.
        QCOMPARE(settingsIn(m_store->filePath()).size(), 2);
    }

    void deleteAccountKeysLeavesOtherRowsAndMyvideos()
    {
        QVERIFY(open());
        const QStringList keys { QStringLiteral("uid"), QStringLiteral("username"),
            QStringLiteral("email"), QStringLiteral("rectime"), QStringLiteral("viewerpage") };
        for (const auto& key : keys)
            m_settings->insertSetting(key, QStringLiteral("x"));
        // A key outside the account's five, to show that the removal goes by name and does not
        // empty the table.
        m_settings->insertSetting(QStringLiteral("somethingElse"), QStringLiteral("kept"));
        VideoRecords records(*m_store);
        records.insertVideoRecord(QStringLiteral("abcd1234"), QStringLiteral("file:///v.mp4"),
            QStringLiteral("1"), QStringLiteral("42"));

        std::optional<bool> removed;
        m_settings->deleteAccountKeys(this, [&](bool ok) { removed = ok; });
        QTRY_VERIFY(removed);
        QVERIFY(*removed);
        // The extra parentheses are needed because QCOMPARE is a macro, and the commas inside the
        // braces would otherwise split its arguments.
        QCOMPARE(settingsIn(m_store->filePath()),
            (QList<std::pair<QString, QString>> {
                { QStringLiteral("somethingElse"), QStringLiteral("kept") } }));
        // Searches with the default uid 42, the one the record was stored under.
        const auto found = findRecords(records, QStringLiteral("file:///v.mp4"));
        QVERIFY(found);
        QCOMPARE(found->size(), 1);
    }

    // A caller waits for the end of the removal, so the callback has to come with false both when
    // no database is open and when the statement itself fails.
    void deleteAccountKeysReportsItsEndWhenItFails_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("store never opened") << false;
        QTest::newRow("settings table gone") << true;
    }

    void deleteAccountKeysReportsItsEndWhenItFails()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        QFETCH(bool, opened);
        if (opened) {
            QVERIFY(open());
            // Dropped through a separate access to the file, so the open store learns of it only
            // when its own statement fails.
            QVERIFY(sqlExec(m_store->filePath(), QStringLiteral("DROP TABLE settings")));
        }
        std::optional<bool> removed;
        m_settings->deleteAccountKeys(this, [&](bool ok) { removed = ok; });
        QTRY_VERIFY(removed);
        QVERIFY(!*removed);
    }

    void findByFilenameGivesOldestFirst()
    {
        QVERIFY(open());
        VideoRecords records(*m_store);
        records.insertVideoRecord(QStringLiteral("older111"), QStringLiteral("file:///a.mp4"),
            QStringLiteral("1"), QStringLiteral("42"));
        // Lies between the two matching records, so the result has to be filtered and not merely
        // cut from the start.
        records.insertVideoRecord(QStringLiteral("other222"), QStringLiteral("file:///b.mp4"),
            QStringLiteral("1"), QStringLiteral("42"));
        records.insertVideoRecord(QStringLiteral("newer333"), QStringLiteral("file:///a.mp4"),
            QStringLiteral("1"), QStringLiteral("42"));
        const auto found = findRecords(records, QStringLiteral("file:///a.mp4"));
        QVERIFY(found);
        QCOMPARE(found->size(), 2);
        // Callers that take the first record get the oldest, so the order is part of what
        // findByFilename() promises.
        QCOMPARE(found->at(0).videoid, QStringLiteral("older111"));
        QCOMPARE(found->at(1).videoid, QStringLiteral("newer333"));
        QCOMPARE(found->at(0).uploaded, QStringLiteral("1"));
        const auto none = findRecords(records, QStringLiteral("file:///none.mp4"));
        // A search without a match still delivers a list, an empty one. That sets it apart from a
        // failed read, which delivers nothing.
        QVERIFY(none);
        QVERIFY(none->isEmpty());
    }

    void aFailedRecordReadDeliversNothing()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        QVERIFY(open());
        QVERIFY(sqlExec(m_store->filePath(), QStringLiteral("DROP TABLE myvideos")));
        VideoRecords records(*m_store);
        // The helper gives nothing because only its follow-up statement was answered; the search's
        // callback was never called.
        QVERIFY(!findRecords(records, QStringLiteral("file:///a.mp4")));
    }

    void openFailsWhereNoFolderCanBe()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^statement failed")));
        const auto blocker = QDir(m_dir->path()).filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Opening and closing is enough to leave an empty file on disk, and its name then cannot
        // serve as a folder.
        file.close();
        // A plain file stands where the folder should be.
        Store store(QDir(blocker).filePath(QStringLiteral("sub")));
        std::optional<StoreResult> opened;
        store.openStore(this, [&](const StoreResult& r) { opened = r; });
        QTRY_VERIFY(opened);
        QVERIFY(!opened->ok);
        QVERIFY(!opened->error.isEmpty());

        Store nowhere { QString() };
        // Cleared so that the second wait cannot end on the first store's answer.
        opened.reset();
        nowhere.openStore(this, [&](const StoreResult& r) { opened = r; });
        QTRY_VERIFY(opened);
        QVERIFY(!opened->ok);
    }

    void answersForAGoneContextAreDropped()
    {
        QVERIFY(open());
        bool called = false;
        {
            QObject context;
            // The read is issued and the context destroyed without a turn of the event loop in
            // between, so the answer always comes too late.
            m_settings->selectFirstValue(
                QStringLiteral("uid"), &context, [&](const auto&) { called = true; });
        }
        // A later read's answer proves the first one has come back and was dropped.
        QCOMPARE(read(QStringLiteral("uid")), std::optional<QString>());
        QVERIFY(!called);
    }

private:
    // Gives false both for a refused open and for no answer within five seconds. Cases that need
    // the error text call openStore() themselves.
    bool open()
    {
        std::optional<StoreResult> opened;
        m_store->openStore(this, [&](const StoreResult& r) { opened = r; });
        // The callback writes into a local variable, so the function has to stay here until the
        // answer is in.
        if (!QTest::qWaitFor([&] { return opened.has_value(); }, 5000))
            return false;
        return opened->ok;
    }

    std::optional<QString> read(const QString& key)
    {
        // Two levels: the outer optional tells whether the answer has come, the inner one whether
        // the key has a row.
        std::optional<std::optional<QString>> value;
        m_settings->selectFirstValue(key, this, [&](const auto& v) { value = v; });
        // A text and not an empty optional, so a case that expects a missing key cannot pass on a
        // timeout.
        if (!QTest::qWaitFor([&] { return value.has_value(); }, 5000))
            return QStringLiteral("<no answer>");
        return *value;
    }

    // The two tables as files from before records named their account hold them.
    static bool createFirstTables(const QString& file)
    {
        // This layout is a fixed picture of older files and should stay as it is when the store's
        // own tables change. It has to be called before open(), since both statements fail if the
        // tables already exist.
        return sqlExec(file,
                   QStringLiteral("CREATE TABLE settings (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "keyName TEXT, keyValue TEXT)"))
            && sqlExec(file,
                QStringLiteral("CREATE TABLE myvideos (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "videoid TEXT, filename TEXT, uploaded TEXT)"));
    }

    // Nothing when the read delivered nothing: a statement queued behind it has answered,
    // so the read has had its turn.
    std::optional<QList<VideoRecord>> findRecords(
        VideoRecords& records, const QString& filename, const QString& uid = QStringLiteral("42"))
    {
        // Stays empty if the callback never runs; an empty list inside it means the search worked
        // and found no record.
        std::optional<QList<VideoRecord>> found;
        bool after = false;
        records.findByFilename(filename, uid, this, [&](const auto& r) { found = r; });
        // Goes through the same queue as the search, so its answer cannot come first. Waiting for
        // the search itself would cost the full five seconds whenever the read fails.
        m_store->exec(
            QStringLiteral("SELECT 1"), {}, this, [&](const StoreResult&) { after = true; });
        if (!QTest::qWaitFor([&] { return after; }, 5000))
            return std::nullopt;
        return found;
    }

    // Members are destroyed from last to first, so even without cleanup() the store would go
    // before its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<SettingsStore> m_settings;
    std::optional<StoreResult> m_result;
};

// The store needs an event loop for its callbacks but no window, so the core application is
// enough.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
