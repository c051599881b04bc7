#pragma once

// Waits for a condition as QTRY_VERIFY and QTRY_COMPARE do, running the event loop, but a condition
// that never comes fails at its bound: the QTRY macros then go on waiting twice as long again, to say
// how long it would have taken, which made a test that failed in every row outlast its time limit.

#include <QtTest>

#define WAIT_UNTIL_VERIFY2(expr, message, timeoutMs)                                                                  \
    QVERIFY2(QTest::qWaitFor([&]() { return bool(expr); }, timeoutMs), message)

#define WAIT_UNTIL_VERIFY_WITH_TIMEOUT(expr, timeoutMs) WAIT_UNTIL_VERIFY2(expr, #expr, timeoutMs)

#define WAIT_UNTIL_VERIFY(expr) WAIT_UNTIL_VERIFY_WITH_TIMEOUT(expr, 5000)

// Compared once more at the end, for QCOMPARE's account of the two values.
#define WAIT_UNTIL_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                                  \
    do {                                                                                                               \
        static_cast<void>(QTest::qWaitFor([&]() { return (actual) == (expected); }, timeoutMs));                      \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)

#define WAIT_UNTIL_COMPARE(actual, expected) WAIT_UNTIL_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
