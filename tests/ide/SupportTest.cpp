// The diagnostic log, version information and the settings dialog's bindings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "IdeTestKit.h"
#include "ide/app/ConfigManager.h"
#include "ide/app/MultiLog.h"
#include "ide/dialogs/NewPrj.h"
#include "ide/project/KestrumIni.h"
#include "ide/project/VerInfo.h"
#include "shared/progdata/VersionRecord.h"

using namespace idekit;

namespace {

// Splits at CR LF only, so a lone line feed stays inside its line and shows up in the comparisons.
// After the loop, from stands behind the last line end: for "a\r\nb\r\n" it goes 0, 3, 6, and 6 is
// the size. Text left without a line end fails the check.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, text.size()) << "the text must end with CR LF";
    return lines;
}

// Drops the process, thread and time fields by passing three colons; colons after these, such as
// those in a message, are kept. A line with fewer than three colons gives an empty string.
std::string AfterPrefix(const std::string& line) {
    std::size_t colons = 0, at = 0;
    while (colons < 3 && at < line.size())
        if (line[at++] == ':')
            ++colons;
    return line.substr(at);
}

} // namespace

TEST(MultiLog, WithoutItsFileNothingIsWrittenOrCreated) {
    TTempDir dir;
    // The log file's presence is what turns logging on. It is absent here, so Start, LogLine and
    // Close must all do nothing and must not create it.
    multilog::TMultiLog log(dir.Path() + "Scrivel.log");
    log.Start();
    log.LogLine("hello");
    log.Close();
    EXPECT_FALSE(log.Enabled());
    EXPECT_FALSE(Exists(dir.Path() + "Scrivel.log"));
}

TEST(MultiLog, RunStartsAfreshWithSystemInfoAndEndsWithTheMemoryReport) {
    TTempDir dir;
    // The file exists, so logging is on; its old text must be gone, which the check of the first
    // line shows.
    const std::string path = dir.Write("Scrivel.log", "old run\r\n");
    {
        multilog::TMultiLog log(path);
        log.Start();
        EXPECT_TRUE(log.Enabled());
        // One call with both kinds of line end must give three lines in the file, each with its
        // own prefix and each ended by CR LF.
        log.LogLine("first\r\nsecond\nthird");
        log.Close();
        log.LogLine("after closing");
    }
    const auto lines = Lines(ReadFile(path));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(AfterPrefix(lines[0]), "================| " + path + " |================");
    EXPECT_EQ(AfterPrefix(lines[1]), "+SysInfo");
    EXPECT_EQ(AfterPrefix(lines[2]).rfind(" CPU x", 0), 0u) << lines[2];
    EXPECT_EQ(AfterPrefix(lines[3]).rfind(" RAM ", 0), 0u) << lines[3];
    // The number of system lines is not fixed, so the end of that block is searched for and later
    // lines are counted from it. If the mark is missing, end equals the size and the next
    // assertion stops the test before any index goes too far.
    const std::size_t end = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return AfterPrefix(l) == "-SysInfo"; }) -
                            lines.begin();
    ASSERT_LT(end + 5, lines.size());
    EXPECT_EQ(AfterPrefix(lines[end + 1]), "first");
    EXPECT_EQ(AfterPrefix(lines[end + 2]), "second");
    EXPECT_EQ(AfterPrefix(lines[end + 3]), "third");
    // The 5 is the length of "first", so what remains is the prefix alone. The other two lines
    // must carry the same one, time included: the lines of one call share one time stamp.
    const std::string prefix = lines[end + 1].substr(0, lines[end + 1].size() - 5);
    EXPECT_EQ(lines[end + 2].substr(0, prefix.size()), prefix);
    EXPECT_EQ(lines[end + 3].substr(0, prefix.size()), prefix);
    // This program does not link the allocation counter (AllocCounterTest covers the counted report).
    EXPECT_EQ(AfterPrefix(lines[end + 4]), "Memory Leak Guard - not counted");
    EXPECT_EQ(AfterPrefix(lines[end + 5]), std::string(45, '='));
    EXPECT_EQ(lines.size(), end + 6) << "nothing after closing";
}

TEST(MultiLog, PrefixIsPidThreadAndTimeInUpperCaseHex) {
    // The process and thread numbers are padded with zeros to eight digits: 0xff becomes 000000FF.
    EXPECT_EQ(multilog::TMultiLog::Prefix(0x1a2b, 0xff, 0x2D3C4B5A6F), "00001A2B:000000FF:2D3C4B5A6F:");
    // Days since 30 December 1899: some day after 2020-01-01 (43831) and before 2200.
    const double days = static_cast<double>(multilog::TMultiLog::Now()) / 1e8;
    EXPECT_GT(days, 43831.0);
    EXPECT_LT(days, 109575.0);
}

