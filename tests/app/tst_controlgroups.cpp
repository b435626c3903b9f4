/*
 * Checks the built control set against the JSON data files it was made from. One helper flattens
 * the files into lines, the other walks the meta-object of MainControls and collects the controls
 * its gadget properties hold. Both sides use the key "group/name", so one test can compare the
 * full sets of names and the other can look up each line's control and compare its class, parent,
 * position and text.
 */
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "support/appwarnings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QTest>

// The MainScreen's control groups are written by the build from their data files. Each
// file is read here on its own, so a control the build lost, renamed, made of another
// class or made without its look shows as the row of that control.
class TestControlGroups : public QObject
{
    Q_OBJECT

    struct Line
    {
        QString group;
        QString name;
        QString className;
        qreal x;
        qreal y;
        QString text;
    };

    // Every line of every group's data file, in the file's order.
    static QList<Line> dataLines()
    {
        QList<Line> lines;
        const QDir dir(QStringLiteral(PELUMO_CONTROLS_DIR));
        // The leading star also matches a file named just controls.json.
        const QStringList files = dir.entryList({ QStringLiteral("*controls.json") }, QDir::Files);
        for (const QString& file : files) {
            QFile data(dir.filePath(file));
            if (!data.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(file));
            // Text that is not valid JSON gives an empty object here, so the file adds no lines
            // and its controls then show as extra names in the comparison.
            const QJsonObject group = QJsonDocument::fromJson(data.readAll()).object();
            for (const QJsonValue control : group.value(u"controls").toArray()) {
                const QJsonObject c = control.toObject();
                // A line may leave out fields: no class means a plain Control, no x or y means 0,
                // and no text means an empty string.
                lines.append({ group.value(u"group").toString(), c.value(u"name").toString(),
                    c.value(u"class").toString(QStringLiteral("Control")), c.value(u"x").toDouble(),
                    c.value(u"y").toDouble(), c.value(u"text").toString() });
            }
        }
        // Without lines the look test would have no rows to run, so a wrong directory has to stop
        // the run here.
        if (lines.isEmpty())
            qFatal("no control group data in %s", PELUMO_CONTROLS_DIR);
        return lines;
    }

    // Every control the MainScreen's set declares through a group, by "Group/name".
    static QMap<QString, Control*> groupedControls(const MainControls& set)
    {
        QMap<QString, Control*> grouped;
        const QMetaObject* meta = set.metaObject();
        // Starting at the offset leaves out properties inherited from base classes, such as
        // QObject's objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty group = meta->property(i);
            if (!(group.metaType().flags() & QMetaType::IsGadget))
                continue; // a run-time label
            const QMetaObject* members = group.metaType().metaObject();
            // The variant holds the gadget that constData() points into, so it must live through
            // the inner loop.
            const QVariant value = group.read(&set);
            for (int j = 0; j < members->propertyCount(); ++j) {
                const QMetaProperty member = members->property(j);
                // The gadget's class name stands for the group, so it must equal the "group" value
                // in the data file.
                grouped.insert(QString::fromLatin1(members->className()) + u'/'
                        + QString::fromLatin1(member.name()),
                    qvariant_cast<Control*>(member.readOnGadget(value.constData())));
            }
        }
        return grouped;
    }

private slots:
    void init() { failOnAppWarnings(); }

    void everyDataLineIsAControlOfItsGroup()
    {
        QStringList declared;
        for (const Line& line : dataLines())
            declared.append(line.group + u'/' + line.name);
        const MainControls set(m_handlers, nullptr);
        QStringList grouped = groupedControls(set).keys();
        // The map's keys come out sorted, so only this list needs sorting. A line given twice
        // stays twice here but once in the map, and the comparison fails.
        declared.sort();
        QCOMPARE(grouped, declared);
    }

    void everyControlIsMadeWithItsLook_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("y");
        QTest::addColumn<QString>("text");
        for (const Line& line : dataLines())
            QTest::newRow(qPrintable(line.group + u'/' + line.name))
                << line.group << line.name << line.className << line.x << line.y << line.text;
    }

    void everyControlIsMadeWithItsLook()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(qreal, x);
        QFETCH(qreal, y);
        QFETCH(QString, text);
        const MainControls set(m_handlers, nullptr);
        // A missing key gives a null pointer, which the next check catches before it is used.
        Control* control = groupedControls(set).value(group + u'/' + name);
        QVERIFY(control);
        QCOMPARE(control->objectName(), name);
        // The exact class is compared, so a control made as a subclass or a base class of the
        // listed one fails.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
        QCOMPARE(control->parent(), &set);
        QCOMPARE(control->x(), x);
        QCOMPARE(control->y(), y);
        QCOMPARE(control->text(), text);
    }

private:
    Handlers m_handlers;
};

QTEST_GUILESS_MAIN(TestControlGroups)
#include "tst_controlgroups.moc"
