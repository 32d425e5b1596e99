#include "ide/app/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/QtText.h"

bool MoveToTrash(const std::string& path, std::string& trashedAs, std::string& error) {
    trashedAs.clear();
    error.clear();
    QFile file(platform::ToQt(path));
    if (!file.exists()) {
        error = "no such file";
        return false;
    }
    // The trash of the home volume lies in the user's data folder, which a fresh account may not have
    // yet; the trash folder itself is made by the move. Without a data folder there is no trash.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        error = "there is no folder for the trash";
        return false;
    }
    if (!file.moveToTrash()) {
        error = file.errorString().toStdString();
        if (error.empty())
            error = "this system has no trash for it";
        return false;
    }
    // A trash that could not be set up may leave the file in a "files" folder of the working
    // directory; such a move is undone.
    const QFileInfo moved(file.fileName());
    if (moved.isRelative() || !moved.absolutePath().contains(QStringLiteral("Trash"))) {
        const QString info = moved.absolutePath() + QStringLiteral("/../info/") + moved.fileName() +
                             QStringLiteral(".trashinfo");
        QFile::rename(moved.absoluteFilePath(), platform::ToQt(path));
        QFile::remove(QDir::cleanPath(info));
        error = "no trash folder could be set up";
        return false;
    }
    trashedAs = moved.absoluteFilePath().toStdString();
    return true;
}
