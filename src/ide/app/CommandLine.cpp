/*
 * Performs one IDE command without a window and turns its result into an exit code. The arguments
 * are checked first, then the project file, and only then are the settings, objects and logic
 * created, as locals of this call. Errors and alerts from the logic pass through one reporter,
 * which prints each on a single line. Once the project is open, an uninstall leaves early; the
 * other commands save, build and save again before they package, install, run or print the path.
 */
#include "ide/app/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "ide/app/AppLogic.h"
#include "ide/app/AppObjects.h"
#include "ide/project/Distribution.h"
#include "ide/project/KestrumIni.h"
#include "ide/project/PackageFormat.h"
#include "shared/files/SysFuncs.h"

namespace fs = std::filesystem;

namespace {

// Keeps a message to one line of output: "A\nB" becomes "A B".
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

bool IsCommandLine(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "--build" || args[0] == "--run" || args[0] == "--package" ||
                             args[0] == "--install-user" || args[0] == "--uninstall-user");
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::string& loaderFolder) {
    bool standalone = false;
    std::vector<std::string> files;
    const bool package = !args.empty() && args[0] == "--package";
    const bool install = !args.empty() && args[0] == "--install-user";
    const bool uninstall = !args.empty() && args[0] == "--uninstall-user";
    // The size is tested first, so "--package" alone leads to the usage text without reading
    // args[1].
    bool usage = package && (args.size() < 2 || args[1] != "deb");
    // Starts after "deb" for a package: "--package deb a.ksp" leaves just a.ksp in files.
    for (std::size_t i = package ? 2 : 1; i < args.size(); ++i) {
        // For the package and install commands "--standalone" counts as a file name, which makes
        // two files and so leads to the usage text.
        if (args[i] == "--standalone" && !package && !install && !uninstall)
            standalone = true;
        else
            files.push_back(args[i]);
    }
    // Past this test args is not empty and files holds exactly one name, which the code below
    // relies on.
    if (usage || files.size() != 1 || !IsCommandLine(args)) {
        err << "Usage: Scrivel --build [--standalone] FILE.ksp | --run [--standalone] FILE.ksp | --package "
               "deb "
               "FILE.ksp | --install-user FILE.ksp | --uninstall-user FILE.ksp\n";
        return 2;
    }
    const bool run = args[0] == "--run";
    // What is handed to others is always the one-file program.
    if (package || install)
        standalone = true;
    const std::string file = files.front();

    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        err << "Scrivel: cannot open project \"" << file << "\": it is a folder\n";
        return 1;
    }
    // Tested before the probe, since opening a named pipe for reading could wait without end.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        err << "Scrivel: cannot open project \"" << file << "\": it is not a regular file\n";
        return 1;
    }
    // A missing file passes both tests above and ends here, with the system's reason.
    if (std::ifstream probe(file, std::ios::binary); !probe) {
        err << "Scrivel: cannot open project \"" << file << "\": " << std::strerror(errno) << "\n";
        return 1;
    }

    TSystemFunctions sys;
    TKestrumINI settings; // the IDE's own settings are neither read nor changed
    TAppObjects objects(settings, {});
    TAppLogic logic(objects, sys);
    if (!loaderFolder.empty())
        logic.SetLoaderFolder(loaderFolder);
    std::string firstError;
    // Besides printing, keeps the first text, so that the code after OpenProject, which returns
    // nothing, can tell that something was reported.
    auto report = [&](const std::string& text) {
        err << "Scrivel: " << OneLine(text) << "\n";
        if (firstError.empty())
            firstError = text;
    };
    logic.SetAlertReporter(report);
    logic.SetErrorReporter(report);

    // Made absolute, so later paths do not depend on the current folder: "x/../a.ksp" in /work
    // becomes "/work/a.ksp".
    logic.OpenProject(fs::absolute(file, ec).lexically_normal().string());
    if (!firstError.empty()) // the project was refused in part (a window file outside its folder)
        return 1;
    if (uninstall) {
        // Needs only the opened project, so nothing is saved or built.
        try {
            for (const std::string& removed : UninstallForUser(objects.Project(), UserFolders()))
                out << removed << "\n";
        } catch (const EBuildError& e) {
            report(e.what());
            return 1;
        }
        return 0;
    }
    if (!logic.SaveProject())
        return 1;
    // A run starts only when every PHP file of the project compiles.
    if (run && !logic.LintProject()) {
        // LintProject collects these errors without reporting them, so they are printed here.
        for (const TLintError& error : logic.LintErrors())
            err << "Scrivel: " << OneLine(LintErrorText(error)) << "\n";
        return 1;
    }
    // The second save keeps what the build changed in the project, and is skipped when the build
    // fails.
    if (!logic.Build(standalone) || !logic.SaveProject())
        return 1;
    for (const std::string& note : logic.BuildNotes())
        err << "Scrivel: " << OneLine(note) << "\n";
    if (package || install) {
        try {
            if (package)
                out << WriteDebPackage(objects.Project(), logic.ProgramPath()) << "\n";
            else
                for (const std::string& written :
                     InstallForUser(objects.Project(), logic.ProgramPath(), UserFolders()))
                    out << written << "\n";
        } catch (const EBuildError& e) {
            report(e.what());
            return 1;
        }
        return 0;
    }
    if (!run) {
        out << logic.ProgramPath() << "\n";
        return 0;
    }
    // The reason has already been printed through the reporter.
    if (!logic.Run())
        return 1;
    if (logic.RunLogEarlierLines() > 0)
        err << "Scrivel: the log's first " << logic.RunLogEarlierLines()
            << " lines are not shown: " << logic.RunLogPath() << "\n";
    if (!logic.RunLogProblem().empty())
        err << "Scrivel: " << OneLine(logic.RunLogProblem()) << "\n";
    out << logic.RunLog();
    // Flushed so that the log is out before the diagnostics start on the other stream.
    out.flush();
    for (const std::string& line : logic.RunDiagnostics())
        err << line << "\n";
    const TRunOutcome& outcome = logic.RunOutcome();
    // Run also gives true when the program did not start, so that is told here and the exit code
    // still comes from the outcome.
    if (!outcome.Started)
        err << "Scrivel: the program " << logic.ProgramPath() << " could not be started\n";
    err.flush();
    return outcome.ShellStatus();
}
