#pragma once
// The About box: the program's picture and name, its home page (opened in the browser when clicked),
// "Version " with the program's version, the credit for PHP and an "OK" button.

#include <string>

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // The home page address shown in Label2.
    static const char* const kHomePage;
    static const char* const kPhpHomePage;

    // `programFile` is the file whose version is shown; empty means the running program.
    explicit TAboutForm(QWidget* parent = nullptr, const std::string& programFile = {});

    QLabel* lbVer() const { return lbVer_; }
    QLabel* Label2() const { return label2_; }

    // Clicking Label2: opens the home page with the shell's default action.
    void Label2Click();

private:
    QLabel* lbVer_;
    QLabel* label2_;
};
