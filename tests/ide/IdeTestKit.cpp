#include "IdeTestKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/wait.h>

#include <QImage>

namespace fs = std::filesystem;

namespace idekit {

TTempDir::TTempDir() {
    std::string templ = (fs::temp_directory_path() / "scrivel-ide-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ + "/";
}

TTempDir::~TTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TTempDir::Write(const std::string& relative, const std::string& content) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    return p.string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

} // namespace idekit
