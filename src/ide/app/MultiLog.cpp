/*
 * Writes a diagnostic log in which each line carries process, thread and time. Start empties an
 * existing file, switches logging on, writes a header with system details and takes a memory
 * baseline; Close reports the difference from that baseline, writes a closing rule and switches
 * logging off. LogLine does nothing unless logging is on. The flag and the baseline are guarded by
 * lock_, which LogLine takes itself, so it must not be called while the lock is held. The free
 * LogLine forwards to the log registered with SetLog, if there is one.
 */
#include "ide/app/MultiLog.h"

#include "ide/app/AllocCounter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace multilog {

// Tests Read itself before calling it, as it may be null. An empty result makes Close write "not
// counted" instead of numbers.
std::optional<TMemoryStats> CurrentMemoryStats() {
    TMemoryStats stats;
    if (!alloccounter::Read || !alloccounter::Read(stats.Count, stats.Bytes))
        return std::nullopt;
    return stats;
}

namespace {

// Not owned and not guarded by a lock: whoever registers a log must register null, or another one,
// before destroying it.
TMultiLog* gLog = nullptr;

std::string Format(const char* fmt, auto... args) {
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    // snprintf returns the length the full text would have had, so it is capped at the 511
    // characters that fit; a formatting error gives an empty string.
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// Key "NAME" of /etc/os-release without quotes; empty when absent.
std::string OsRelease(const std::string& name) {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // The match is anchored at the line start, so "NAME" does not pick up the PRETTY_NAME
        // line.
        if (line.rfind(name + "=", 0) == 0) {
            std::string value = line.substr(name.size() + 1);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Processor clock in MHz: time-stamp counter ticks over 20 ms with the thread at the highest priority
// it may have; where there is no counter, the kernel's figure.
int MeasureMHz() {
#if defined(__x86_64__) || defined(__i386__)
    const int oldNice = getpriority(PRIO_PROCESS, 0);
    // Raising the priority usually needs privileges. When it is refused, the measurement runs at
    // the current priority and there is nothing to restore.
    const bool raised = setpriority(PRIO_PROCESS, 0, -20) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint64_t a = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t b = __rdtsc();
    if (raised)
        setpriority(PRIO_PROCESS, 0, oldNice);
    // Ticks in 20 ms divided by 20000 microseconds are ticks per microsecond, that is MHz:
    // 60,000,000 ticks give 3000. The difference fits 32 bits up to about 214 GHz. A sleep that
    // overruns makes the figure a little too high.
    return static_cast<int>(static_cast<std::uint32_t>(b - a) / 20000u);
#else
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("cpu MHz", 0) == 0 && line.find(':') != std::string::npos)
            return static_cast<int>(std::stod(line.substr(line.find(':') + 1)));
    return 0;
#endif
}

} // namespace

TMultiLog* Log() {
    return gLog;
}
void SetLog(TMultiLog* log) {
    gLog = log;
}
void LogLine(const std::string& message) {
    if (gLog)
        gLog->LogLine(message);
}

std::string DefaultLogPath(const std::string& programPath) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is the name.
    std::string name = programPath.substr(programPath.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // A leading dot is no extension: ".tool" keeps its name and becomes ".tool.log", while
    // "Scrivel.bin" becomes "Scrivel.log".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    const char* home = std::getenv("HOME");
    std::string folder = home && *home ? home : "/";
    if (folder.back() != '/')
        folder += '/';
    return folder + name + ".log";
}

TMultiLog::TMultiLog(std::string path) : path_(std::move(path)) {}

TMultiLog::~TMultiLog() {
    Close();
}

bool TMultiLog::Enabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return enabled_;
}

// Local time in days, scaled by 100,000,000, so one step is 0.864 ms. Noon on 1970-01-02 local
// time is day 25570.5 and gives 2557050000000.
std::int64_t TMultiLog::Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    // Seconds east of UTC at this moment, so that the value counts local days.
    const double offset = static_cast<double>(local.tm_gmtoff);
    const double unixSeconds = std::chrono::duration<double>(now.time_since_epoch()).count() + offset;
    const double days = unixSeconds / 86400.0 + 25569.0; // 1970-01-01 is day 25569
    return static_cast<std::int64_t>(std::llround(days * 100000000.0));
}

