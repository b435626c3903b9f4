// The forms, popups, share sheet and recorder used with the keyboard alone, and the
// focus as the accessibility interface reports it: real key and mouse events go to the
// window at items found by their object names.

#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "viewwindow.h"

#include <QAccessible>
#include <QTest>

namespace {

const QHash<QByteArray, QByteArray> Refusing = {
    { "/login/", "resultMsg=LOGIN_INVALID" },
    { "/signup2/", "resultMsg=ACCT_EXISTS" },
};

QAccessibleInterface* accessibleOf(QQuickItem* item)
{
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

// The names a screen reader finds showing in the window's tree, each as often as it is there.
QStringList showingNames(QAccessibleInterface* node)
{
    QStringList names;
    if (!node || node->state().invisible)
        return names;
    if (!node->text(QAccessible::Name).isEmpty())
        names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        names << showingNames(node->child(i));
    return names;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_w = std::make_unique<ViewWindow>();
        m_w->answer(Refusing);
        QVERIFY(m_w->open());
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_homeLogin")));
    }

    void cleanup() { m_w.reset(); }

    // The first field has the focus when a form opens; Tab walks the fields and buttons
    // top to bottom and round again, Shift+Tab walks back.
    void tabOrder_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("log-in") << "btn_homeLogin"
                                << QStringList { "email_txt2", "passwd_txt2", "btn_loginLogin",
                                       "htm_forgotPasswd_link0", "htm_forgotPasswd_link1",
                                       "htm_forgotPasswd_link2", "btn_loginBack", "email_txt2" };
        QTest::newRow("sign-up") << "btn_homeSignup"
                                 << QStringList { "email_txt", "username_txt", "passwd_txt",
                                        "btn_signupSignup", "htm_signupAgree_link0",
                                        "htm_signupAgree_link1", "btn_SignupBack", "email_txt" };
    }

    void tabOrder()
    {
        QFETCH(QString, open);
        QFETCH(QStringList, order);
        m_w->click(open);
        QTRY_VERIFY(m_w->item(order.first()));
        QTRY_VERIFY2(m_w->focused(order.first()), "the first field has no focus");
        for (qsizetype i = 1; i < order.size(); ++i) {
            m_w->key(Qt::Key_Tab);
            QTRY_VERIFY2(m_w->focused(order[i]), qPrintable(order[i]));
            QVERIFY(accessibleOf(m_w->item(order[i]))->state().focused);
        }
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            m_w->key(Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_VERIFY2(m_w->focused(order[i]), qPrintable(order[i]));
        }
    }

