// Measures the window designer with real mouse events on the offscreen platform, painting included
// (each step ends when the event loop has painted): selecting a control, one mouse-move step of a
// drag, selecting every control (Ctrl+A) and one drag step of all of them, on Calc's window (20
// controls) and on a generated window of 300 controls, and the reload after a palette drop on the
// 300-control window. Each figure is set against a reference measured in the same run on the same
// screen:
//   select, select all: a click on a plain push button outside the designer (press, release, repaint);
//   drag step:         moving a control with plain QWidget::move and letting the window repaint (what
//                      any visible change costs at least);
//   drag step, all:    moving every control of the window the same way;
//   reload:            building the same window with the control factory alone, as the running
//                      program does (no design mode, no filter, no grips).
// Goals: select, drag steps <= 16 ms, select all and reload <= 100 ms. The drags leave the grid off, so
// that every step moves the controls.
//
// Usage: bench_designer [rounds]   (runs with the offscreen platform unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "designer/ComponentPalette.h"
#include "designer/DesignManager.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"
#include "shared/controls/KSCtls.h"
#include "shared/controls/KSWnd.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time this thread spent on the processor, in milliseconds. On a machine shared with other work
// the wall-clock time also holds the time the thread waited for a processor; this does not.
double CpuNowMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TSample {
    double Wall = 0;
    double Cpu = 0;
};

TSample Time(const std::function<void()>& f) {
    const double c0 = CpuNowMs();
    const auto t0 = Clock::now();
    f();
    return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), CpuNowMs() - c0};
}

struct TStats {
    double Median = 0;
    double Max = 0;
    double CpuMedian = 0;
};

TStats Stats(const std::vector<TSample>& samples) {
    std::vector<double> wall, cpu;
    for (const TSample& s : samples) {
        wall.push_back(s.Wall);
        cpu.push_back(s.Cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2]};
}

void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window of `count` controls of every kind in a grid, every tenth a Frame holding one Check.
std::string BigWindow(int count) {
    const char* kinds[] = {"Button", "Check", "Text", "Input", "Box", "Option", "Button", "Text", "Check"};
    std::string xml =
        "<?xml version=\"1.0\"?>\r\n<Windows>\r\n <WINDOW id=\"Big\" x=\"10\" y=\"10\" w=\"1240\" "
        "h=\"900\" title=\"Three hundred controls\" bgColor=\"#F4F6FA\">\r\n";
    int made = 0;
    for (int i = 0; made < count; ++i) {
        const int x = 8 + (i % 15) * 82;
        const int y = 8 + (i / 15) * 40;
        const std::string at = " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
        if (i % 10 == 9 && made + 2 <= count) {
            xml += "  <CONTROL type=\"Frame\" id=\"grp" + std::to_string(i) + "\"" + at +
                   " w=\"76\" h=\"36\" text=\"F\">\r\n   <CONTROL type=\"Check\" x=\"4\" y=\"14\" w=\"60\" "
                   "h=\"18\" "
                   "text=\"c\"/>\r\n  </CONTROL>\r\n";
            made += 2;
            continue;
        }
        xml += "  <CONTROL type=\"" + std::string(kinds[i % 9]) + "\" id=\"c" + std::to_string(i) + "\"" +
               at + " w=\"76\" h=\"30\" text=\"Item " + std::to_string(i) +
               "\" fontSize=\"9\" onClick=\"Ctl_c" + std::to_string(i) + "_onClick\"/>\r\n";
        ++made;
    }
    return xml + " </WINDOW>\r\n</Windows>\r\n";
}

struct TRow {
    std::string Window;
    std::string Operation;
    TStats Ours;
    double Goal;
    TStats Reference;
};

