#include "ide/window/LiveLint.h"

#include <QProcess>

#include "ide/app/ProjectLint.h"

TLiveLint::TLiveLint(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &TLiveLint::Start);
    deadline_.setSingleShot(true);
    deadline_.setInterval(kTimeoutMs);
    connect(&deadline_, &QTimer::timeout, this, &TLiveLint::DropProcess);
}

TLiveLint::~TLiveLint() {
    DropProcess();
}

void TLiveLint::TextChanged() {
    // The answer for the older text would be stale before it arrives.
    DropProcess();
    if (!program_.empty())
        timer_.start();
}

void TLiveLint::Stop() {
    timer_.stop();
    DropProcess();
}

void TLiveLint::DropProcess() {
    deadline_.stop();
    if (!process_)
        return;
    // Disconnected first: a dropped check tells nothing. Killed, it ends at once; the wait reaps it.
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
    process_.reset();
}

void TLiveLint::Start() {
    DropProcess();
    if (program_.empty() || !Text)
        return;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_.get(), &QProcess::finished, this, &TLiveLint::Finished);
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A loader that cannot be started gives no answer; a crash ends as a finish.
        if (error == QProcess::FailedToStart)
            QTimer::singleShot(0, this, &TLiveLint::DropProcess);
    });
    process_->start(QString::fromStdString(program_),
                    {QString::fromLatin1(kLintOption), QStringLiteral("-")});
    const std::string text = Text();
    process_->write(text.data(), static_cast<qint64>(text.size()));
    process_->closeWriteChannel();
    deadline_.start();
}

void TLiveLint::Finished() {
    deadline_.stop();
    if (!process_)
        return;
    const bool answered = process_->exitStatus() == QProcess::NormalExit &&
                          (process_->exitCode() == 0 || process_->exitCode() == 1);
    const bool failed = process_->exitCode() == 1;
    const std::string output = process_->readAll().toStdString();
    process_->disconnect(this);
    // Deleted later: this runs inside the process object's own signal.
    process_.release()->deleteLater();
    if (!answered || !OnResult)
        return;
    const std::vector<TLintError> errors = ParseLintOutput(output, {"-"});
    if (errors.empty() && failed)
        return; // an answer that names no error of this text
    if (errors.empty())
        OnResult(-1, {});
    else
        OnResult(std::max(0, errors.front().Line - 1), errors.front().Message);
}
