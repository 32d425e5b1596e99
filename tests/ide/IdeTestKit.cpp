/*
 * Runs programs through a shell command whose output goes to files in a temporary folder, and
 * makes and reads binary test data. Every part of the command that comes from the caller is
 * quoted, so spaces in paths and arguments survive.
 */
#include "IdeTestKit.h"

#include <stdexcept>

#include <QImage>

namespace idekit {

TRunResult Run(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& folder) {
    TTempDir capture;
    std::string cmd;
    if (!folder.empty())
        cmd += "cd " + Quote(folder) + " && ";
    cmd += "env";
    for (const auto& e : env)
        cmd += " " + Quote(e);
    cmd += " " + Quote(program);
    for (const auto& a : args)
        cmd += " " + Quote(a);
    // With /dev/null as its input, a program that reads gets the end of the file at once instead
    // of waiting.
    cmd += " >" + Quote(capture.Path() + "out") + " 2>" + Quote(capture.Path() + "err") + " </dev/null";
    TRunResult r;
    r.ExitCode = Shell(cmd);
    r.Stdout = ReadFile(capture.Path() + "out");
    r.Stderr = ReadFile(capture.Path() + "err");
    return r;
}

void WriteBmp(const std::string& path, int w, int h, unsigned (*colourAt)(int x, int y)) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | colourAt(x, y));
    if (!img.save(QString::fromStdString(path), "BMP"))
        throw std::runtime_error("cannot write " + path);
}

unsigned U32(const std::string& bytes, std::size_t at) {
    unsigned v = 0;
    // From the highest byte down: 01 02 00 00 gives 0x0201. at() throws when fewer than four bytes
    // are left.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

} // namespace idekit
