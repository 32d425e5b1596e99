// Building and painting many controls with the factory, against the same number of plain Qt frames
// built and painted the same way in the same run. Each case runs at n and 4n controls; the ratio
// factory / plain should stay about the same when n grows four times (no step costs more with the
// number of controls already there), and the total time should grow about four times.
//
//     QT_QPA_PLATFORM=offscreen build/bench/controls/bench_controls
//
// Cases: controls side by side in one window; a description nesting n controls (read, cut at the
// reader's depth bound, built); n Text controls over each other, shown and painted.

#include <QApplication>
#include <QFrame>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "shared/controls/KSCtls.h"
#include "shared/controls/KSWnd.h"
#include "shared/xml/XML.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Shows the window and lets it paint.
void ShowAndPaint(QWidget& window) {
    window.show();
    QApplication::processEvents();
    window.hide();
}

std::string Description(int n, bool nested, const char* type) {
    std::string s = "<Windows><WINDOW id=\"W\">";
    for (int i = 0; i < n; ++i)
        s += std::string("<CONTROL type=\"") + type + "\" x=\"1\" y=\"1\" w=\"300\" h=\"200\" text=\"t\"" +
             (nested ? ">" : "/>");
    if (nested)
        for (int i = 0; i < n; ++i)
            s += "</CONTROL>";
    return s + "</WINDOW></Windows>";
}

// The same shape of plain frames: side by side, or nested as deep as the description reader keeps.
void PlainFrames(QWidget& window, int n, bool nested) {
    QWidget* parent = &window;
    for (int i = 0; i < n; ++i) {
        auto* frame = new QFrame(parent);
        frame->setGeometry(1, 1, 300, 200);
        frame->show();
        if (nested && i + 2 < static_cast<int>(TXMLTree::kMaxDepth))
            parent = frame;
    }
}

void Case(const char* what, bool nested, const char* type) {
    double ratios[2] = {};
    int round = 0;
    for (int n : {2500, 10000}) {
        const std::string text = Description(n, nested, type);
        const double ours = Seconds([&] {
            TXMLTree tree;
            tree.LoadFromString(text);
            TKSWindow window;
            window.resize(320, 220);
            TKSControls().CreateChildren(*tree.Root()->Child(0), &window);
            ShowAndPaint(window);
        });
        const double plain = Seconds([&] {
            QWidget window;
            window.resize(320, 220);
            PlainFrames(window, n, nested);
            ShowAndPaint(window);
        });
        ratios[round++] = ours / plain;
        std::printf("%-34s n=%6d  factory %8.1f ms  plain frames %8.1f ms  ratio %5.2f\n", what, n,
                    ours * 1e3, plain * 1e3, ours / plain);
    }
    std::printf("%-34s ratio grows x%.2f for 4x the controls (about 1: no step grows with n)\n\n", what,
                ratios[1] / ratios[0]);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Case("Box controls side by side", false, "Box");
    Case("Box controls nested", true, "Box");
    Case("Text controls over each other", false, "Text");
    Case("Text controls nested", true, "Text");
    return 0;
}