TEST(VersionInfo, TemplatesExpandFromTheRecordInTheFile) {
    TTempDir dir;
    // The record lies between other bytes, so it has to be found by searching the file rather than
    // at a fixed offset.
    const std::string plain = dir.Write(
        "plain.bin", "head" + version::Serialize(version::MakeRecord("Calc Tool", 2, 5, 0, 17)) + "tail");
    const std::string beta =
        dir.Write("beta.bin", version::Serialize(version::MakeRecord("B", 1, 0, 3, 9, true)));
    // A record with a broken check value is not taken.
    std::string broken = version::Serialize(version::MakeRecord("Bad", 9, 9, 9, 9));
    // Flipping a single bit is enough to make the check value disagree with the record.
    broken[20] ^= 1;
    const std::string bad = dir.Write("bad.bin", broken);

    struct Case {
        std::string file, templ, expected;
    };
    // Placeholders work in any letter case. {R} and {RI} bring their own leading space and are
    // empty for a record that is not a beta, so "{MAJ}.{MIN}{R}" gives "1.0 beta" for one file and
    // would end without a blank for the other. The damaged record and the missing file both fall
    // back to defaults: product "?", version 0.1, build 1.
    const Case cases[] = {
        {plain, "{MAJ}.{MIN}.{B}{R}", "2.5.17"}, {plain, "{P} v{maj}.{Min} ({b}){RI}", "Calc Tool v2.5 (17)"},
        {beta, "{MAJ}.{MIN}{R}", "1.0 beta"},    {beta, "{RI}", " beta 3"},
        {bad, "{P} {MAJ}.{MIN} {B}", "? 0.1 1"}, {dir.Path() + "missing", "{MAJ}.{MIN}", "0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFileVersionInfo(c.file).Expand(c.templ), c.expected) << c.templ;
}

TEST(VersionInfo, RecordInMemoryHasTheSerializedLayout) {
    static const version::TRecord record = version::MakeRecord("Scrivel", 1, 2, 3, 4);
    // Compares the raw bytes of the struct, so a change to its fields, their order or their
    // padding that Serialize does not follow fails here. FindRecord can then read a record that a
    // program simply holds as static data.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record), version::Serialize(record));
    const auto found = version::FindRecord(version::Serialize(record));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(version::ProductName(*found), "Scrivel");
}

TEST(ConfigManager, LoadsAndStoresByControlKind) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    // Qt needs the application object before the first widget is made, and it keeps a reference to
    // argc, so argc and argv must outlive it.
    QApplication app(argc, argv);

    TKestrumINI ini;
    ini.LoadFromString(
        "[IDE]\r\nProjectsFolder=/p/\r\nNotes=n\r\nAuto=1\r\nMode=2\r\nColor=255\r\nOpt=1\r\n");
    QWidget form;
    auto* folder = new QLineEdit(&form);
    auto* notes = new QPlainTextEdit(&form);
    auto* autoBox = new QCheckBox(&form);
    auto* opt = new QRadioButton(&form);
    auto* group = new QGroupBox(&form);
    // A group is bound as a whole: its setting is the index of the checked button, so Mode=2
    // checks the third one made here.
    for (int i = 0; i < 3; ++i)
        new QRadioButton(group);
    auto* colour = new QComboBox(&form);
    // The second argument is the item's data, and the setting is matched to that rather than to
    // the position: 255 selects "Red", which is item 1.
    colour->addItem("Black", 0);
    colour->addItem("Red", 255);
    colour->addItem("Blue", 0xFF0000);

    TConfigManager cm(ini);
    cm.Bind(folder, "IDE.ProjectsFolder");
    cm.Bind(notes, "IDE.Notes");
    cm.Bind(autoBox, "IDE.Auto");
    cm.Bind(opt, "IDE.Opt");
    cm.Bind(group, "IDE.Mode");
    cm.Bind(colour, "IDE.Color");
    cm.LoadControls();
    EXPECT_EQ(folder->text(), "/p/");
    EXPECT_EQ(notes->toPlainText(), "n");
    EXPECT_TRUE(autoBox->isChecked());
    EXPECT_TRUE(opt->isChecked());
    EXPECT_TRUE(group->findChildren<QRadioButton*>()[2]->isChecked());
    EXPECT_EQ(colour->currentText(), "Red");

    folder->setText("/q/");
    autoBox->setChecked(false);
    // Radio buttons with the same parent exclude each other, so checking the first unchecks the
    // third and the stored index becomes 0.
    group->findChildren<QRadioButton*>()[0]->setChecked(true);
    colour->setCurrentIndex(2);
    cm.StoreControls();
    EXPECT_EQ(ini.ReadString("IDE.ProjectsFolder"), "/q/");
    EXPECT_EQ(ini.ReadString("IDE.Auto"), "0");
    EXPECT_EQ(ini.ReadInteger("IDE.Mode"), 0);
    EXPECT_EQ(ini.ReadInteger("IDE.Color"), 0xFF0000);
    // The notes were not edited, so storing must write back the same text that was loaded.
    EXPECT_EQ(ini.ReadString("IDE.Notes"), "n");

    delete folder; // a control that has gone is skipped
    cm.LoadControls();
    // The deleted field must neither be touched nor have its setting emptied: the value stored
    // earlier stays.
    cm.StoreControls();
    EXPECT_EQ(ini.ReadString("IDE.ProjectsFolder"), "/q/");
}

TEST(NewPrjForm, AsksForTheTitleWithItsDefault) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    TNewPrjForm form;
    EXPECT_EQ(form.windowTitle(), "New Project");
    EXPECT_EQ(form.objectName(), "NewPrjForm");
    EXPECT_EQ(form.Title(), "My Project");
    EXPECT_EQ(form.edTitle()->objectName(), "edTitle");
    // The label is looked up first, so a form without one fails the check instead of dereferencing
    // null.
    EXPECT_TRUE(form.findChild<QLabel*>() && form.findChild<QLabel*>()->text() == "New project title:");
    form.edTitle()->setText("Calc 2");
    // Title follows the field's current text, not the default it started with.
    EXPECT_EQ(form.Title(), "Calc 2");
}
