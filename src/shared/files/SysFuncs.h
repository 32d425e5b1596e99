#pragma once
// The operating-system services both programs need: the program's own path, whole-file reading and
// writing, the folder browser, the documents folder, starting a program and waiting for it, and
// closing all windows. Each program holds one TSystemFunctions for its whole run (SystemFunctions).
// Built with SCRIVEL_SYSFUNCS_NO_GUI (the runtime loader, which starts without Qt) the folder browser
// and CloseAllForms are left out; everything else needs no Qt.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that could not be opened, read or written. what() names the file and the system's reason.
class EInOutError : public std::runtime_error {
public:
    EInOutError(const std::string& fileName, const std::string& reason);
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string fileName_;
    std::string reason_;
};

// How a program started by RunAndCapture ended.
struct TRunOutcome {
    // False when the program could not be started at all.
    bool Started = false;
    // True when it ended by itself (ExitCode holds its status); false when a signal ended it.
    bool Exited = false;
    int ExitCode = 0;
    int Signal = 0;
    // True when the program was ended on request (see RunAndCapture's `stopRequested`).
    bool Stopped = false;
    // The status a shell would report: the exit code, 128 + the signal, or 127 when nothing started.
    int ShellStatus() const { return !Started ? 127 : Exited ? ExitCode : 128 + Signal; }
};

class TSystemFunctions {
public:
    // The first object made becomes SystemFunctions until it is destroyed.
    TSystemFunctions();
    ~TSystemFunctions();
    TSystemFunctions(const TSystemFunctions&) = delete;
    TSystemFunctions& operator=(const TSystemFunctions&) = delete;

    // Full path of the running program.
    std::string GetExeName() const;
    // Folder of the running program, ending with "/".
    std::string GetExePath() const;

    // The whole file as bytes (NUL bytes included). Throws EInOutError.
    std::string ReadFileData(const std::string& fileName) const;
    // The same for a file of at most `maxBytes` bytes; a longer or endless one (/dev/zero) throws
    // EInOutError saying so, after reading no more than one buffer beyond the limit.
    std::string ReadFileData(const std::string& fileName, std::size_t maxBytes) const;
    // Creates or truncates the file and writes all bytes. Throws EInOutError.
    void WriteFileData(const std::string& fileName, const std::string& data) const;

    // Modal folder chooser titled "Choose folder", preselecting `initial` (see BrowsePreselection).
    // The chosen folder, or empty when cancelled (always empty in unattended mode).
    std::string BrowseForFolder(const std::string& initial) const;

    // The user's documents folder ending with "/", found as Qt's standard paths find it: the
    // XDG_DOCUMENTS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents.
    std::string GetDocumentsFolder() const;

    // Starts `target` in its own folder with `parameters` as its arguments and blocks until it has
    // ended, testing every 30 ms without dispatching window events. No shell is involved: the parameter
    // text is split into arguments at blanks, double quotes group (see SplitParameters). A target that
    // cannot be started returns at once. `showCommand` is the show state asked for; the program's own
    // windows decide how they appear.
    void RunAndWait(const std::string& target, const std::string& parameters, int showCommand) const;

    // RunAndWait that reads what the program writes to its standard error while it runs: `onError` is
    // given each piece as it arrives, and `whileRunning` is called at least every 30 ms until the
    // program has ended (a window dispatches its events there, so it stays responsive). After the end
    // whatever the program left in the channel is read (not what a program it started goes on writing).
    // With `stopRequested`, the program runs in a process group of its own; once the callback returns
    // true the group is asked to end (SIGTERM), and killed (SIGKILL) when it is still there 2 s later.
    TRunOutcome RunAndCapture(const std::string& target, const std::string& parameters, int showCommand,
                              const std::function<void(std::string_view)>& onError,
                              const std::function<void()>& whileRunning,
                              const std::function<bool()>& stopRequested = {}) const;
};

// The program's one object; nullptr when none exists.
extern TSystemFunctions* SystemFunctions;

// Frees every top-level window that has no owner widget, one at a time, until none is left.
// Windows owned by another widget go with it. Top-level windows must therefore be made on the heap
// without another owner (no stack or unique_ptr ownership) when this is called at shutdown.
void CloseAllForms();

// The folder the browser preselects for `initial`: one trailing "/" is removed when the text is longer
// than one character ("/" stays "/", "/home/a/" gives "/home/a").
std::string BrowsePreselection(const std::string& initial);

// The arguments a parameter text gives: split at blanks and tabs; double quotes group blanks into an
// argument and are removed; a doubled quote inside quotes is a literal quote. No variables, globbing
// or other shell expansion.
std::vector<std::string> SplitParameters(const std::string& parameters);
