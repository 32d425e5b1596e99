/*
 * Builds a modal box with a picture, the program's name, a clickable address, a version, a credit
 * line and an OK button. The constructor sets everything up; after that, a click on the address
 * label runs a stored callback that leads to Label2Click, and OK accepts the dialog. The widgets
 * are children of the form, so Qt deletes them with it.
 */
#include "ide/dialogs/About.h"

#include <functional>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/icons/Icons.h"
#include "ide/project/VerInfo.h"
#include "platform/App.h"
#include "platform/QtText.h"
#include "platform/Shell.h"

const char* const TAboutForm::kHomePage = "https://scrivel.example.org/";
const char* const TAboutForm::kPhpHomePage = "https://www.php.net/";

namespace {

// A label that reports a left click.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // The position and rect() are both in the label's own coordinates. A press that is
        // released outside the label does nothing, which lets the user back out of a click; an
        // empty callback is skipped.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

TAboutForm::TAboutForm(QWidget* parent, const std::string& programFile) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowTitle("Scrivel");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName("imgLogo");
    picture->setPixmap(ideicons::Draw(ideicons::TIcon::App, 64));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);
    top->addSpacing(12);

    auto* texts = new QVBoxLayout;
    auto* name = new QLabel("Scrivel", this);
    name->setObjectName("Label1");
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
    name->setFont(nameFont);
    texts->addWidget(name);

    // The callback may hold `this` because the label is a child of the form and is destroyed with
    // it.
    label2_ = new TLinkLabel(kHomePage, this, [this] { Label2Click(); });
    label2_->setObjectName("Label2");
    label2_->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = label2_->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
    label2_->setPalette(linkPalette);
    QFont linkFont = label2_->font();
    linkFont.setUnderline(true);
    label2_->setFont(linkFont);
    texts->addWidget(label2_);

    // An empty programFile stands for the running program itself, whose version is then shown.
    const std::string file = programFile.empty() ? platform::TApplication::ExeName() : programFile;
    TFileVersionInfo version(file);
    lbVer_ = new QLabel(platform::ToQt("Version " + version.Expand("{MAJ}.{MIN}")), this);
    lbVer_->setObjectName("lbVer");
    texts->addWidget(lbVer_);
    texts->addSpacing(8);

    auto* credit =
        new QLabel(QStringLiteral("This product includes PHP, freely available from ") + kPhpHomePage, this);
    credit->setObjectName("lbCredit");
    credit->setWordWrap(true);
    // A word-wrapped label may otherwise be laid out very narrow. Half the text's width plus 40
    // lets it fit in about two lines: 400 pixels of text give a minimum of 240.
    credit->setMinimumWidth(credit->fontMetrics().horizontalAdvance(credit->text()) / 2 + 40);
    credit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(credit);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    setMinimumWidth(420);
    // The dialog follows the layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutForm::Label2Click() {
    platform::ShellOpen(kHomePage);
}