class TBench {
public:
    explicit TBench(int rounds) : rounds_(rounds) {
        host_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(host_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        oi_ = new QWidget(host_.get());
        oi_->setFixedWidth(230);
        area_ = new QScrollArea(host_.get());
        pal_ = new QWidget(host_.get());
        pal_->setFixedWidth(170);
        plainButton_ = new QPushButton("Plain button", host_.get());
        plainButton_->setGeometry(10, 950, 120, 30);
        layout->addWidget(oi_);
        layout->addWidget(area_, 1);
        layout->addWidget(pal_);
        host_->resize(1600, 1000);
        manager_ = std::make_unique<TDesignManager>(std::string(SCRIVEL_SOURCE_DIR) + "/data/cmps/");
        manager_->PlaceInspector(oi_);
        manager_->PlaceDesigner(area_);
        manager_->PlacePalette(pal_);
        manager_->Designer().SetRootSource([this] { return tree_.Root(); });
        manager_->Designer().SetSnapToGrid(false);
        host_->show();
        Settle();
    }
    ~TBench() {
        manager_.reset();
        host_.reset();
    }

    void Run(const std::string& name, const std::string& xml, const std::string& id, bool reload) {
        TWindowDesigner& d = manager_->Designer();
        d.CloseWindow();
        tree_.LoadFromString(xml);
        d.LoadWindow(id);
        Settle();
        const std::string label = name + " (" + std::to_string(d.ControlCount() - 1) + ")";

        // Two controls far apart, each a plain widget of the window.
        std::vector<QWidget*> controls;
        for (const auto& child : d.WindowElement()->Children())
            if (QWidget* w = d.ControlOf(child.get()))
                controls.push_back(w);
        QWidget* first = controls[controls.size() / 3];
        QWidget* second = controls[controls.size() * 2 / 3];

        // Reference: a plain move of a control and the repaint it causes.
        std::vector<TSample> plain;
        for (int i = 0; i < rounds_; ++i) {
            const QPoint at = second->pos();
            plain.push_back(Time([&] {
                second->move(at + QPoint(1, 0));
                Settle();
            }));
            second->move(at);
            Settle();
        }
        const TStats reference = Stats(plain);

        // Reference of a selection: a click on a plain push button of the host (not designed), which
        // presses, releases and repaints it.
        std::vector<TSample> plainClick;
        for (int i = 0; i < rounds_; ++i)
            plainClick.push_back(Time([&] {
                QTest::mouseClick(plainButton_, Qt::LeftButton);
                Settle();
            }));

        // Select: a click on a control (through the design-mode filter), painting included.
        std::vector<TSample> select;
        for (int i = 0; i < rounds_; ++i) {
            QWidget* target = i % 2 ? first : second;
            select.push_back(Time([&] {
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
                Settle();
            }));
        }
        rows_.push_back({label, "select a control", Stats(select), 16, Stats(plainClick)});

        // One mouse-move step of a drag: the control, its element, the grips and the inspector follow.
        std::vector<TSample> steps;
        QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        const QPoint start = first->mapToGlobal(QPoint(3, 3));
        for (int i = 1; i <= rounds_; ++i) {
            const QPoint to = start + QPoint(i % 7, i % 5);
            steps.push_back(Time([&] {
                QTest::mouseMove(first, first->mapFromGlobal(to));
                Settle();
            }));
        }
        QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, first->mapFromGlobal(start));
        rows_.push_back({label, "one drag step", Stats(steps), 16, reference});

        // Every control selected with Ctrl+A (from one selected control), then dragged together.
        std::vector<TSample> selectAll;
        for (int i = 0; i < std::max(5, rounds_ / 4); ++i) {
            QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            Settle();
            selectAll.push_back(Time([&] {
                QTest::keyClick(&d, Qt::Key_A, Qt::ControlModifier);
                Settle();
            }));
        }
        rows_.push_back({label, "select all", Stats(selectAll), 100, Stats(plainClick)});

        std::vector<TSample> plainAll;
        for (int i = 0; i < rounds_; ++i) {
            plainAll.push_back(Time([&] {
                for (QWidget* w : controls)
                    w->move(w->pos() + QPoint(1, 0));
                Settle();
            }));
            for (QWidget* w : controls)
                w->move(w->pos() - QPoint(1, 0));
            Settle();
        }
        std::vector<TSample> allSteps;
        QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        const QPoint allStart = first->mapToGlobal(QPoint(3, 3));
        for (int i = 1; i <= rounds_; ++i) {
            const QPoint to = allStart + QPoint(i % 7, i % 5);
            allSteps.push_back(Time([&] {
                QTest::mouseMove(first, first->mapFromGlobal(to));
                Settle();
            }));
        }
        QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, first->mapFromGlobal(allStart));
        Settle();
        rows_.push_back({label, "drag step, all", Stats(allSteps), 16, Stats(plainAll)});
        d.Undo();
        d.Select(nullptr);
        Settle();

