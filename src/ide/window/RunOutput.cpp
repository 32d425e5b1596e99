/*
 * Splits a program's diagnostics stream into lines, sorts them by their bracketed prefix and
 * counts errors and warnings. Add collects bytes in a partial line that survives between calls,
 * and EndLine classifies, counts and stores it at each line feed. Finish is called once at the end
 * of the stream, and Clear resets everything before another run.
 */
#include "ide/window/RunOutput.h"

TDiagKind DiagKindOf(std::string_view line) {
    if (line.size() < 3 || line[0] != '[' || line[2] != ']') {
        return TDiagKind::Other;
    }
    switch (line[1]) {
    case 'x':
    case '!':
        return TDiagKind::Error;
    case '?':
        return TDiagKind::Warning;
    case '>':
        return TDiagKind::Output;
    case ':': {
        // "[:] PHP Warning:  ...", "[:] PHP Fatal error:  ...": the engine names the kind.
        for (std::string_view mild : {"PHP Warning", "PHP Notice", "PHP Deprecated", "PHP Strict"}) {
            if (line.substr(4, mild.size()) == mild) {
                return TDiagKind::Warning;
            }
        }
        return TDiagKind::Error;
    }
    default:
        return TDiagKind::Other;
    }
}

void TRunOutput::Add(std::string_view piece, const TLineSink& onLine) {
    while (!piece.empty()) {
        const auto lf = piece.find('\n');
        const std::string_view part = piece.substr(0, lf);
        // Bytes beyond the limit are discarded, but the search for the line feed goes on, so the
        // next line starts in the right place. A line of exactly 4096 bytes is not marked as cut.
        const std::size_t room = partial_.size() < kMaxLineBytes ? kMaxLineBytes - partial_.size() : 0;
        if (part.size() > room) {
            partialCut_ = true;
        }
        partial_.append(part.substr(0, room));
        if (lf == std::string_view::npos) {
            return;
        }
        EndLine(onLine);
        piece.remove_prefix(lf + 1);
    }
}

void TRunOutput::EndLine(const TLineSink& onLine) {
    if (partialCut_) {
        partial_ += " [...]";
    }
    // Counting comes before the limit on kept lines, so dropped lines are still in the totals.
    switch (DiagKindOf(partial_)) {
    case TDiagKind::Error:
        ++errors_;
        break;
    case TDiagKind::Warning:
        ++warnings_;
        break;
    default:
        break;
    }
    if (lines_.size() < kMaxLines) {
        lines_.push_back(std::move(partial_));
        if (onLine) {
            onLine(lines_.back());
        }
    } else {
        ++dropped_;
    }
    // The string may have been moved from, which leaves its content unspecified; clearing it makes
    // it usable for the next line.
    partial_.clear();
    partialCut_ = false;
}

void TRunOutput::Finish(const TLineSink& onLine) {
    if (!partial_.empty() || partialCut_) {
        EndLine(onLine);
    }
    // This note is added past the limit, so the list can hold kMaxLines + 1 entries.
    if (dropped_ > 0) {
        lines_.push_back("[...] " + std::to_string(dropped_) + " more lines of diagnostics were not kept");
        if (onLine) {
            onLine(lines_.back());
        }
    }
}

void TRunOutput::Clear() {
    lines_.clear();
    partial_.clear();
    partialCut_ = false;
    dropped_ = 0;
    errors_ = 0;
    warnings_ = 0;
}
