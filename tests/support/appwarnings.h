#pragma once

class QRegularExpression;

// Warnings of the app's own logging categories (pelumo.*) fail the test that causes
// them, unless that test allowed them. Call it once QTest runs (initTestCase, or a
// fixture's constructor); calling it again changes nothing. Warnings allowed with
// QTest::ignoreMessage still fail: use allowAppWarnings for these.
void failOnAppWarnings();

// The running test function (and data row) may cause app warnings matching `pattern`.
void allowAppWarnings(const QRegularExpression& pattern);
