#pragma once

#include <QString>

// Texts the two form screens share.
namespace FormTexts {

// Shown when the service cannot be reached or answers with something we cannot use.
inline const QString Unreachable
    = QStringLiteral("Cannot reach the Pelumo service. Please try again.");

// The password help and consent paragraph of the LoginScreen.
[[nodiscard]] QString forgotPasswd(const QString& webSiteBaseUrl);
// The consent paragraph of the SignupScreen.
[[nodiscard]] QString signupAgree(const QString& webSiteBaseUrl);

} // namespace FormTexts