        if (!reload)
            return;
        // Reload after a drop: the palette's release adds a Button and the window is built anew.
        // Reference: the same window built by the factory alone, as a running program builds it.
        std::vector<TSample> plainBuild;
        for (int i = 0; i < std::max(5, rounds_ / 4); ++i) {
            plainBuild.push_back(Time([&] {
                TKSControls factory;
                TKSWindow window(&d);
                window.setAutoFillBackground(true);
                window.LoadFrom(*d.WindowElement());
                window.setGeometry(d.Window()->geometry()); // over the designed one, all of it on view
                factory.CreateChildren(*d.WindowElement(), &window);
                window.show();
                Settle();
            }));
            Settle();
        }
        TComponentPalette& palette = manager_->Palette();
        std::vector<TSample> drops;
        for (int i = 0; i < std::max(5, rounds_ / 4); ++i) {
            const QPoint target = d.Window()->mapToGlobal(QPoint(1100, 860));
            QTest::mousePress(&palette, Qt::LeftButton, Qt::NoModifier, palette.RowRect(2).center());
            QTest::mouseMove(&palette, palette.mapFromGlobal(target));
            drops.push_back(Time([&] {
                QTest::mouseRelease(&palette, Qt::LeftButton, Qt::NoModifier, palette.mapFromGlobal(target));
                Settle();
            }));
            d.Undo();
            Settle();
        }
        rows_.push_back({label, "reload after a drop", Stats(drops), 100, Stats(plainBuild)});
    }

    void Print() const {
        std::printf("%-18s %-20s %9s %8s %8s %5s %9s %9s %6s\n", "window (controls)", "operation",
                    "median ms", "max ms", "cpu ms", "goal", "ref ms", "ref cpu", "ratio");
        for (const TRow& row : rows_)
            std::printf("%-18s %-20s %9.2f %8.2f %8.2f %5.0f %9.2f %9.2f %6.2f %s\n", row.Window.c_str(),
                        row.Operation.c_str(), row.Ours.Median, row.Ours.Max, row.Ours.CpuMedian, row.Goal,
                        row.Reference.Median, row.Reference.CpuMedian,
                        row.Ours.Median / std::max(0.001, row.Reference.Median),
                        row.Ours.Median <= row.Goal ? "ok" : "OVER GOAL");
        std::printf(
            "median and max: wall-clock ms per step, painting included; cpu: processor time of the step; "
            "ratio: median against the reference's median\n"
            "reference: select, select all = a click on a plain push button; drag step = a plain move of a "
            "control and its repaint; drag step, all = a plain move of every control; reload = the same "
            "window built by the factory alone\n");
    }

private:
    int rounds_;
    TXMLTree tree_;
    std::unique_ptr<QWidget> host_;
    QWidget* oi_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* pal_ = nullptr;
    QPushButton* plainButton_ = nullptr;
    std::unique_ptr<TDesignManager> manager_;
    std::vector<TRow> rows_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    QApplication app(argc, argv);
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("load average: %s (processors: %d)\n", load.c_str(), QThread::idealThreadCount());
    TBench bench(rounds);
    bench.Run("Calc", ReadText(std::string(SCRIVEL_SOURCE_DIR) + "/data/samples/Calc/Windows.xml"), "MainWnd",
              false);
    bench.Run("generated", BigWindow(300), "Big", true);
    bench.Print();
    return 0;
}