    // Enter in the last field, or on a focused button, does what its tap does; Enter and
    // Escape close the popup as its OK does, wherever the focus is.
    void enterAndEscape_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("typed"); // one text per field, Tab between them
        QTest::addColumn<int>("tabs"); // Tabs after the last field before Enter
        QTest::addColumn<int>("close"); // the key that closes the popup
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ok");
        QTest::newRow("log-in, Enter in the password field, Enter on OK")
            << "btn_homeLogin" << QStringList { "ann@example", "x" } << 0 << int(Qt::Key_Return)
            << "msg_LoginError1"
            << "btn_loginOK";
        QTest::newRow("log-in, Enter on Log in, Escape")
            << "btn_homeLogin" << QStringList { "", "" } << 1 << int(Qt::Key_Escape)
            << "msg_LoginError4"
            << "btn_loginOK";
        QTest::newRow("log-in refused, keypad Enter")
            << "btn_homeLogin" << QStringList { "ann@example.com", "x" } << 0 << int(Qt::Key_Enter)
            << "msg_LoginError3"
            << "btn_loginOK";
        QTest::newRow("sign-up, Enter in the password field, Escape")
            << "btn_homeSignup" << QStringList { "ann@example.com", "ann", "abc" } << 0
            << int(Qt::Key_Escape) << "msg_signupError3"
            << "btn_signupOK";
        QTest::newRow("sign-up, Enter on Sign up, Enter")
            << "btn_homeSignup" << QStringList { "ann@example.com", "", "" } << 1
            << int(Qt::Key_Return) << "msg_signupError2a"
            << "btn_signupOK";
        QTest::newRow("sign-up refused, Escape")
            << "btn_homeSignup" << QStringList { "ann@example.com", "ann", "abcd" } << 0
            << int(Qt::Key_Escape) << "msg_signupError4a"
            << "btn_signupOK";
    }

    void enterAndEscape()
    {
        QFETCH(QString, open);
        QFETCH(QStringList, typed);
        QFETCH(int, tabs);
        QFETCH(int, close);
        QFETCH(QString, message);
        QFETCH(QString, ok);
        m_w->click(open);
        QTRY_VERIFY(m_w->item(ok.startsWith(u"btn_login") ? QStringLiteral("email_txt2")
                                                          : QStringLiteral("email_txt")));
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0)
                m_w->key(Qt::Key_Tab);
            m_w->type(typed[i]);
        }
        for (int i = 0; i < tabs; ++i)
            m_w->key(Qt::Key_Tab);
        auto* focusedBefore = m_w->window->activeFocusItem();
        QVERIFY(focusedBefore);
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->item(message));
        QTRY_VERIFY(m_w->item(ok));
        m_w->key(Qt::Key(close));
        QTRY_VERIFY(!m_w->item(ok));
        QVERIFY(!m_w->item(message));
        // The keyboard is back on the form (on the button that was pressed, where that had
        // it), not left on the screen with nothing to take Enter.
        const auto formItem = [&] {
            const auto* focused = m_w->window->activeFocusItem();
            const auto name = focused ? focused->objectName() : QString();
            return name.startsWith(u"email_") || name.startsWith(u"passwd_")
                || name.startsWith(u"username_") || name == u"btn_loginLogin"
                || name == u"btn_signupSignup";
        };
        QTRY_VERIFY(formItem());
        if (focusedBefore->objectName().startsWith(u"btn_"))
            QCOMPARE(m_w->window->activeFocusItem(), focusedBefore);
        QCOMPARE(m_w->shell.screenName(),
            open == u"btn_homeLogin" ? QStringLiteral("LoginScreen")
                                     : QStringLiteral("SignupScreen"));
    }

    // The HomeScreen's buttons are on the Tab chain, Log in first; Enter or Space on the
    // focused one does what its tap does.
    void homeScreenButtons_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("press");
        QTest::addColumn<QString>("arrive");
        QTest::newRow("Enter on Log in") << 1 << int(Qt::Key_Return) << "LoginScreen";
        QTest::newRow("Space on Sign up") << 2 << int(Qt::Key_Space) << "SignupScreen";
        QTest::newRow("round again to Log in") << 3 << int(Qt::Key_Enter) << "LoginScreen";
    }

    void homeScreenButtons()
    {
        QFETCH(int, tabs);
        QFETCH(int, press);
        QFETCH(QString, arrive);
        const QStringList chain = { "btn_homeLogin", "btn_homeSignup" };
        for (int i = 0; i < tabs; ++i) {
            m_w->key(Qt::Key_Tab);
            const auto& name = chain[i % 2];
            QTRY_VERIFY2(m_w->focused(name), qPrintable(name));
            QVERIFY(accessibleOf(m_w->item(name))->state().focused);
        }
        m_w->key(Qt::Key(press));
        QTRY_COMPARE(m_w->shell.screenName(), arrive);
    }

    // Enter on a focused link opens it, as a click on it does.
    void enterOnALink_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("tabs"); // from the first field
        QTest::addColumn<QString>("page");
        QTest::newRow("forgot") << "btn_homeLogin"
                                << "htm_forgotPasswd_link0" << 3 << "/?p=4";
        QTest::newRow("log-in terms") << "btn_homeLogin"
                                      << "htm_forgotPasswd_link1" << 4 << "/?p=3";
        QTest::newRow("sign-up privacy") << "btn_homeSignup"
                                         << "htm_signupAgree_link1" << 5 << "/?p=3";
    }

    void enterOnALink()
    {
        QFETCH(QString, open);
        QFETCH(QString, link);
        QFETCH(int, tabs);
        QFETCH(QString, page);
        m_w->click(open);
        QTRY_VERIFY(m_w->focused(
            open == u"btn_homeLogin" ? QStringLiteral("email_txt2") : QStringLiteral("email_txt")));
        for (int i = 0; i < tabs; ++i)
            m_w->key(Qt::Key_Tab);
        QTRY_VERIFY2(m_w->focused(link), qPrintable(link));
        QVERIFY(accessibleOf(m_w->item(link))->state().focused);
        m_w->key(Qt::Key_Return);
        QTRY_COMPARE(m_w->browser.opened.size(), 1);
        QVERIFY(m_w->browser.opened.first().toString().endsWith(page));
    }

    // While a form's popup is up, Tab and Shift+Tab stay on its OK, and typing reaches no
    // field under it.
    void tabStaysInTheFormPopup_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<int>("tabs"); // to the form's button
        QTest::newRow("log-in") << "btn_homeLogin"
                                << "email_txt2"
                                << "btn_loginOK" << 2;
        QTest::newRow("sign-up") << "btn_homeSignup"
                                 << "email_txt"
                                 << "btn_signupOK" << 3;
    }

    void tabStaysInTheFormPopup()
    {
        QFETCH(QString, open);
        QFETCH(QString, field);
        QFETCH(QString, ok);
        QFETCH(int, tabs);
        m_w->click(open);
        QTRY_VERIFY(m_w->focused(field));
        m_w->type(QStringLiteral("ann"));
        for (int i = 0; i < tabs; ++i)
            m_w->key(Qt::Key_Tab);
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->focused(ok));
        auto* screen = m_w->shell.screen();
        auto* control = screen->findChild<Control*>(field);
        QVERIFY(control);
        const auto before = control->text();
        for (int i = 0; i < 4; ++i) {
            m_w->key(
                i % 2 ? Qt::Key_Backtab : Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QTRY_VERIFY2(m_w->focused(ok),
                qPrintable(m_w->window->activeFocusItem()
                        ? m_w->window->activeFocusItem()->objectName()
                        : QStringLiteral("nothing")));
            m_w->type(QStringLiteral("x"));
        }
        QCOMPARE(control->text(), before);
    }

    // After the recorder or the share sheet closes, the keyboard is back on the control
    // that opened it, and Tab goes on from there.
    void focusBackAfterAnOverlay_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("recorder") << "recorderPage";
        QTest::newRow("share sheet") << "shareSheet";
    }

    void focusBackAfterAnOverlay()
    {
        QFETCH(QString, overlay);
        m_w->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        const QString opener = QStringLiteral("btnMainRecord2");
        for (int i = 0; i < 8 && !m_w->focused(opener); ++i)
            m_w->key(Qt::Key_Tab);
        QTRY_VERIFY(m_w->focused(opener));
        if (overlay == u"recorderPage") {
            m_w->key(Qt::Key_Return);
        } else {
            m_w->shareSheet.share(QStringLiteral("New video msg from ann"),
                QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz"), QStringLiteral("Share on:"));
        }
        QTRY_VERIFY(m_w->item(overlay));
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->item(overlay));
        QTRY_VERIFY(m_w->focused(opener));
        QVERIFY(accessibleOf(m_w->item(opener))->state().focused);
    }

    // The delete box keeps Tab on Yes and No; Escape does what No does; the two look
    // unlike each other.
    void deleteBox()
    {
        m_w->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        auto* main = qobject_cast<MainScreen*>(m_w->shell.screen());
        QVERIFY(main);
        auto* c = main->controls();
        showAStoredClip();
        for (int i = 0; i < 12 && !m_w->focused(QStringLiteral("btnDelete")); ++i)
            m_w->key(Qt::Key_Tab);
        QTRY_VERIFY(m_w->focused(QStringLiteral("btnDelete")));
        m_w->key(Qt::Key_Return);
        QTRY_VERIFY(m_w->item(QStringLiteral("statusmsg_areyousure")));
        // No, the answer that loses nothing, has the keyboard.
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_areyousure_no")));
        QSet<QString> reached;
        for (int i = 0; i < 6; ++i) {
            m_w->key(Qt::Key_Tab);
            QCoreApplication::processEvents();
            auto* focused = m_w->window->activeFocusItem();
            reached << (focused ? focused->objectName() : QString());
        }
        QCOMPARE(reached, (QSet<QString> { "btn_areyousure_yes", "btn_areyousure_no" }));
        const auto picture = [&](const QString& name) {
            const auto rect = m_w->item(name)->mapRectToScene(
                QRectF(0, 0, m_w->item(name)->width(), m_w->item(name)->height()));
            return m_w->window->grabWindow()
                .copy(rect.toRect())
                .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .pixelColor(0, 0);
        };
        const QColor yes = picture(QStringLiteral("btn_areyousure_yes"));
        const QColor no = picture(QStringLiteral("btn_areyousure_no"));
        QVERIFY2(std::abs(yes.lightness() - no.lightness()) + std::abs(yes.hue() - no.hue()) > 40,
            qPrintable(yes.name() + QStringLiteral(" and ") + no.name()));
        const int thumb = main->state().currentThumb;
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->item(QStringLiteral("statusmsg_areyousure")));
        QVERIFY(!c->btn_areyousure_yes->wired());
        QCOMPARE(main->state().currentThumb, thumb);
        for (const auto& request : m_w->server.requests())
            QVERIFY(request.path() != "/deletevids/");
    }

    // What lies under the topmost layer is not on the accessibility tree: the MainScreen
    // under the recorder and the share sheet, a form under its popup. Every item is there
    // once, and back once the layer has gone.
    void onlyTheTopLayerOnTheTree_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("under");
        const QStringList main = { "topmenuRecord", "topmenuView", "topmenuSettings",
            "btnMainRecord2", "videoCamera", "videoCamera2", "msg_noCamera", "debugBox4" };
        QTest::newRow("recorder") << "recorderPage"
                                  << QStringList { "btn_recorderRecord", "btn_recorderCancel" }
                                  << main;
        QTest::newRow("share sheet")
            << "shareSheet" << QStringList { "shareSheet", "btn_shareCopy", "txt_shareLink" }
            << main;
        QTest::newRow("log-in popup")
            << "btn_loginOK" << QStringList { "btn_loginOK", "msg_LoginError4", "statusBg_login" }
            << QStringList { "email_txt2", "passwd_txt2", "btn_loginLogin", "btn_loginBack",
                   "htm_forgotPasswd", "htm_forgotPasswd_link0", "txt_loginTitle" };
        QTest::newRow("delete box")
            << "btn_areyousure_no"
            << QStringList { "btn_areyousure_no", "btn_areyousure_yes", "statusmsg_areyousure" }
            << QStringList { "buttonPrev", "buttonNext", "btnPreview", "btnSendTo999", "btnDelete",
                   "topmenuRecord" };
    }

    void onlyTheTopLayerOnTheTree()
    {
        QFETCH(QString, layer);
        QFETCH(QStringList, on);
        QFETCH(QStringList, under);
        auto* root = QAccessible::queryAccessibleInterface(m_w->window);
        QVERIFY(root);
        if (layer == u"btn_loginOK") {
            m_w->click(QStringLiteral("btn_homeLogin"));
            QTRY_VERIFY(m_w->focused(QStringLiteral("email_txt2")));
        } else {
            m_w->shell.goTo(ScreenId::Main);
            QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        }
        if (layer == u"btn_areyousure_no")
            showAStoredClip();
        const auto once = [&](const QStringList& names) {
            const auto showing = showingNames(root);
            for (const auto& name : names) {
                if (showing.count(name) != 1)
                    return name + QStringLiteral(" is there %1 times").arg(showing.count(name));
            }
            return QString();
        };
        QTRY_COMPARE(once(under), QString());
        if (layer == u"recorderPage")
            m_w->click(QStringLiteral("btnMainRecord2"));
        else if (layer == u"shareSheet")
            m_w->shareSheet.share(QStringLiteral("New video msg from ann"),
                QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz"), QStringLiteral("Share on:"));
        else if (layer == u"btn_areyousure_no")
            m_w->click(QStringLiteral("btnDelete"));
        else
            m_w->click(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(m_w->item(on.first()));
        QTRY_COMPARE(once(on), QString());
        const auto showing = showingNames(root);
        for (const auto& name : under)
            QVERIFY2(!showing.contains(name), qPrintable(name));
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->item(on.first()));
        QTRY_COMPARE(once(under), QString());
    }

    // Enter on a focused Back button goes back, as its tap does.
    void enterOnBack()
    {
        m_w->click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(m_w->focused(QStringLiteral("email_txt2")));
        m_w->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_loginBack")));
        m_w->key(Qt::Key_Return);
        QTRY_COMPARE(m_w->shell.screenName(), QStringLiteral("HomeScreen"));
    }

    // Escape closes the share sheet; on the recorder page it cancels the take.
    void escapeOnOverlays_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("share sheet") << "shareSheet";
        QTest::newRow("recorder") << "recorderPage";
    }

    void escapeOnOverlays()
    {
        QFETCH(QString, overlay);
        m_w->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        if (overlay == u"shareSheet") {
            m_w->shareSheet.share(QStringLiteral("New video msg from ann"),
                QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz"), QStringLiteral("Share on:"));
        } else {
            m_w->click(QStringLiteral("btnMainRecord2"));
            QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderRecord")));
        }
        QTRY_VERIFY(m_w->item(overlay));
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->item(overlay));
        QVERIFY(!m_w->shareSheet.shown());
        QVERIFY(!m_w->cameraApp.isActive());
    }

    // Tab goes round the buttons of the share sheet and the recorder page, never to the
    // screen under them, and Enter on a focused one does what its tap does.
    void overlayButtons()
    {
        m_w->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(m_w->item(QStringLiteral("btnMainRecord2")));
        m_w->shareSheet.share(QStringLiteral("New video msg from ann"),
            QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz"), QStringLiteral("Share on:"));
        QTRY_VERIFY(m_w->item(QStringLiteral("shareSheet")));
        const QStringList sheet = { "btn_shareCopy", "btn_shareMail", "btn_shareOpen",
            "btn_shareClose", "btn_shareCopy" };
        for (const auto& name : sheet) {
            m_w->key(Qt::Key_Tab);
            QTRY_VERIFY2(m_w->focused(name), qPrintable(name));
        }
        m_w->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_shareClose")));
        m_w->key(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_shareOpen")));
        m_w->key(Qt::Key_Return);
        QTRY_COMPARE(m_w->browser.opened.size(), 1);
        QTRY_VERIFY(!m_w->item(QStringLiteral("shareSheet")));

        m_w->click(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btn_recorderRecord")));
        for (const auto* name :
            { "btn_recorderRecord", "btn_recorderCancel", "btn_recorderRecord" }) {
            m_w->key(Qt::Key_Tab);
            QTRY_VERIFY2(m_w->focused(name), name);
        }
        m_w->key(Qt::Key_Space);
        QTRY_VERIFY(m_w->cameraApp.isRecording());
        // Stop takes the place of the focused Record button, and its focus.
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_recorderStop")));
        m_w->key(Qt::Key_Tab);
        QTRY_VERIFY(m_w->focused(QStringLiteral("btn_recorderCancel")));
        m_w->key(Qt::Key_Escape);
        QTRY_VERIFY(!m_w->cameraApp.isActive());
    }

    // A click into a field: the field is the focused accessible item, with the field's
    // name, role and label; the masked one has the password role and keeps its text off.
    void focusOverTheAccessibilityInterface_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("label");
        QTest::newRow("email") << "email_txt2" << false << "Email:";
        QTest::newRow("password") << "passwd_txt2" << true << "Password:";
    }

    void focusOverTheAccessibilityInterface()
    {
        QFETCH(QString, field);
        QFETCH(bool, masked);
        QFETCH(QString, label);
        m_w->click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(m_w->item(field));
        m_w->click(QStringLiteral("passwd_txt2") == field ? QStringLiteral("email_txt2")
                                                          : QStringLiteral("passwd_txt2"));
        m_w->click(field);
        m_w->type(QStringLiteral("s3cr3t"));
        QTRY_VERIFY(m_w->focused(field));
        auto* accessible = accessibleOf(m_w->item(field));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), field);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().focused);
        QVERIFY(accessible->state().editable);
        QCOMPARE(bool(accessible->state().passwordEdit), masked);
        QVERIFY(accessible->text(QAccessible::Description).startsWith(label));
        QVERIFY(!accessible->text(QAccessible::Name).contains(u"s3cr3t"));
        QCOMPARE(accessible->text(QAccessible::Description).contains(u"s3cr3t"), !masked);
        const auto* text = accessible->textInterface();
        const bool exposed = (text && text->text(0, text->characterCount()).contains(u"s3cr3t"))
            || accessible->text(QAccessible::Value).contains(u"s3cr3t");
        QCOMPARE(exposed, !masked);
    }

    // Each link of a form's rich text is an item of its own whose press opens it.
    void linksArePressable()
    {
        m_w->click(QStringLiteral("btn_homeLogin"));
        QTRY_VERIFY(m_w->item(QStringLiteral("htm_forgotPasswd")));
        const QStringList texts = { "Forgot your Password?", "Terms of Use", "Privacy Policy" };
        for (int i = 0; i < texts.size(); ++i) {
            const auto name = QStringLiteral("htm_forgotPasswd_link%1").arg(i);
            auto* accessible = accessibleOf(m_w->item(name));
            QVERIFY2(accessible, qPrintable(name));
            QCOMPARE(accessible->role(), QAccessible::Link);
            QCOMPARE(accessible->text(QAccessible::Description), texts[i]);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(m_w->browser.opened.size(), i + 1);
        }
        QVERIFY(m_w->browser.opened.first().toString().endsWith(u"/?p=4"));
        QVERIFY(m_w->browser.opened.last().toString().endsWith(u"/?p=3"));
    }

private:
    // The picker page with a clip on show and its arrows, as the cloud list leaves it.
    void showAStoredClip()
    {
        auto* main = qobject_cast<MainScreen*>(m_w->shell.screen());
        QVERIFY(main);
        auto* c = main->controls();
        m_w->click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnSharecloud")));
        buttonsOnPreviewPage(*c);
        showWired(c->buttonPrev, QStringLiteral("onClickPrevButton"));
        showWired(c->buttonNext, QStringLiteral("onClickNextButton"));
        QTRY_VERIFY(m_w->item(QStringLiteral("btnDelete")));
    }

    std::unique_ptr<ViewWindow> m_w;
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
