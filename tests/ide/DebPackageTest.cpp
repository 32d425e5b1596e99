// The Debian package writer: names and versions made Debian-valid, the control text, and the
// container itself, read back by dpkg-deb (when installed) and by python's tarfile.

#include <gtest/gtest.h>

#include <stdexcept>

#include "ide/project/DebPackage.h"
#include "kit/Files.h"
#include "kit/Shell.h"
#include "kit/TempDir.h"

namespace {

// Standard output (and error) of a shell command.
std::string Output(const kit::TTempDir& dir, const std::string& command) {
    // Errors are sent to the same file after the output has been redirected, so a failing tool's
    // message appears in the text a test prints. Each call overwrites out.txt, and the exit code
    // is dropped.
    kit::Shell(command + " >" + kit::Quote(dir.Path() + "out.txt") + " 2>&1");
    return kit::ReadFile(dir.Path() + "out.txt");
}

// The shell's "command -v" returns 0 only for a name it can run. The name goes in unquoted, so it
// has to be a plain word.
bool Have(const char* tool) {
    return kit::Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

} // namespace

TEST(DebNames, PackageNamesAreMadeValid) {
    // Letters become lower case, a run of characters that aren't allowed becomes one '-', and the
    // start is cut to the first ASCII letter or digit. "__x" leaves "x", too short for a package
    // name, hence "x-program"; "ÄÖ" leaves nothing and becomes "program".
    const std::pair<const char*, const char*> cases[] = {
        {"Calc", "calc"},        {"My Calc 2", "my-calc-2"}, {"ToDo.exe", "todo.exe"},
        {"__x", "x-program"},    {"--Ab++", "ab++"},         {"", "program"},
        {"ÄÖ", "program"},       {"a..b", "a..b"},           {"x!!y", "x-y"},
        {"Über-App", "ber-app"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(deb::PackageName(in), out) << in;
        EXPECT_TRUE(deb::ValidPackageName(deb::PackageName(in))) << in;
    }
    for (const char* bad : {"", "a", "Calc", "-calc", "ca_lc", "ca lc", ".calc"})
        EXPECT_FALSE(deb::ValidPackageName(bad)) << bad;
}

TEST(DebNames, VersionsComeFromTheProjectKeys) {
    EXPECT_EQ(deb::VersionText("1", "2", "35", "release"), "1.2.35");
    // In Debian's ordering '~' sorts before the end of the text, so 1.0.3~beta counts as older
    // than 1.0.3. A "release" adds no suffix.
    EXPECT_EQ(deb::VersionText("1", "0", "3", "Beta"), "1.0.3~beta");
    EXPECT_EQ(deb::VersionText("", "", "", ""), "0.1.0");
    // "x" has no digits and counts as 0, "-1" gives 1, "007" loses its zeros, and the suffix keeps
    // only "rc1".
    EXPECT_EQ(deb::VersionText("x", "-1", "007", "rc 1!"), "0.1.7~rc1");
}

TEST(DebControl, FieldsAndDescriptionLines) {
    deb::TControl c;
    c.Package = "calc";
    c.Version = "1.0.5";
    c.Maintainer = "Ann <ann@example.org>";
    c.Depends = "libc6";
    c.Summary = "Pocket calculator";
    // An empty line would end the paragraph of a control file, so it is written as " ."; the other
    // lines get a leading space, which marks them as continuing the field, and the '\r' is
    // dropped.
    c.Description = "First line.\r\n\r\nThird line.";
    c.InstalledSizeKiB = 12;
    EXPECT_EQ(deb::ControlText(c), "Package: calc\nVersion: 1.0.5\nArchitecture: amd64\n"
                                   "Maintainer: Ann <ann@example.org>\nInstalled-Size: 12\nDepends: libc6\n"
                                   "Section: misc\nPriority: optional\nDescription: Pocket calculator\n"
                                   " First line.\n .\n Third line.\n");
    deb::TControl bad = c;
    bad.Package = "Calc";
    EXPECT_THROW(deb::ControlText(bad), std::invalid_argument);
    // Starting again from the good fields leaves one wrong field per case, so each exception has
    // one possible cause.
    bad = c;
    bad.Version = "v1";
    EXPECT_THROW(deb::ControlText(bad), std::invalid_argument);
    bad = c;
    bad.Summary = "two\nlines";
    EXPECT_THROW(deb::ControlText(bad), std::invalid_argument);
}

TEST(DebContainer, TarRefusesPathsItCannotHold) {
    for (const char* bad : {"usr/bin/x", "/usr/../x", "/usr/./x", "/usr//x", "/usr/bin/"})
        EXPECT_THROW(deb::Tar({{bad, "x", 0644}}, 0), std::invalid_argument) << bad;
    // One part of 200 characters doesn't fit tar's 100-byte name field and has no slash at which
    // it could be divided.
    EXPECT_THROW(deb::Tar({{"/" + std::string(200, 'a'), "x", 0644}}, 0), std::invalid_argument);
}

TEST(DebContainer, PackageReadsBackWithItsFilesModesAndLongPaths) {
    kit::TTempDir dir;
    // A repeatable pattern that includes zero bytes, so content cut off at a zero or treated as
    // text would show.
    std::string program(300000, '\0');
    for (std::size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>((i * 7919u) >> 4);
    // 141 characters, more than the 100-byte name field of a tar header holds, but with slashes
    // where the path can be divided.
    const std::string longPath =
        "/usr/share/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/file.txt";
    deb::TControl c;
    c.Package = "calc";
    c.Version = "1.2.3~beta";
    c.Maintainer = "Ann <ann@example.org>";
    c.Summary = "Pocket calculator";
    const std::string bytes = deb::MakeDeb(
        c, {{"/usr/bin/calc", program, 0755}, {longPath, "odd", 0644}, {"/usr/share/empty", "", 0600}},
        1700000000);
    const std::string deb = dir.Write("calc.deb", bytes);
    EXPECT_EQ(bytes.substr(0, 8), "!<arch>\n");

    // python's tarfile and gzip read the members on their own.
    const std::string script = dir.Write("read.py", R"(import sys, tarfile, io, gzip
data = open(sys.argv[1], 'rb').read()
pos = 8; members = {}
while pos < len(data):
    h = data[pos:pos + 60]; name = h[:16].decode().strip(); size = int(h[48:58])
    members[name] = data[pos + 60:pos + 60 + size]; pos += 60 + size + (size & 1)
print(sorted(members), members['debian-binary'])
for name in ('control.tar.gz', 'data.tar.gz'):
    with tarfile.open(fileobj=io.BytesIO(gzip.decompress(members[name]))) as t:
        for m in t.getmembers():
            print(name, m.name, oct(m.mode), m.size, m.uname, m.mtime, m.type.decode())
)");
    // The script walks the archive by its 60-byte headers, reading the size at bytes 48 to 57 and
    // skipping one padding byte after a member of odd size.
    const std::string out = Output(dir, "python3 " + kit::Quote(script) + " " + kit::Quote(deb));
    // Python prints the bytes in its own notation, so the newline appears as a backslash and an n.
    EXPECT_NE(out.find("['control.tar.gz', 'data.tar.gz', 'debian-binary'] b'2.0\\n'"), std::string::npos)
        << out;
    EXPECT_NE(out.find("data.tar.gz ./usr/bin/calc 0o755 300000 root 1700000000 0"), std::string::npos)
        << out;
    EXPECT_NE(out.find("data.tar.gz ." + longPath + " 0o644 3 root"), std::string::npos) << out;
    EXPECT_NE(out.find("data.tar.gz ./usr/share/empty 0o600 0 root"), std::string::npos) << out;
    // Type 5 is a directory and 0 a regular file. The list given to MakeDeb names only files, so
    // the writer itself has to add the parent folders.
    EXPECT_NE(out.find("data.tar.gz ./usr/bin 0o755 0 root 1700000000 5"), std::string::npos) << out;
    EXPECT_NE(out.find("control.tar.gz ./control 0o644"), std::string::npos) << out;

    // Comes after the checks by python, so those run even where dpkg-deb is missing.
    if (!Have("dpkg-deb")) {
        GTEST_SKIP() << "dpkg-deb is not installed: the package was not checked with it";
    }
    const std::string info = Output(dir, "dpkg-deb --info " + kit::Quote(deb));
    EXPECT_NE(info.find("Package: calc"), std::string::npos) << info;
    EXPECT_NE(info.find("Version: 1.2.3~beta"), std::string::npos) << info;
    EXPECT_NE(info.find("Installed-Size: "), std::string::npos) << info;
    // An ASSERT, since the comparisons below read the unpacked files.
    ASSERT_EQ(kit::Shell("dpkg-deb -x " + kit::Quote(deb) + " " + kit::Quote(dir.Path() + "root")), 0);
    // Compared inside EXPECT_TRUE so that a failure doesn't print 300000 bytes twice.
    EXPECT_TRUE(kit::ReadFile(dir.Path() + "root/usr/bin/calc") == program);
    EXPECT_EQ(kit::ReadFile(dir.Path() + "root" + longPath), "odd");
}
