// A List of 100,000 items filled from a script and an item selected by the user with its handler run
// in PHP, against the same work on a plain QListWidget in the same run:
//  1. fill: the script hands the list 100,000 items (SetItems) against QListWidget::addItems of the
//     same texts converted from UTF-8 (budget: 200 ms);
//  2. select: a click on an item that raises onChange and onClick, runs A()->WndEvent in PHP and
//     reads the selected text back through the bridge, against setCurrentRow on the plain list
//     (budget: 16 ms, one frame).
//
//     QT_QPA_PLATFORM=offscreen build/bench/runtime/list_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>

#include "RuntimeKit.h"
#include "platform/Handles.h"
#include "runtime/engine/PhpCore.h"
#include "shared/controls/KSItems.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kItems = 100000;

std::string ItemText(int i) {
    return "Item number " + std::to_string(i) + " of the list";
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SCRIVEL_UNATTENDED", "1", 0);
    QApplication app(argc, argv);

    rtkit::TTempDir dir;
    dir.Write("exe/.keep", "");
    std::filesystem::copy_file(rtkit::ModuleFile(), dir.Path() + "/exe/libscrivel_php.so");
    runtime::TPHPCore::TOptions options;
    options.ExeName = dir.Path() + "/exe/ListBench";
    options.DocumentsFolder = dir.Path() + "/";
    runtime::TPHPCore core(std::move(options));
    if (!core.Executor().LoadEngineLibrary()) {
        std::fprintf(stderr, "the engine module did not load\n");
        return 1;
    }
    core.Executor().Start();
    auto run = [&core](const std::string& php) {
        core.Executor().Execute(php, "Bench");
        core.Executor().FlushOutput();
    };
    const std::size_t logStart = core.LogText().size();

    // A window with a List whose selection events reach a PHP handler that reads the selection.
    run(R"(<?php
function A() { return $GLOBALS['events']; }
$GLOBALS['events'] = new class { public $n = 0; public $last = '';
  function WndEvent($name, $kind = 'onClick') { $this->n++; $this->last = $GLOBALS['lst']->ItemText($GLOBALS['lst']->ItemIndex()); } };
$GLOBALS['wnd'] = new Win32WndBones; $GLOBALS['wnd']->InternalCreate(array('w' => '400', 'h' => '400'));
$GLOBALS['lst'] = new Win32CtlBones;
Rem($GLOBALS['lst']->InternalCreate($GLOBALS['wnd'], 'List', 'Clicked', array('onChange' => 'Changed', 'w' => '380', 'h' => '380')));
$GLOBALS['items'] = array();
for ($i = 0; $i < )" +
        std::to_string(kItems) + R"(; $i++) $GLOBALS['items'][] = "Item number $i of the list";
?>)");
    const std::string log = core.LogText().substr(logStart);
    const auto handlePos = log.find("[#] ");
    QWidget* list = handlePos == std::string::npos
                        ? nullptr
                        : platform::THandleRegistry::Instance().Find(std::atoll(log.c_str() + handlePos + 4));
    IKSItemList* items = list ? QueryItemList(list) : nullptr;
    if (!items) {
        std::fprintf(stderr, "the List was not made: %s\n", log.c_str());
        return 1;
    }
    list->window()->show();
    QApplication::processEvents();

    // The same texts for the plain list, as UTF-8 strings (what the script hands over).
    std::vector<std::string> texts;
    texts.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        texts.push_back(ItemText(i));
    QListWidget plain;
    plain.setUniformItemSizes(true);
    plain.resize(380, 380);
    plain.show();
    QApplication::processEvents();

    std::vector<double> fill, fillPlain, pick, pickPlain;
    for (int round = 0; round < 5; ++round) {
        fill.push_back(Ms([&] {
            run("<?php $GLOBALS['lst']->SetItems($GLOBALS['items']); ?>");
            QApplication::processEvents();
        }));
        fillPlain.push_back(Ms([&] {
            plain.clear();
            QStringList list;
            list.reserve(kItems);
            for (const std::string& t : texts)
                list.push_back(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
            plain.addItems(list);
            QApplication::processEvents();
        }));
        for (int k = 0; k < 20; ++k) {
            const int row = (round * 20 + k) * 997 % kItems;
            pick.push_back(Ms([&] {
                items->ClickItem(row, 0);
                QApplication::processEvents();
            }));
            pickPlain.push_back(Ms([&] {
                plain.setCurrentRow(row);
                plain.scrollToItem(plain.item(row));
                QApplication::processEvents();
            }));
        }
    }
    if (items->ItemCount() != kItems || items->ItemIndex() < 0) {
        std::fprintf(stderr, "the List holds %d items\n", items->ItemCount());
        return 1;
    }
    run("<?php Rem('events ' . A()->n . ' last ' . A()->last); ?>");
    const std::string tail = core.LogText().substr(core.LogText().rfind("[#] "));

    const double f = Median(fill), fp = Median(fillPlain), p = Median(pick), pp = Median(pickPlain);
    std::printf("List of %d items (medians of 5 fills, 100 selections)\n", kItems);
    std::printf(
        "  fill from a script     %8.1f ms   plain QListWidget %8.1f ms   ratio %5.2f   budget 200 ms %s\n",
        f, fp, f / fp, f <= 200 ? "met" : "MISSED");
    std::printf(
        "  select, PHP round trip %8.2f ms   plain setCurrentRow %6.2f ms   ratio %5.2f   budget 16 ms %s\n",
        p, pp, p / std::max(pp, 0.001), p <= 16 ? "met" : "MISSED");
    std::printf("  %s\n", tail.c_str());
    core.StopProject();
    return 0;
}
