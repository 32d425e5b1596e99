#include "ide/project/ProjectBuilder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include "ide/app/DiskCopy.h"
#include "ide/project/KSProject.h"
#include "ide/project/PackageFiles.h"
#include "platform/QtText.h"
#include "shared/archive/CRC32.h"
#include "shared/archive/PKZIP.h"
#include "shared/files/SafeSave.h"
#include "shared/files/WholeFile.h"
#include "shared/files/WholeFile.h"
#include "shared/progdata/CarriedLibList.h"
#include "shared/text/AsciiText.h"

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
    std::string data;
    errno = 0;
    if (ReadWholeFile(path, data))
        return data;
    if (errno != 0)
        throw EBuildError("Cannot open " + what + " \"" + path + "\": " + std::strerror(errno));
    throw EBuildError("Cannot read " + what + " \"" + path + "\"");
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

// The engine files and modules a built program loads from beside itself, whether or not the loader
// folder holds them today.
constexpr const char* kFilesBesideProgram[] = {"libphp8.2.so", "libscrivel_php.so", "libscrivel_gui.so"};

// The program must not be one of the files written beside it, nor its own log file (the runtime writes
// the log at the program's path with ".log" for its extension). Names are compared ignoring letter case,
// as some file systems do.
void CheckNoCollision(const std::string& name, const std::vector<std::string>& besideProgram) {
    auto taken = [&name](const std::string& other) { return ascii::SameText(name, other); };
    const bool collides =
        std::any_of(std::begin(kFilesBesideProgram), std::end(kFilesBesideProgram), taken) ||
        std::any_of(besideProgram.begin(), besideProgram.end(), taken);
    if (collides)
        throw EBuildError("Invalid program file name \"" + name +
                          "\": the builder writes a file of that name beside the program");
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && ascii::SameText(name.substr(dot), ".log"))
        throw EBuildError("Invalid program file name \"" + name + "\": the program's log file has that name");
}

// The output folder must lie inside the project folder: an "exe" that is a link to somewhere else is
// refused rather than written through.
void CheckOutputFolder(const std::string& prjPath, const std::string& outFolder) {
    std::error_code ec;
    if (!fs::is_symlink(outFolder, ec))
        return;
    std::error_code ec1, ec2;
    const fs::path base = fs::weakly_canonical(fs::path(prjPath).parent_path(), ec1);
    const fs::path target = fs::weakly_canonical(outFolder, ec2);
    const fs::path rel = target.lexically_relative(base);
    if (ec1 || ec2 || rel.empty() || rel == "." || *rel.begin() == "..")
        throw EBuildError("The output folder \"" + outFolder +
                          "\" is a link to a place outside the project folder; nothing was built");
}

// The part of a stream from `start` on, seen as a stream of its own: the package is written straight
// behind the loader in the program file, with offsets that count from the package's first byte.
class TPackageView final : public TStream {
public:
    TPackageView(TStream& base, std::int64_t start) : base_(base), start_(start) { base_.SetPosition(start); }
    std::size_t Read(void* buffer, std::size_t count) override { return base_.Read(buffer, count); }
    void Write(const void* buffer, std::size_t count) override { base_.Write(buffer, count); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t from = origin == TSeekOrigin::Begin     ? start_
                                  : origin == TSeekOrigin::Current ? base_.Position()
                                                                   : base_.Size();
        if (from + offset < start_)
            throw EStreamError("Cannot seek before the start of the package");
        return base_.Seek(from + offset, TSeekOrigin::Begin) - start_;
    }
    std::int64_t Size() override { return base_.Size() - start_; }
    void SetSize(std::int64_t size) override { base_.SetSize(start_ + size); }

private:
    TStream& base_;
    std::int64_t start_;
};

// One project file into the package. It is opened without blocking and must be a regular file (a pipe
// put in its place since the files were collected is refused, never waited on); its size before and
// after packing must be what the entry holds, so a file that changes meanwhile fails the build.
void PackFile(TZIPStrPack& pack, const TPackageFile& file) {
    const int fd = ::open(file.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EBuildError("Cannot read the project file \"" + file.Name + "\": " + std::strerror(errno));
    const files::TFd guard(fd);
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode))
        throw EBuildError("The project file \"" + file.Name + "\" is not a regular file");
    // The same open file, read through the stream (a regular file: opening it again cannot block).
    TFileStream content("/proc/self/fd/" + std::to_string(fd), TFileStream::Mode::Read);
    pack.AddStream(file.Name, content, TZIPMethod::Deflated);
    struct stat after {};
    const std::uint32_t packed = pack.Zip().Entries().back().UncompressedSize;
    if (::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
        static_cast<std::int64_t>(packed) != static_cast<std::int64_t>(before.st_size) ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        throw EBuildError("The project file \"" + file.Name +
                          "\" changed while it was packed; build again once it is complete");
}

