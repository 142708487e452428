#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a QApplication (offscreen), so the SQL driver
// plugins load and widget tests can create windows.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
