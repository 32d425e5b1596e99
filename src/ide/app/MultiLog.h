#pragma once
// The IDE's diagnostic log. Lines go to one fixed file, $HOME/{program name}.log, and only when that
// file already exists: creating it is how a user turns logging on. A run starts the file afresh with a
// block of system information and ends it with a report of the memory still allocated.
//
// Every line carries the prefix "{pid}:{thread id}:{time}:" in upper-case hexadecimal, the time being
// the local date and time as days since 30 December 1899 times 100,000,000. Each line opens, appends
// and closes the file, so a crash loses at most the line being written. LogLine may be called from any
// thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace multilog {

// Allocated blocks and bytes of the program's own (C++) allocations, counted since the process began.
struct TMemoryStats {
    std::int64_t Count = 0;
    std::int64_t Bytes = 0;
};
// The counts, or nothing when the program does not count its allocations (only the Scrivel program
// links the counter in, see AllocCounter.h).
std::optional<TMemoryStats> CurrentMemoryStats();

class TMultiLog {
public:
    // A log writing to `path`. Nothing happens until Start.
    explicit TMultiLog(std::string path);
    ~TMultiLog();
    TMultiLog(const TMultiLog&) = delete;
    TMultiLog& operator=(const TMultiLog&) = delete;

    // When the file exists and can be opened for writing: empties it, enables logging, logs the
    // header line and the system-information block and arms the memory guard. Otherwise logging stays
    // off for good. The file is never created.
    void Start();
    // When enabled: logs the memory report (if the guard is armed; "Memory Leak Guard - not counted"
    // in a program without the allocation counter), a line of 45 "=", and disables.
    void Close();

    // Appends one message (see above). Line breaks inside it (CR LF or LF) each start a new line that
    // carries the same prefix.
    void LogLine(const std::string& message);

    bool Enabled() const;
    const std::string& Path() const { return path_; }

    // The prefix for a process id, a thread id and a time value (see above).
    static std::string Prefix(std::uint32_t pid, std::uint32_t tid, std::int64_t time);
    // The current local date and time as days since 30 December 1899 times 100,000,000, rounded.
    static std::int64_t Now();

private:
    void LogSystemInfo();

    std::string path_;
    mutable std::mutex lock_;
    bool enabled_ = false;
    bool guardArmed_ = false;
    std::optional<TMemoryStats> guard_;
};

// The default log path for a program path: $HOME (or "/" without one), "/", the program's file name
// with its extension replaced by ".log" (appended when it has none).
std::string DefaultLogPath(const std::string& programPath);

// The process's log, made and started by the program's main (nullptr before and after).
TMultiLog* Log();
void SetLog(TMultiLog* log);
// Log()->LogLine(message) when there is a log.
void LogLine(const std::string& message);

} // namespace multilog
