/*
 * Shortens an engine error text in two passes. BoundedErrorText first has WithoutMiddleFrames take
 * out the middle of a long stack trace, then cuts what is still too long by bytes. The frames go
 * first so that the end of a deep trace can survive the byte limit.
 */
#include "runtime/loader/ErrorText.h"

#include <vector>

namespace runtime {

namespace {

// The "#..." line that stands for dropped frames has no digit after '#', so it does not count as a
// frame.
bool IsFrameLine(std::string_view line) {
    return line.size() >= 2 && line[0] == '#' && line[1] >= '0' && line[1] <= '9';
}

std::string WithoutMiddleFrames(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        lines.push_back(
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    std::size_t frames = 0;
    for (std::string_view line : lines)
        frames += IsFrameLine(line) ? 1 : 0;
    // With 16 frames a cut would replace one frame by one marker line and save nothing, so 16
    // still pass whole.
    if (frames <= kTraceHeadFrames + kTraceTailFrames + 1)
        return std::string(text);
    const std::size_t dropped = frames - kTraceHeadFrames - kTraceTailFrames;
    std::string out;
    std::size_t frame = 0;
    for (std::string_view line : lines) {
        if (IsFrameLine(line)) {
            ++frame;
            // With 40 frames, dropped is 25: frames 11 to 35 are skipped, the marker is written at
            // frame 11, and 36 to 40 stay. Lines that are not frames are kept wherever they stand.
            if (frame > kTraceHeadFrames && frame <= kTraceHeadFrames + dropped) {
                if (frame == kTraceHeadFrames + 1)
                    out += "#... (" + std::to_string(dropped) + " frames not shown)\n";
                continue;
            }
        }
        out.append(line);
        out += '\n';
    }
    out.pop_back(); // the line break added after the last line
    return out;
}

} // namespace

std::string BoundedErrorText(std::string_view text) {
    std::string out = WithoutMiddleFrames(text);
    if (out.size() <= kMaxErrorText)
        return out;
    std::size_t cut = kMaxErrorText;
    // Back to the first byte of a UTF-8 sequence, so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    const std::size_t dropped = out.size() - cut;
    out.resize(cut);
    // The note comes on top of the cut text, so the result may be a little longer than
    // kMaxErrorText.
    out += " ... (" + std::to_string(dropped) + " bytes not shown)";
    return out;
}

} // namespace runtime