// Where the engine library is looked for when the loader folder does not deliver it.
constexpr const char* kSystemLibraryFolders[] = {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/",
                                                 "/usr/local/lib/"};

// The libraries a one-file program carries: every file of the loader folder that a folder-mode build
// would copy beside the program, and the engine library from the system when the loader folder lacks
// it. Sorted by name.
std::vector<TPackageFile> LibrariesToCarry(const std::string& loaderFolder,
                                           const std::vector<std::string>& besideProgram) {
    std::vector<TPackageFile> libs;
    for (const std::string& name : besideProgram)
        libs.push_back({name, loaderFolder + name});
    const std::string engine = kFilesBesideProgram[0];
    if (std::none_of(libs.begin(), libs.end(), [&](const TPackageFile& f) { return f.Name == engine; })) {
        std::error_code ec;
        for (const char* folder : kSystemLibraryFolders) {
            if (fs::is_regular_file(folder + engine, ec)) {
                libs.push_back({engine, folder + engine});
                break;
            }
        }
        if (libs.empty() || libs.back().Name != engine)
            throw EBuildError("Cannot find the engine library \"" + engine +
                              "\" for the program to carry (not in the loader folder nor the system's)");
    }
    std::sort(libs.begin(), libs.end(),
              [](const TPackageFile& a, const TPackageFile& b) { return a.Name < b.Name; });
    return libs;
}

// The carried libraries into the package, deflated, then their list (sizes and CRC-32s), which the
// loader checks each library against before loading it.
void PackLibraries(TZIPStrPack& pack, const std::vector<TPackageFile>& libs) {
    std::vector<carriedlibs::TCarriedLib> list;
    for (const TPackageFile& lib : libs) {
        if (!carriedlibs::PlainName(lib.Name))
            throw EBuildError("The library \"" + lib.Name + "\" has a name a program cannot carry");
        const std::string bytes = ReadWhole(lib.Path, "the library");
        pack.AddContent(carriedlibs::kEntryPrefix + lib.Name, bytes, TZIPMethod::Deflated);
        list.push_back({lib.Name, bytes.size(), TCRC32::Of(bytes.data(), bytes.size())});
    }
    pack.AddContent(carriedlibs::kListEntry, carriedlibs::FormatList(list), TZIPMethod::Stored);
}

// Appends a standalone package to `program` (positioned at its end): the empty project-folder entry,
// then every file, deflated and read in pieces, then the carried libraries and their list; then the
// package length and the marker.
void AppendStandalonePackage(TStream& program, const std::vector<TPackageFile>& files,
                             const std::vector<TPackageFile>& libs) {
    const std::int64_t start = program.Position();
    {
        TPackageView view(program, start);
        TZIPStrPack pack(&view);
        pack.AddContent(TProjectBuilder::kProjectPathEntry, "");
        for (const TPackageFile& file : files)
            PackFile(pack, file);
        PackLibraries(pack, libs);
        pack.Close();
    }
    const std::int64_t size = program.Size() - start;
    if (size > INT32_MAX)
        throw EBuildError("The package would hold " + std::to_string(size) +
                          " bytes; a program's package holds less than 2 GiB");
    std::string trailer;
    PutU32(trailer, static_cast<std::uint32_t>(size));
    trailer += TProjectBuilder::kMarker;
    program.Seek(0, TSeekOrigin::End);
    program.WriteString(trailer);
}

} // namespace

