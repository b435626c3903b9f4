#pragma once

#include <QString>

// The address test of both form screens: true when the text holds, anywhere, a
// stretch of [A-Za-z0-9_.-]+ "@" then one or more labels of [A-Za-z0-9_-]+ each
// followed by "." then two to four of [A-Za-z0-9_]. Not anchored; ASCII only.
[[nodiscard]] bool validateEmail(const QString& text);
