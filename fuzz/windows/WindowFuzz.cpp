// Any byte string as a window description, headless (QT_QPA_PLATFORM=offscreen): read as the IDE
// reads it, every WINDOW element becomes a window loaded from it and every CONTROL inside a control of
// its kind, as the designer and a running program build them, with a resource reader that answers
// images with a small bitmap and text files with their name. Then each window is resized (anchors),
// its controls are told attributes again, and it is painted into a small picture (Text controls
// then paint their parents' pictures under them).
#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shared/controls/KSCtls.h"
#include "shared/controls/KSWnd.h"
#include "shared/xml/XML.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "fuzz_windows";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv); // lives to the end of the process
    }();
    return *app;
}

std::string SmallBitmap() {
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes.toStdString();
}

std::string Resource(const std::string& name) {
    static const std::string bitmap = SmallBitmap();
    if (name.rfind("images/", 0) == 0)
        return name.size() % 3 == 0 ? std::string("BM not a bitmap") : bitmap;
    return name + "\r\nsecond line\rthird";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App();
    TXMLTree tree;
    tree.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree.Root())
        return 0;
    TKSControls factory;
    factory.ResourceReader = Resource;
    int windows = 0;
    for (const auto& element : tree.Root()->Children()) {
        if (!ks::SameText(element->Name, "WINDOW") || ++windows > 2)
            continue;
        TKSWindow window;
        window.SetResourceReader(Resource);
        const auto w = ks::StrToInt(element->GetAttribute("w"));
        const auto h = ks::StrToInt(element->GetAttribute("h"));
        window.resize(std::clamp(w.value_or(400), 0, 2000), std::clamp(h.value_or(250), 0, 2000));
        window.LoadFrom(*element);
        std::vector<std::pair<QWidget*, const TXMLNode*>> made;
        factory.CreateChildren(*element, &window,
                               [&made](QWidget* c, const TXMLNode& e) { made.emplace_back(c, &e); });
        window.resize(window.width() / 2 + 37, window.height() * 2 + 11);
        for (const auto& [control, node] : made) {
            IKSControl* ctl = QueryKSControl(control);
            if (!ctl)
                std::abort(); // every control made by the factory answers the interface
            for (std::size_t i = 0; i < node->Attributes.size() && i < 4; ++i)
                ctl->SetAttribute(node->Attributes[i].Name, node->Attributes[i].Value);
            ctl->SetAttributes(*node);
        }
        QImage picture(160, 120, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        window.render(&picture);
    }
    return 0;
}
