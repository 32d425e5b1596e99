#pragma once
// The IDE's own pictures: toolbar and menu icons for every action of the main window, and the program
// picture shown in the About box and as the window icon. All are drawn with QPainter when first asked
// for, so no image files have to travel with the program.

#include <QIcon>
#include <QPixmap>

namespace ideicons {

enum class TIcon {
    NewProject,
    OpenProject,
    SaveAll,
    Exit,
    NewWindow,
    RemoveWindow,
    MoveLock,
    Run,
    Stop,
    Config,
    About,
    App,
};

// One picture of `size` x `size` pixels (transparent background).
QPixmap Draw(TIcon icon, int size);
// The icon in the sizes menus and toolbars use (16, 24, 32 and 48 pixels).
QIcon Icon(TIcon icon);

} // namespace ideicons
