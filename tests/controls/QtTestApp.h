#pragma once
// The one QApplication of the test program (tests run with QT_QPA_PLATFORM=offscreen). A global test
// environment makes it before the first test and destroys it after the last, before Qt's own static
// objects go.

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

class TQtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[15] = "controls_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline QApplication& TestApp() {
    return *qApp;
}
