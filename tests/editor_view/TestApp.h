#pragma once
// The one QApplication of the test program; TestMain.cpp creates it before any test runs.

#include <QApplication>

inline QApplication& TestApp() {
    return *qApp;
}