std::int64_t FindIconPixels(std::string_view program) {
    const auto size = static_cast<std::int64_t>(program.size());
    std::int64_t found = -1;
    for (int k = 1; k <= kBlocks; ++k) {
        const std::int64_t p = size - static_cast<std::int64_t>(kBlock) * k;
        if (p + static_cast<std::int64_t>(kBlock) <= 0)
            break;
        // Offsets 0 to 4047: a marker that would start in the last 48 bytes of a block is not found.
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(kBlock - sizeof kIconMarker); ++i) {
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
    QImage picture(platform::ToQt(bmpPath), "BMP");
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
    notes_.clear();
    const std::string prjPath = project.PrjPath();
    if (prjPath.empty())
        throw EBuildError("No project is open");
    const std::string exeName = project.Store.ReadString("Build.ExeName");
    CheckProgramName(exeName);

    // Everything else in the loader folder (the engine module, the engine library when it is delivered
    // there) goes beside the program.
    std::vector<std::string> besideProgram;
    std::error_code ec;
    for (fs::directory_iterator it(loaderFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        const std::string name = it->path().filename().string();
        if (name != kLoaderName && it->is_regular_file(fileEc))
            besideProgram.push_back(name);
    }
    CheckNoCollision(exeName, besideProgram);

    const std::string outFolder = prjPath + "exe";
    CheckOutputFolder(prjPath, outFolder);
    const bool standalone = standalone_.value_or(project.Store.ReadBool(kStandaloneKey));
    TPackageContent content;
    // A standalone program is one file: the engine files travel inside its package, none beside it.
    std::vector<TPackageFile> carried;
    if (standalone) {
        content = CollectPackageFiles(prjPath, fs::path(project.FileName()).filename().string());
        carried = LibrariesToCarry(loaderFolder_, besideProgram);
        besideProgram.clear();
    }
    fs::create_directory(outFolder, ec); // existing (or failing here) is not an error yet
    const std::string programPath = outFolder + "/" + exeName;

    std::string program = ReadWhole(loaderFolder_ + kLoaderName, "the loader");
    try {
        PatchIcon(program, prjPath + "appicon.bmp");
        if (!standalone)
            program += MakePackage(prjPath + "/");
    } catch (const EBuildError&) {
        throw;
    } catch (const std::exception& e) {
        throw EBuildError(std::string("Cannot make the program: ") + e.what());
    }

    // The files beside the program first: a program without its engine cannot run, so a copy that
    // fails fails the build, and the previous program stays as it was. A copy that already holds the
    // same bytes is left alone. Links are replaced, never written through.
    for (const std::string& name : besideProgram) {
        const std::string source = loaderFolder_ + name;
        const std::string target = outFolder + "/" + name;
        const std::string data = ReadWhole(source, "the engine file");
        std::string present;
        if (!fs::is_symlink(target, ec) && ReadWholeFile(target, present) && present == data)
            continue;
        struct stat st {};
        const int mode = ::stat(source.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : 0644;
        const std::string err = WriteFileAtomically(target, data, mode, TLinkWrite::Replace);
        if (!err.empty())
            throw EBuildError("Cannot copy the engine file beside the program: " + err);
    }

    // Written beside and then moved over the old program, so a program that still runs keeps its
    // file and a failed build leaves the old program whole. A standalone package is written straight
    // into the new file, one project file at a time.
    std::string err;
    if (!standalone) {
        err = WriteFileAtomically(programPath, program, 0777, TLinkWrite::Replace);
    } else {
        try {
            err = WriteFileAtomicallyWith(
                programPath,
                [&](const std::string& temp) {
                    TFileStream file(temp, TFileStream::Mode::ReadWrite);
                    file.WriteString(program);
                    AppendStandalonePackage(file, content.Files, carried);
                    file.Flush();
                },
                0777, TLinkWrite::Replace);
        } catch (const EBuildError&) {
            throw;
        } catch (const std::exception& e) {
            throw EBuildError(std::string("Cannot write the program's package: ") + e.what());
        }
    }
    if (!err.empty())
        throw EBuildError(err);
    // Copies that an earlier folder-mode build wrote beside the program would be loaded instead of the
    // ones it carries: they go (the builder reserves these names in the output folder).
    for (const TPackageFile& lib : carried) {
        const std::string stale = outFolder + "/" + lib.Name;
        if (fs::is_symlink(stale, ec) || fs::is_regular_file(stale, ec))
            fs::remove(stale, ec);
    }
    notes_ = std::move(content.Notes);

    const int build = project.Store.ReadInteger("Version.Build");
    project.Store.WriteInteger("Version.Build", build < std::numeric_limits<int>::max() ? build + 1 : build);
    return programPath;
}
