/*
 * Tests text against one unanchored pattern, built on first use and then kept.
 */
#include "account/emailaddress.h"

#include <QRegularExpression>

bool validateEmail(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("[A-Za-z0-9_.\\-]+@([A-Za-z0-9_\\-]+\\.)+[A-Za-z0-9_]{2,4}"));
    return address.match(text).hasMatch();
}
