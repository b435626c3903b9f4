/*
 * Chains a handler in front of the one Qt Test installed, so that a warning or critical message
 * from a pelumo.* category fails the running test. Allowances are stored with the test and data
 * row that asked for them and apply to no other. One mutex guards the list, as messages may arrive
 * from several threads.
 */
#include "support/appwarnings.h"

#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Allowance
{
    QString test;
    QRegularExpression pattern;
};

QMutex mutex;
bool installed = false;
QtMessageHandler testlibHandler = nullptr;
QList<Allowance> allowances;

QString runningTest()
{
    // Without a data row the tag is null and the key ends in '/', as in "opens/".
    return QString::fromLatin1(QTest::currentTestFunction()) + u'/'
        + QString::fromLatin1(QTest::currentDataTag());
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Passing the message on first keeps it in the test log, even when it is allowed.
    if (testlibHandler)
        testlibHandler(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (!context.category || !QByteArrayView(context.category).startsWith("pelumo."))
        return;
    // The store and the network report from threads of their own.
    const QMutexLocker lock(&mutex);
    const auto test = runningTest();
    for (const auto& allowance : std::as_const(allowances)) {
        if (allowance.test == test && allowance.pattern.match(message).hasMatch())
            return;
    }
    const auto why = QStringLiteral("the app warned in %1: %2")
                         .arg(QString::fromLatin1(context.category), message);
    QTest::qFail(qPrintable(why), context.file ? context.file : __FILE__, context.line);
}

} // namespace

void failOnAppWarnings()
{
    const QMutexLocker lock(&mutex);
    if (installed)
        return;
    installed = true;
    testlibHandler = qInstallMessageHandler(onMessage);
}

void allowAppWarnings(const QRegularExpression& pattern)
{
    const QMutexLocker lock(&mutex);
    allowances.append({ runningTest(), pattern });
}
