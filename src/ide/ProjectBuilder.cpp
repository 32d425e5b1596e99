#include "ProjectBuilder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include "KSProject.h"
#include "MultiLog.h"
#include "PKZIP.h"
#include "SafeSave.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 4096;
constexpr int kBlocks = 255;
constexpr std::size_t kMarkerOffset = 3010;
constexpr std::size_t kPixelBytes = 3072;
constexpr std::size_t kMaskBytes = 128;

// The marker that the loader's icon image carries at pixel byte 3010.
constexpr unsigned char kIconMarker[48] = {
    0x80, 0x80, 0xFF, 0x6B, 0x6B, 0xFF, 0x6B, 0x6B, 0xFF, 0x6B, 0x6B, 0x57, 0x25, 0xFF, 0x57, 0x25,
    0xFF, 0x57, 0x25, 0xFF, 0x73, 0xFF, 0x48, 0x73, 0xFF, 0x48, 0x73, 0xFF, 0x48, 0x6B, 0xFF, 0xFF,
    0x6B, 0xFF, 0xFF, 0x6B, 0xFF, 0xFF, 0xFF, 0xFF, 0x48, 0xFF, 0xFF, 0x48, 0xFF, 0xFF, 0x48, 0xFF};

// The whole file, or EBuildError naming `what` and the system's reason.
std::string ReadWhole(const std::string& path, const std::string& what) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EBuildError("Cannot open " + what + " \"" + path + "\": " + std::strerror(errno));
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EBuildError("Cannot read " + what + " \"" + path + "\"");
    return data;
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A program name must stay a plain file name inside the exe folder.
void CheckProgramName(const std::string& name) {
    if (name.empty())
        throw EBuildError("No program file name is set (option \"Produced exe-file\")");
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw EBuildError("Invalid program file name \"" + name + "\": it must be a plain file name");
}

} // namespace

std::int64_t FindIconPixels(std::string_view program) {
    const auto size = static_cast<std::int64_t>(program.size());
    std::int64_t found = -1;
    for (int k = 1; k <= kBlocks; ++k) {
        const std::int64_t p = size - static_cast<std::int64_t>(kBlock) * k;
        if (p + static_cast<std::int64_t>(kBlock) <= 0)
            break;
        for (std::int64_t i = 0; i <= static_cast<std::int64_t>(kBlock - sizeof kIconMarker); ++i) {
            const std::int64_t at = p + i;
            if (at < 0)
                continue;
            if (std::memcmp(program.data() + at, kIconMarker, sizeof kIconMarker) != 0)
                continue;
            const std::int64_t pixels = at - static_cast<std::int64_t>(kMarkerOffset);
            if (pixels >= 0 && pixels + static_cast<std::int64_t>(kPixelBytes + kMaskBytes) <= size)
                found = pixels;
            break; // the first match of a block counts
        }
    }
    return found;
}

bool PatchIcon(std::string& program, const std::string& bmpPath) {
    std::error_code ec;
    if (!fs::is_regular_file(bmpPath, ec) || ::access(bmpPath.c_str(), R_OK) != 0)
        return false;
    const std::int64_t pixels = FindIconPixels(program);
    if (pixels < 0)
        return false;
    QImage picture(QString::fromStdString(bmpPath), "BMP");
    if (picture.isNull())
        throw EBuildError("The program icon \"" + bmpPath + "\" is not a valid bitmap");
    picture = picture.convertToFormat(QImage::Format_RGB888);
    // 32 x 32 without scaling: a larger picture keeps its top-left corner; a smaller one is padded
    // with black.
    QImage icon(32, 32, QImage::Format_RGB888);
    icon.fill(Qt::black);
    for (int y = 0; y < std::min(32, picture.height()); ++y)
        for (int x = 0; x < std::min(32, picture.width()); ++x)
            icon.setPixel(x, y, picture.pixel(x, y));

    std::size_t at = static_cast<std::size_t>(pixels);
    for (int r = 0; r < 32; ++r) {
        for (int x = 0; x < 32; ++x) {
            const QRgb c = icon.pixel(x, 31 - r);
            program[at++] = static_cast<char>(qBlue(c));
            program[at++] = static_cast<char>(qGreen(c));
            program[at++] = static_cast<char>(qRed(c));
        }
    }
    program.replace(at, kMaskBytes, kMaskBytes, '\0'); // the mask: every pixel opaque
    return true;
}

std::string MakePackage(const std::string& projectFolder) {
    TMemoryStream archive;
    {
        TZIPStrPack pack(&archive);
        pack.AddContent(TProjectBuilder::kProjectPathEntry, projectFolder);
        pack.Close();
    }
    std::string package = archive.Bytes();
    PutU32(package, static_cast<std::uint32_t>(package.size()));
    package += TProjectBuilder::kMarker;
    return package;
}

TProjectBuilder::TProjectBuilder(std::string loaderFolder) : loaderFolder_(std::move(loaderFolder)) {
    if (!loaderFolder_.empty() && loaderFolder_.back() != '/')
        loaderFolder_ += '/';
}

std::string TProjectBuilder::BuildProject(TKSProject& project) {
    const std::string prjPath = project.PrjPath();
    if (prjPath.empty())
        throw EBuildError("No project is open");
    const std::string exeName = project.Store.ReadString("Build.ExeName");
    CheckProgramName(exeName);

    const std::string outFolder = prjPath + "exe";
    std::error_code ec;
    fs::create_directory(outFolder, ec); // existing (or failing here) is not an error yet
    const std::string programPath = outFolder + "/" + exeName;

    std::string program = ReadWhole(loaderFolder_ + kLoaderName, "the loader");
    try {
        PatchIcon(program, prjPath + "appicon.bmp");
        program += MakePackage(prjPath + "/");
    } catch (const EBuildError&) {
        throw;
    } catch (const std::exception& e) {
        throw EBuildError(std::string("Cannot make the program: ") + e.what());
    }
    // Written beside and then moved over the old program, so a program that still runs keeps its
    // file and a failed build leaves the old program whole.
    const std::string err = WriteFileAtomically(programPath, program, 0777);
    if (!err.empty())
        throw EBuildError(err);

    // Everything else in the loader folder (the engine module, the engine library when it is
    // delivered there) goes beside the program. A file that cannot be copied is noted in the log only.
    for (fs::directory_iterator it(loaderFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        const std::string name = it->path().filename().string();
        if (name == kLoaderName || !it->is_regular_file(fileEc))
            continue;
        try {
            const std::string data = ReadWhole(it->path().string(), "the engine file");
            struct stat st {};
            const int mode =
                ::stat(it->path().c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0644;
            const std::string copyErr = WriteFileAtomically(outFolder + "/" + name, data, mode);
            if (!copyErr.empty())
                multilog::LogLine("Build: " + copyErr);
        } catch (const EBuildError& e) {
            multilog::LogLine(std::string("Build: ") + e.what());
        }
    }

    const int build = project.Store.ReadInteger("Version.Build");
    project.Store.WriteInteger("Version.Build", build < std::numeric_limits<int>::max() ? build + 1 : build);
    return programPath;
}
