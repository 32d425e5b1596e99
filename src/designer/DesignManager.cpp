// The design manager: the designer's three parts and their connections.

#include "designer/DesignManager.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "designer/ComponentPalette.h"
#include "designer/DsgnRules.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"

namespace {

// Builds the designer, inspector and palette, links them by callbacks and puts each into a host
// panel. Inspector edits run through the lambdas into the designer; a palette drop reads kind and
// place from the palette and asks the designer for a control. A scroll area takes a part as its
// content, another panel through its layout, which is made without margins if missing. The unique
// pointers own the parts even while the panels are their Qt parents.
void Fill(QWidget* panel, QWidget* part) {
    if (!panel)
        return;
    if (auto* area = qobject_cast<QScrollArea*>(panel)) {
        area->setWidgetResizable(true);
        area->setWidget(part);
        return;
    }
    QLayout* layout = panel->layout();
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    part->setParent(panel);
    layout->addWidget(part);
}

} // namespace

TDesignManager::TDesignManager(const std::string& componentFolder)
    : designer_(std::make_unique<TWindowDesigner>()),
      inspector_(std::make_unique<TObjectInspector>(componentFolder + "props.xml")),
      palette_(std::make_unique<TComponentPalette>(componentFolder)) {
    designer_->SetInspector(inspector_.get());
    designer_->SetDefinitions(palette_->Definitions());
    inspector_->OnBeforeEdit = [this](bool changes) { designer_->BeforeInspectorEdit(changes); };
    inspector_->OnChange = [this] { designer_->ApplyEdits(); };
    inspector_->OnEventRequest = [this](const std::string& event) {
        designer_->RequestHandler(dsgn::EventCaption(event));
    };
    palette_->OnDrop = [this] {
        designer_->DropControl(palette_->ChosenKind(), palette_->DropPoint(), palette_->DropCorner());
    };
}

TDesignManager::~TDesignManager() {
    // The designer lets go of the inspector before either goes.
    designer_->CloseWindow();
    designer_->SetInspector(nullptr);
    // Members are destroyed in reverse order of declaration, so the designer outlives both the
    // inspector and the palette it got the definitions from. Clearing both pointers here keeps it
    // from holding on to freed objects.
    designer_->SetDefinitions(nullptr);
}

void TDesignManager::PlaceDesigner(QWidget* panel) {
    Fill(panel, designer_.get());
}

void TDesignManager::PlaceInspector(QWidget* panel) {
    Fill(panel, inspector_.get());
}

void TDesignManager::PlacePalette(QWidget* panel) {
    Fill(panel, palette_.get());
}

void TDesignManager::Reset() {
    inspector_->Show(nullptr);
    designer_->Select(nullptr);
    designer_->CloseWindow();
}
