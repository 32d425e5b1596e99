/*
 * Asks for a folder through Qt's modal directory dialog. The unattended check comes first, so a
 * run without a person returns empty before the application object is touched.
 */
#include "platform/FolderDialog.h"

#include <QFileDialog>
#include <QString>

#include "platform/App.h"

namespace platform {

std::string ChooseFolder(const std::string& folder) {
    if (NobodyToAsk())
        return {};
    auto& app = TApplication::Instance();
    const QString chosen =
        QFileDialog::getExistingDirectory(app.MainWindow(), QStringLiteral("Choose folder"),
                                          QString::fromStdString(folder), QFileDialog::ShowDirsOnly);
    return chosen.toStdString();
}

} // namespace platform
