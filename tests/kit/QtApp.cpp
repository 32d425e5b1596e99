// The one QApplication of a Qt test program, owned by a global test environment.

#include "kit/QtApp.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace kit {

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    static TQtEnvironment& Instance() {
        // Google Test owns the environment once it is registered; registration happens before main.
        static TQtEnvironment* const env = [] {
            auto* e = new TQtEnvironment;
            ::testing::AddGlobalTestEnvironment(e);
            return e;
        }();
        return *env;
    }
    QApplication& App() {
        if (!app_ && !QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
        return *qApp;
    }
    void SetUp() override { App(); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[13] = "scrivel-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const TQtEnvironment& registered = TQtEnvironment::Instance();

} // namespace

QApplication& QtApp() {
    return TQtEnvironment::Instance().App();
}

} // namespace kit
