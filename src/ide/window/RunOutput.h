#pragma once
// What a running program writes to its diagnostics channel (its standard error), as the IDE keeps and
// shows it: split into lines as the pieces arrive, with a bound on what is kept (a program that writes
// without end must not fill the IDE's memory), and each line's kind, which decides its colour in the
// execution log.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TDiagKind {
    Error,   // "[:]" engine errors, "[x]" and "[!]" failures of the runtime
    Warning, // "[:]" warnings, notices and deprecations; "[?]" findings about the script
    Output,  // "[>]" the script's output
    Other,   // anything else the program wrote
};

TDiagKind DiagKindOf(std::string_view line);

class TRunOutput {
public:
    using TLineSink = std::function<void(const std::string&)>;

    static constexpr std::size_t kMaxLines = 20000;
    static constexpr std::size_t kMaxLineBytes = 4096;

    // Adds a piece of the stream; `onLine` is told each line the piece completes, when it is kept.
    void Add(std::string_view piece, const TLineSink& onLine = {});
    // The stream has ended: a last line without line feed counts, and when lines were not kept a last
    // line says how many.
    void Finish(const TLineSink& onLine = {});
    void Clear();

    // The kept lines, without their line feeds; a longer line is cut to kMaxLineBytes and marked.
    const std::vector<std::string>& Lines() const { return lines_; }
    // Lines beyond kMaxLines that were counted but not kept.
    std::size_t Dropped() const { return dropped_; }
    // Every line of kind Error and of kind Warning the stream held, kept or not.
    std::size_t Errors() const { return errors_; }
    std::size_t Warnings() const { return warnings_; }

private:
    void EndLine(const TLineSink& onLine);

    std::vector<std::string> lines_;
    std::string partial_;
    bool partialCut_ = false;
    std::size_t dropped_ = 0;
    std::size_t errors_ = 0;
    std::size_t warnings_ = 0;
};
