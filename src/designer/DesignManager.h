#pragma once
// The design manager: creates the designer surface, the object inspector and the component palette,
// connects them (inspector changes go to the designer, palette drops become controls) and places each
// in the panel its host gives it.

#include <memory>
#include <string>

class QWidget;
class TComponentPalette;
class TObjectInspector;
class TWindowDesigner;

class TDesignManager {
public:
    // `componentFolder` holds props.xml and the kind icons (ending with "/").
    explicit TDesignManager(const std::string& componentFolder);
    // Frees the three parts; it must go before the panels they were placed in.
    ~TDesignManager();
    TDesignManager(const TDesignManager&) = delete;
    TDesignManager& operator=(const TDesignManager&) = delete;

    // Puts a part into a panel, filling it (a scroll area shows the designer surface as its content).
    void PlaceDesigner(QWidget* panel);
    void PlaceInspector(QWidget* panel);
    void PlacePalette(QWidget* panel);

    // The inspector shows nothing, the selection is cleared and the shown window is closed.
    void Reset();

    TWindowDesigner& Designer() const { return *designer_; }
    TObjectInspector& Inspector() const { return *inspector_; }
    TComponentPalette& Palette() const { return *palette_; }

private:
    std::unique_ptr<TWindowDesigner> designer_;
    std::unique_ptr<TObjectInspector> inspector_;
    std::unique_ptr<TComponentPalette> palette_;
};
