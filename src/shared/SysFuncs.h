#pragma once
// The operating-system services both programs need: the program's own path, whole-file reading and
// writing, the folder browser, the documents folder, starting a program and waiting for it, and
// closing all windows. Each program holds one TSystemFunctions for its whole run (SystemFunctions).
// Built with SCRIVEL_SYSFUNCS_NO_GUI (the runtime loader, which starts without Qt) the folder browser
// and CloseAllForms are left out; everything else needs no Qt.

#include <stdexcept>
#include <string>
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
