/*
 * Checks that names read from a pack or joined to a game folder are plain relative paths, and
 * turns an archive name into a file path under a folder. EntryNameProblem returns a phrase for the
 * first rule a name breaks, or an empty string. ArchiveBelow builds on it, adding an extension
 * test, a test that the resolved path stays inside the folder and a test that a file exists there.
 */
#include "modpack/EntryName.h"

#include <algorithm>
#include <system_error>

#include "archive/DurableFile.h"
#include "base/Utf8Path.h"

namespace tavrel {

namespace {

constexpr std::size_t kMaxNameLength = 1024;

std::string Lower(std::string text) {
    // Only ASCII A–Z are folded; bytes of 0x80 and above pass unchanged, so multi-byte UTF-8
    // sequences stay intact.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

}  // namespace

std::string EntryNameProblem(const std::string& name) {
    if (name.empty()) return "an empty name";
    if (name.size() > kMaxNameLength) return "a name longer than 1024 bytes";
    if (name.front() == '/') return "an absolute path";
    // A colon as second byte, as in "c:x", is reported as a drive letter before the general colon
    // test can give its message.
    if (name.size() >= 2 && name[1] == ':') return "a drive letter";
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "a control character in the name";
        if (c == '\\') return "a backslash in the name";
        if (c == ':') return "a colon in the name";
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") return "a \"..\" part";
        if (part == ".") return "a \".\" part";
        // Parts are split on '/': "a//b" fails here with an empty middle part, while "a/" passes
        // because its empty last part ends at the name's end.
        if (part.empty() && end != name.size()) return "an empty part";
        start = end + 1;
    }
    return {};
}

bool IsArchiveFileName(const std::filesystem::path& path) {
    const std::string tail = Lower(PathToUtf8(path.extension()));
    return tail == ".bin" || tail == ".kx4";
}

Result<std::filesystem::path> ArchiveBelow(const std::filesystem::path& res,
                                           const std::string& relative) {
    namespace fs = std::filesystem;
    if (const std::string problem = EntryNameProblem(relative); !problem.empty())
        return MakeError("archive \"" + relative + "\": " + problem);
    if (relative.back() == '/' || !IsArchiveFileName(PathFromUtf8(relative)))
        return MakeError("archive \"" + relative + "\": not an archive file name (.bin, .kx4)");
    const fs::path path = res / PathFromUtf8(relative);
    std::error_code ec;
    // Both res and the joined path are made absolute and resolved the same way, so ".." parts or
    // links under res are compared by the folders they finally reach.
    const fs::path real_res = fs::weakly_canonical(fs::absolute(res, ec), ec);
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return MakeError("archive \"" + relative + "\": " + ec.message());
    const auto [res_end, real_at] =
        std::mismatch(real_res.begin(), real_res.end(), real.begin(), real.end());
    // Containment holds only when every component of the resolved res matches the start of the
    // resolved path; a mismatch before res ends means the path leads elsewhere.
    if (res_end != real_res.end())
        return MakeError("archive \"" + relative + "\" leads outside " + PathToUtf8(res));
    if (KindOf(path) != PathKind::File)
        return MakeError("archive \"" + relative + "\" is not a file in " + PathToUtf8(res));
    return path;
}

}  // namespace tavrel
