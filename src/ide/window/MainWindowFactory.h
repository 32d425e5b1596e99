#pragma once
// The IDE's main window is made by this function, after start-up: a top-level window without a
// parent (freed at shutdown with every other form), not yet shown.

class QWidget;
class TAppObjects;
class TAppLogic;

QWidget* CreateMainWindow(TAppObjects& objects, TAppLogic& logic);