// Process and thread are padded to eight hex digits, the time is not: 4660, 4661 and 255 give
// "00001234:00001235:FF:".
std::string TMultiLog::Prefix(std::uint32_t pid, std::uint32_t tid, std::int64_t time) {
    return Format("%.8X:%.8X:%llX:", pid, tid, static_cast<unsigned long long>(time));
}

void TMultiLog::Start() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A second Start returns here, before the open below could empty the log in use.
        if (enabled_)
            return;
        // Opening without O_CREAT: a missing file leaves logging off.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return;
        ::close(fd);
        enabled_ = true;
    }
    // The lock was released at the end of the block above; calling LogLine with it held would
    // deadlock.
    LogLine("================| " + path_ + " |================");
    LogSystemInfo();
    std::lock_guard<std::mutex> guard(lock_);
    // Taken last, so that memory allocated for the header and the system details does not enter
    // the difference.
    guard_ = CurrentMemoryStats();
    guardArmed_ = true;
}

void TMultiLog::Close() {
    bool armed = false;
    std::optional<TMemoryStats> then;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!enabled_)
            return;
        armed = guardArmed_;
        then = guard_;
        // Disarmed under the lock, so the memory line is written once per Start even if Close is
        // entered twice.
        guardArmed_ = false;
    }
    if (armed) {
        const std::optional<TMemoryStats> now = CurrentMemoryStats();
        if (now && then)
            LogLine(Format("Memory Leak Guard - Count:%lld Size:%lld",
                           static_cast<long long>(now->Count - then->Count),
                           static_cast<long long>(now->Bytes - then->Bytes)));
        else
            LogLine("Memory Leak Guard - not counted");
    }
    LogLine(std::string(45, '='));
    // Switched off last, because LogLine would otherwise drop the closing lines.
    std::lock_guard<std::mutex> guard(lock_);
    enabled_ = false;
}

void TMultiLog::LogLine(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!enabled_)
        return;
    // Opened anew for each message and without O_CREAT: if the file is deleted during the run,
    // messages are dropped and the file does not come back.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::string prefix =
        Prefix(static_cast<std::uint32_t>(::getpid()), static_cast<std::uint32_t>(::gettid()), Now());
    std::string text = prefix;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue; // the LF that follows ends the line
        if (c == '\n') {
            // Each line of a message gets its own prefix: "a\r\nb" becomes two prefixed lines,
            // both ending in CR LF. A lone CR is kept, and a trailing LF adds a line holding just
            // the prefix.
            text += "\r\n";
            text += prefix;
        } else {
            text += c;
        }
    }
    text += "\r\n";
    std::size_t done = 0;
    // write may take part of the text; the loop goes on from `done`. The lock is still held, so
    // lines of other threads don't get in between.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void TMultiLog::LogSystemInfo() {
    LogLine("+SysInfo");
    LogLine(Format(" CPU x%d, %d MHz", static_cast<int>(std::thread::hardware_concurrency()), MeasureMHz()));
    struct sysinfo si {};
    if (sysinfo(&si) == 0) {
        // totalram counts units of mem_unit bytes, hence the product; shifting by 20 turns it into
        // units of 1,048,576 bytes, so 8,589,934,592 prints as 8192.
        const unsigned long long total = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
        LogLine(Format(" RAM %llu Mb", total >> 20));
    }
    struct utsname un {};
    if (uname(&un) == 0) {
        int major = 0, minor = 0, build = 0;
        // Reads the leading numbers and ignores the rest: "1.2.3-x" gives 1, 2 and 3. Parts that
        // don't parse stay 0.
        std::sscanf(un.release, "%d.%d.%d", &major, &minor, &build);
        std::string name = OsRelease("PRETTY_NAME");
        if (name.empty())
            name = OsRelease("NAME");
        LogLine(
            Format(" %s %s %s (%d.%d build %d)", un.sysname, name.c_str(), un.release, major, minor, build));
    }
    // Zero-filled, so a failing confstr leaves an empty path in the log line.
    char path[1024] = {};
    confstr(_CS_PATH, path, sizeof path);
    LogLine(std::string(" SysPath=") + path);
    LogLine("-SysInfo");
}

} // namespace multilog
