// Runs the tests inside one QApplication that lives on main's stack, so that it is destroyed before
// Qt's own static objects.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
