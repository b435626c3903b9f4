// How the MainScreen and its overlays look to a user: what stands where, what shows on a
// machine with no camera, what a copy of the link says, what the file chooser looks like.
// Real clicks go to the window at items found by their object names.

#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "viewwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <functional>

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(QColor c)
{
    const auto channel
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QStringList DiagnosticFields
    = { "debugField1", "debugBox1", "debugBox2", "debugBox3", "debugBox4", "debugBox5" };

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_w = std::make_unique<ViewWindow>();
        m_w->answer({ { "/chk2/", "resultMsg=ACCT_VALID" } });
        QVERIFY(m_w->open());
        m_w->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
    }

    void cleanup() { m_w.reset(); }

    // The recorder shows what it records: the test card stands still until Record, then
    // moves on the preview as it is taken in, and the clock runs with those pictures.
    void recorderShowsWhatItRecords()
    {
        m_w->click(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderRecord")));
        QVERIFY(m_w->item(QStringLiteral("recorderTestCard")));
        QVERIFY(!m_w->item(QStringLiteral("recorderPreview")));
        auto* sink = m_w->cameraApp.previewSink();
        QVERIFY(sink);
        QSignalSpy pictures(sink, &QVideoSink::videoFrameChanged);
        m_w->click(QStringLiteral("btn_recorderRecord"));
        QTRY_VERIFY_WITH_TIMEOUT(
            pictures.size() >= 2 * DesktopCameraApp::livePicturesPerSecond, 15000);
        // Two seconds of pictures shown: the clock has left 0:00 by then, whatever the
        // machine's speed.
        auto* clock = m_w->item(QStringLiteral("txt_recorderTime"));
        QVERIFY(clock);
        const auto time = clock->property("text").toString();
        QVERIFY2(!time.startsWith(u"0:00"), qPrintable(time));
        QVERIFY(m_w->item(QStringLiteral("recorderPreview")));
        QVERIFY(!m_w->item(QStringLiteral("recorderTestCard")));
        const auto first = pictures.first().first().value<QVideoFrame>().toImage();
        const auto last = pictures.last().first().value<QVideoFrame>().toImage();
        QCOMPARE(first.size(), QSize(360, 240));
        QVERIFY2(first != last, "the picture does not move");
        QSignalSpy completed(&m_w->cameraApp, &CameraApp::completed);
        m_w->click(QStringLiteral("btn_recorderStop"));
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 15000);
    }

    // With no camera there is nothing to flip to: neither switch button shows, on entry,
    // after a record page entry or after a cancelled take.
    void noFlipButtonWithoutACamera()
    {
        const auto noFlip = [&] {
            return !m_w->item(QStringLiteral("revcam_2front"))
                && !m_w->item(QStringLiteral("revcam_2rear"));
        };
        QVERIFY(m_w->item(QStringLiteral("msg_noCamera")));
        QVERIFY(noFlip());
        m_w->click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharecloud")));
        m_w->click(QStringLiteral("topmenuRecord"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        QVERIFY(noFlip());
        m_w->click(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderCancel")));
        m_w->click(QStringLiteral("btn_recorderCancel"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        QVERIFY(noFlip());
    }

    // The upload's panel stands clear of the switches, the buttons and the preview frame's
    // border, so the user still sees and reaches them while it runs.
    void progressPanelClearOfTheControls()
    {
        m_w->click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharecloud")));
        auto* main = qobject_cast<MainScreen*>(m_w->shell.screen());
        QVERIFY(main);
        auto* c = main->controls();
        // The preview page of a clip, as an upload from it runs.
        buttonsOnPreviewPage(*c);
        showVideoSwitches(*c, main->state());
        showBusy(*c);
        c->txt_mc3->setText(QStringLiteral("42"));
        QTRY_VERIFY(m_w->item(QStringLiteral("uploadProgressBack")));
        const auto panel = sceneRect(m_w->item(QStringLiteral("uploadProgressBack")));
        for (const auto* name : { "checkboxNotify0", "notifyMe0", "checkboxPublic0", "makePublic0",
                 "btnPreview", "btnSendTo999", "btnDelete", "btnSharephone", "btnSharecloud" }) {
            auto* control = m_w->item(QString::fromLatin1(name));
            QVERIFY2(control, name);
            QVERIFY2(!panel.intersects(sceneRect(control)), name);
        }
        // Inside the frame, off its border.
        const auto frame = sceneRect(m_w->item(QStringLiteral("previewBack2")));
        QVERIFY(frame.adjusted(8, 8, -8, -8).contains(panel));
        // The percentage is inside the panel.
        QVERIFY(panel.contains(sceneRect(m_w->item(QStringLiteral("preloader3")))));
    }

    // Copy link says so once the sheet has closed, and the word goes away by itself.
    void copyLinkSaysLinkCopied()
    {
        const QString link = QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz");
        m_w->shareSheet.share(
            QStringLiteral("New video msg from ann"), link, QStringLiteral("Share on:"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_shareCopy")));
        m_w->click(QStringLiteral("btn_shareCopy"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
        QTRY_VERIFY(!m_w->item(QStringLiteral("shareSheet")));
        QTRY_VERIFY(m_w->item(QStringLiteral("txt_shareNotice")));
        auto* notice = m_w->item(QStringLiteral("txt_shareNotice"));
        auto* accessible = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("Link copied"));
        // Inside the window, over no button.
        const auto rect = sceneRect(notice);
        QVERIFY(QRectF(0, 0, m_w->window->width(), m_w->window->height()).contains(rect));
        QVERIFY(!rect.intersects(sceneRect(m_w->item(QStringLiteral("btnMainRecord2")))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->item(QStringLiteral("txt_shareNotice")), 10000);
        // A sheet opened again does not carry the last notice.
        m_w->shareSheet.share(QStringLiteral("s"), link, QStringLiteral("Share on:"));
        QTRY_VERIFY(m_w->item(QStringLiteral("shareSheet")));
        QVERIFY(!m_w->item(QStringLiteral("txt_shareNotice")));
    }

    // With full paths in them, on every page, the diagnostic fields stay one small, quiet
    // line each inside the window, and over none of the page's controls.
    void diagnosticFieldsStayInside_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shownThen");
        QTest::newRow("record") << "topmenuRecord"
                                << "btnMainRecord2";
        QTest::newRow("picker") << "topmenuView"
                                << "btnSharecloud";
        QTest::newRow("prefs") << "topmenuSettings"
                               << "btn_mainLogout";
    }

    void diagnosticFieldsStayInside()
    {
        QFETCH(QString, page);
        QFETCH(QString, shownThen);
        m_w->click(page);
        QTRY_VERIFY(m_w->item(shownThen));
        auto* c = qobject_cast<MainScreen*>(m_w->shell.screen())->controls();
        const QString path = QStringLiteral(
            "/home/ann/Documents/Pelumo/Clips/from the holidays/VID_20270104_075642_k3x9a0qz.mp4");
        for (const auto& name : DiagnosticFields)
            c->findChild<Control*>(name)->setText(QStringLiteral("Files Founds:\n") + path);
        const QRectF window(0, 0, m_w->window->width(), m_w->window->height());
        const auto controls = m_w->window->contentItem()->findChildren<QQuickItem*>();
        for (const auto& name : DiagnosticFields) {
            auto* field = m_w->item(name);
            QVERIFY2(field, qPrintable(name));
            QTRY_VERIFY(field->property("text").toString().contains(u"k3x9a0qz.mp4"));
            const auto rect = sceneRect(field);
            QVERIFY2(window.contains(rect), qPrintable(name));
            // The text is shortened to fit: nothing painted beyond the field.
            QVERIFY2(field->property("contentWidth").toReal() <= field->width(), qPrintable(name));
            QVERIFY2(
                field->property("contentHeight").toReal() <= field->height() + 1, qPrintable(name));
            QCOMPARE(field->property("lineCount").toInt(), 1);
            QVERIFY(field->property("font").value<QFont>().pixelSize() <= 11);
            QVERIFY2(contrast(field->property("color").value<QColor>(), QColor("#101b2d")) < 4.5,
                qPrintable(name));
            for (auto* other : controls) {
                if (!other->isVisible() || !other->objectName().startsWith(u"btn"))
                    continue;
                QVERIFY2(!rect.intersects(sceneRect(other)),
                    qPrintable(name + QStringLiteral(" over ") + other->objectName()));
            }
        }
    }

    // The file chooser wears the app's dark colours and its font, not the stock light dialog.
    void fileChooserInTheAppsLook()
    {
        m_w->click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharephone")));
        m_w->click(QStringLiteral("btnSharephone"));
        QTRY_VERIFY(m_w->fileChooser.isActive());
        QObject* dialog = nullptr;
        QTRY_VERIFY(dialog
            = m_w->engine.rootObjects().first()->findChild<QObject*>(QStringLiteral("fileDialog")));
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Let the dialog's opening run its course before the picture is taken.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto shot = m_w->window->grabWindow();
                qint64 light = 0;
                for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 4) {
                    for (int x = 0; x < shot.width(); x += 4)
                        light += luminance(shot.pixelColor(x, y)) > 0.5 ? 1 : 0;
                }
                return light * 16 < qint64(shot.width()) * shot.height() / 2 / 20;
            }(),
            5000);
        // In the app's font: every label of the dialog is Calibri.
        QStringList families;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (QByteArray(item->metaObject()->className()).contains("Label"))
                families << item->property("font").value<QFont>().family();
            for (auto* child : item->childItems())
                walk(child);
        };
        walk(m_w->window->contentItem());
        QVERIFY(!families.isEmpty());
        QCOMPARE(families.count(QStringLiteral("Calibri")), families.size());
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->fileChooser.isActive());
    }

private:
    std::unique_ptr<ViewWindow> m_w;
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
