/*
 * Builds the rich-text paragraphs under the forms, whose links lead to the web site's help and
 * terms pages.
 */
#include "account/formtexts.h"

namespace {

QString link(const QString& url, const QString& text)
{
    // Only the address is escaped; the text goes in as markup. Passing both to one arg() call
    // keeps a "%2" inside the address from being replaced.
    return QStringLiteral("<a href=\"%1\"><u>%2</u></a>").arg(url.toHtmlEscaped(), text);
}

QString agreement(const QString& base, const QString& button)
{
    const auto terms = base + QStringLiteral("/?p=3");
    return QStringLiteral("By clicking '%1', you agree to the<br>%2 and %3")
        .arg(button, link(terms, QStringLiteral("Terms of Use")),
            link(terms, QStringLiteral("Privacy Policy")));
}

} // namespace

QString FormTexts::forgotPasswd(const QString& webSiteBaseUrl)
{
    return link(webSiteBaseUrl + QStringLiteral("/?p=4"), QStringLiteral("Forgot your Password?"))
        + QStringLiteral("<br><br>") + agreement(webSiteBaseUrl, QStringLiteral("Log in"));
}

QString FormTexts::signupAgree(const QString& webSiteBaseUrl)
{
    return agreement(webSiteBaseUrl, QStringLiteral("Sign up"));
}
