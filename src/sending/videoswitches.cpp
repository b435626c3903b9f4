#include "sending/videoswitches.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "service/serviceclient.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

Q_DECLARE_LOGGING_CATEGORY(lcSending)

namespace {

QString encoded(const QString& value)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}

} // namespace

VideoSwitches::VideoSwitches(MainControls& controls, MainState& state, const AppState& app,
    const ServiceClient& service, Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_c(controls)
    , m_s(state)
    , m_app(app)
    , m_service(service)
    , m_sendNotice { QStringLiteral("/process/processSendConfirm.cfm"),
        QStringLiteral("sendNotice"), service.prepare({}) }
    , m_makePublic { QStringLiteral("/process/processMakePublic.cfm"), QStringLiteral("makePublic"),
        service.prepare({}) }
{
    for (auto* request : { &m_sendNotice.request, &m_makePublic.request })
        request->setHeader(QNetworkRequest::ContentTypeHeader,
            QByteArrayLiteral("application/x-www-form-urlencoded"));
    handlers.add(QStringLiteral("doCheckbox0Button"), [this] { doCheckbox0Button(); });
    handlers.add(QStringLiteral("doCheckbox1Button"), [this] { doCheckbox1Button(); });
    handlers.add(QStringLiteral("doCheckboxPublic0Button"), [this] { doCheckboxPublic0Button(); });
    handlers.add(QStringLiteral("doCheckboxPublic1Button"), [this] { doCheckboxPublic1Button(); });
}

void VideoSwitches::doCheckbox0Button()
{
    flip(m_c.checkboxNotify0, m_c.checkboxNotify1, QStringLiteral("doCheckbox1Button"));
    m_s.sendNotice = 1;
    tell(m_sendNotice, m_s.sendNotice);
}

void VideoSwitches::doCheckbox1Button()
{
    flip(m_c.checkboxNotify1, m_c.checkboxNotify0, QStringLiteral("doCheckbox0Button"));
    m_s.sendNotice = 0;
    tell(m_sendNotice, m_s.sendNotice);
}

void VideoSwitches::doCheckboxPublic0Button()
{
    flip(m_c.checkboxPublic0, m_c.checkboxPublic1, QStringLiteral("doCheckboxPublic1Button"));
    m_s.makePublicVal = 1;
    tell(m_makePublic, m_s.makePublicVal);
}

void VideoSwitches::doCheckboxPublic1Button()
{
    flip(m_c.checkboxPublic1, m_c.checkboxPublic0, QStringLiteral("doCheckboxPublic0Button"));
    m_s.makePublicVal = 0;
    tell(m_makePublic, m_s.makePublicVal);
}

void VideoSwitches::flip(Control* from, Control* to, const QString& toHandler)
{
    hideUnwired(from);
    showWired(to, toHandler);
}

void VideoSwitches::tell(Switch& which, int value)
{
    const QUrl url(m_service.addresses().serviceBaseUrl + which.path + QStringLiteral("?vid=")
            + encoded(m_s.movieName) + QStringLiteral("&uid=") + encoded(m_app.thisSenderUID())
            + u'&' + which.key + u'=' + QString::number(value),
        QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcSending) << which.path << "not sent: cannot build its address";
        return;
    }
    which.request.setUrl(url);
    QNetworkReply* reply = m_service.network().post(which.request, QByteArray());
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
