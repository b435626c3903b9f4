/*
 * Keeps two on/off switches, one for the delivery notice and one for making a video public, and
 * posts each change to the service. Each switch is described by a Switch record, and the four
 * button handlers differ only in the record and value they pass to set(). That method swaps the
 * visible control, stores the value in the shared state and sends the request, in that order. The
 * stored sendNotice is also what a later upload puts in its form.
 */
#include "sending/videoswitches.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "sending/logging.h"
#include "service/replyguard.h"
#include "service/serviceclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

QString encoded(const QString& value)
{
    // Keeps & and = inside a value from splitting the query: a&b becomes a%26b.
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}

} // namespace

VideoSwitches::VideoSwitches(MainControls& controls, MainState& state, const AppState& app,
    const ServiceClient& service, Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_s(state)
    , m_app(app)
    , m_service(service)
    , m_sendNotice { controls.checkboxNotify0, QStringLiteral("doCheckbox0Button"),
        controls.checkboxNotify1, QStringLiteral("doCheckbox1Button"), &MainState::sendNotice,
        QStringLiteral("/process/processSendConfirm.cfm"), QStringLiteral("sendNotice"),
        service.prepare({}) }
    , m_makePublic { controls.checkboxPublic0, QStringLiteral("doCheckboxPublic0Button"),
        controls.checkboxPublic1, QStringLiteral("doCheckboxPublic1Button"),
        &MainState::makePublicVal, QStringLiteral("/process/processMakePublic.cfm"),
        QStringLiteral("makePublic"), service.prepare({}) }
{
    // Set once here, because later presses change only the request's address.
    for (auto* request : { &m_sendNotice.request, &m_makePublic.request })
        request->setHeader(QNetworkRequest::ContentTypeHeader,
            QByteArrayLiteral("application/x-www-form-urlencoded"));
    handlers.add(QStringLiteral("doCheckbox0Button"), [this] { doCheckbox0Button(); });
    handlers.add(QStringLiteral("doCheckbox1Button"), [this] { doCheckbox1Button(); });
    handlers.add(QStringLiteral("doCheckboxPublic0Button"), [this] { doCheckboxPublic0Button(); });
    handlers.add(QStringLiteral("doCheckboxPublic1Button"), [this] { doCheckboxPublic1Button(); });
}

// The handler belongs to the form on show when pressed: pressing the off form, number 0, turns the
// switch on, and so sends 1.
void VideoSwitches::doCheckbox0Button()
{
    set(m_sendNotice, 1);
}

void VideoSwitches::doCheckbox1Button()
{
    set(m_sendNotice, 0);
}

void VideoSwitches::doCheckboxPublic0Button()
{
    set(m_makePublic, 1);
}

void VideoSwitches::doCheckboxPublic1Button()
{
    set(m_makePublic, 0);
}

void VideoSwitches::set(Switch& which, int value)
{
    // The switch flips before the request goes out, whatever becomes of the request.
    hideUnwired(value ? which.off : which.on);
    // The form now shown gets its own handler, so the next press goes the other way.
    showWired(value ? which.on : which.off, value ? which.onHandler : which.offHandler);
    m_s.*which.value = value;

    // The values travel in the query and the body stays empty. Turning the notice on ends the
    // address with &sendNotice=1.
    const QUrl url(m_service.addresses().serviceBaseUrl + which.path + QStringLiteral("?vid=")
            + encoded(m_s.movieName) + QStringLiteral("&uid=") + encoded(m_app.thisSenderUID())
            + u'&' + which.key + u'=' + QString::number(value),
        QUrl::StrictMode);
    // The switch and the stored value stay changed even though nothing is sent.
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcSending) << which.path << "not sent: cannot build its address";
        return;
    }
    // A posted request keeps its own copy of the address, so reusing this object does not disturb
    // one still under way.
    which.request.setUrl(url);
    QNetworkReply* reply = m_service.network().post(which.request, QByteArray());
    // The answer is not read; a large one must not pile up in memory all the same.
    ReplyGuard::watch(reply, ServiceClient::MaxAnswerBytes);
    // Without this, finished replies would stay until the network manager is destroyed.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
