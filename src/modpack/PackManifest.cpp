/*
 * Writes a pack's manifest as JSON and reads one back with strict checks. ManifestText turns each
 * PackFrame into an object with the header as hex. ParseManifest caps the text's size and nesting
 * before parsing, then reads the top fields and each frame through Fields, which keeps the first
 * wrong field and makes later reads return defaults. Each frame is then checked against its own
 * header by FrameProblem and against earlier frames for duplicates, so every parsed frame's size
 * fits its class and levels.
 */
#include "modpack/PackManifest.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "modpack/EntryName.h"
#include "modpack/FrameFile.h"

namespace tavrel {

namespace {

using Json = nlohmann::json;

constexpr int kMaxNesting = 32;  // the manifest is three levels deep

std::string Hex(ByteView bytes) {
    std::string text(2 * bytes.size(), '0');
    // Each byte gives two lower-case digits, such as "0a" for 0x0a, the form IsHex and Digest
    // accept.
    for (std::size_t i = 0; i < bytes.size(); ++i) std::snprintf(&text[2 * i], 3, "%02x", bytes[i]);
    return text;
}

bool IsHex(const std::string& text) {
    // Only lower-case digits pass, and an empty text passes too; lengths are checked by the
    // callers.
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

Bytes FromHex(const std::string& text) {
    // Callers make sure the length is even before this runs; each pair of digits becomes one byte.
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// True when brackets nest deeper than kMaxNesting (strings skipped): such a text is refused
// before the parser builds it.
bool NestsTooDeep(ByteView text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (const std::uint8_t c : text) {
        if (in_string) {
            // A character after a backslash is skipped, so an escaped quote does not end the
            // string and its brackets stay ignored.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With kMaxNesting at 32, a 33rd open bracket returns true at once, without scanning
            // the rest.
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Reading one object's fields, failing with "<where>: <field> ..." on the first wrong one.
class Fields {
public:
    Fields(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}
    const std::string& problem() const { return problem_; }

    std::string Text(const char* name, bool required = true) {
        const Json* value = Find(name, required);
        if (!value) return {};
        // The comma operator records the problem and then returns an empty text.
        if (!value->is_string()) return Wrong(name, "is not a text"), std::string();
        return value->get<std::string>();
    }
    std::uint64_t Number(const char* name, std::uint64_t low, std::uint64_t high,
                         bool required = true) {
        const Json* value = Find(name, required);
        if (!value) return 0;
        // Only unsigned JSON integers pass: negative numbers and fractions are refused, and the
        // range below is inclusive.
        if (!value->is_number_unsigned()) return Wrong(name, "is not a whole number"), 0;
        const std::uint64_t n = value->get<std::uint64_t>();
        if (n < low || n > high) {
            Wrong(name, "is outside " + std::to_string(low) + ".." + std::to_string(high));
            return 0;
        }
        return n;
    }
    std::string Digest(const char* name) {
        std::string text = Text(name);
        // A missing or non-text value already recorded a problem, which this check leaves in
        // place.
        if (problem_.empty() && (text.size() != 64 || !IsHex(text)))
            Wrong(name, "is not 64 lower-case hex digits");
        return text;
    }
    std::string FileName(const char* name, bool required = true) {
        std::string text = Text(name, required);
        // An optional name left out comes back empty and is not checked as a path.
        if (!problem_.empty() || text.empty()) return text;
        if (const std::string why = EntryNameProblem(text); !why.empty())
            Wrong(name, "\"" + text + "\" has " + why);
        return text;
    }
    void Wrong(const std::string& name, const std::string& what) {
        // Only the first problem is kept, so a batch of reads can be checked once at the end.
        if (problem_.empty()) problem_ = where_ + ": \"" + name + "\" " + what;
    }

private:
    const Json* Find(const char* name, bool required) {
        // Once a problem is set, every later read finds nothing and returns its default.
        if (!problem_.empty()) return nullptr;
        const auto it = object_.find(name);
        if (it == object_.end()) {
            if (required) problem_ = where_ + ": \"" + name + "\" is missing";
            return nullptr;
        }
        return &*it;
    }
    const Json& object_;
    std::string where_;
    std::string problem_;
};

std::optional<PixelClass> PixelClassNamed(const std::string& name) {
    for (const PixelClass c : {PixelClass::Bgra32, PixelClass::Dxt1, PixelClass::Dxt5})
        if (name == PixelClassName(c)) return c;
    return std::nullopt;
}

// The frame's own fields agree: the header is an entry header of this size and class, and
// the entry's size is what its file can hold.
std::string FrameProblem(const PackFrame& f) {
    const TextureInfo info = ReadTextureInfo(f.header);
    // ReadTextureInfo works out the header length from the bytes themselves; a hex header of any
    // other length is refused.
    if (static_cast<std::size_t>(info.header_length) != f.header.size())
        return "\"header\" is not an entry header of its length";
    if (info.width != f.width || info.height != f.height || info.pixel_class != f.pixel_class)
        return "\"header\" does not give the frame's width, height and pixel class";
    // Checked before FrameFileFits, which subtracts the header size from the size.
    if (f.size < f.header.size()) return "\"size\" is smaller than the header";
    if (!FrameFileFits(f)) return "\"size\" does not fit the frame's size, class and levels";
    return {};
}

}  // namespace

std::string FrameName(const PackFrame& frame) {
    return frame.archive + " block " + std::to_string(frame.block) + " frame " +
           std::to_string(frame.frame);
}

std::string ManifestText(const PackManifest& manifest) {
    Json frames = Json::array();
    for (const PackFrame& f : manifest.frames) {
        Json j = {{"archive", f.archive},
                  {"block", f.block},
                  {"frame", f.frame},
                  {"width", f.width},
                  {"height", f.height},
                  {"pixel_class", PixelClassName(f.pixel_class)},
                  {"levels", f.levels},
                  {"header", Hex(f.header)},
                  {"size", f.size},
                  {"file", f.file},
                  {"original_sha256", f.original_sha256},
                  {"new_sha256", f.new_sha256},
                  {"original_size", f.original_size}};
        // original_file is written only when an original was packed, and ParseManifest reads it as
        // optional.
        if (!f.original_file.empty()) j["original_file"] = f.original_file;
        frames.push_back(std::move(j));
    }
    const Json root = {{"format", "tavrel-modpack"}, {"format_version", manifest.format_version},
                       {"title", manifest.title},    {"author", manifest.author},
                       {"tool", manifest.tool},      {"frames", std::move(frames)}};
    // A title or name that is not valid UTF-8 gets U+FFFD in place of its stray bytes.
    return root.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Result<PackManifest> ParseManifest(ByteView text) {
    // The size cap and nesting scan come first, so the parser never sees an over-large or
    // over-deep text.
    if (text.size() > kMaxManifestBytes) return MakeError("manifest.json: larger than 8 MiB");
    if (NestsTooDeep(text)) return MakeError("manifest.json: nested too deeply");
    // With exceptions off, bad JSON yields a discarded value instead of throwing.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return MakeError("manifest.json: not a JSON object");
    PackManifest manifest;
    Fields top(root, "manifest.json");
    // Text returns an empty string when it fails, so the format message is only added when no
    // earlier problem was recorded.
    if (top.Text("format") != "tavrel-modpack" && top.problem().empty())
        top.Wrong("format", "is not \"tavrel-modpack\"");
    // Versions from 1 up to kPackFormatVersion are accepted.
    manifest.format_version = static_cast<int>(top.Number("format_version", 1, kPackFormatVersion));
    manifest.title = top.Text("title", false);
    manifest.author = top.Text("author", false);
    manifest.tool = top.Text("tool", false);
    if (!top.problem().empty()) return MakeError(top.problem());
    const auto frames = root.find("frames");
    if (frames == root.end() || !frames->is_array())
        return MakeError("manifest.json: \"frames\" is not a list");
    if (frames->size() > kMaxPackFrames)
        return MakeError("manifest.json: more than " + std::to_string(kMaxPackFrames) + " frames");
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        const Json& j = (*frames)[i];
        const std::string where = "manifest.json frames[" + std::to_string(i) + "]";
        if (!j.is_object()) return MakeError(where + ": not an object");
        Fields in(j, where);
        PackFrame f;
        f.archive = in.FileName("archive");
        f.block = static_cast<std::uint32_t>(in.Number("block", 1, 0xFFFFFFFFu));
        f.frame = static_cast<std::uint32_t>(in.Number("frame", 1, 0xFFFFFFFFu));
        f.width = static_cast<std::int32_t>(in.Number("width", 1, 32768));
        f.height = static_cast<std::int32_t>(in.Number("height", 1, 32768));
        const std::string class_name = in.Text("pixel_class");
        const auto pixel_class = PixelClassNamed(class_name);
        if (in.problem().empty() && !pixel_class) in.Wrong("pixel_class", "is not known");
        if (pixel_class) f.pixel_class = *pixel_class;
        f.levels = static_cast<int>(in.Number("levels", 0, 16));
        const std::string header = in.Text("header");
        // An empty header passes these checks and is refused below, after all fields are read; any
        // other must be 16 or 40 hex digits, 8 or 20 bytes.
        if (in.problem().empty() && header != "" && (header.size() != 16 && header.size() != 40))
            in.Wrong("header", "is not 8 or 20 bytes in hex");
        if (in.problem().empty() && !IsHex(header)) in.Wrong("header", "is not hex");
        // size must lie between 8 and kMaxPackEntryBytes; FrameProblem later also requires it to
        // cover the header.
        f.size = in.Number("size", 8, kMaxPackEntryBytes);
        f.file = in.FileName("file");
        f.original_sha256 = in.Digest("original_sha256");
        f.new_sha256 = in.Digest("new_sha256");
        f.original_size = in.Number("original_size", 0, kMaxPackEntryBytes);
        f.original_file = in.FileName("original_file", false);
        if (!in.problem().empty()) return MakeError(in.problem());
        if (header.empty()) return MakeError(where + ": \"header\" is empty");
        f.header = FromHex(header);
        if (const std::string why = FrameProblem(f); !why.empty())
            return MakeError(where + " (" + FrameName(f) + "): " + why);
        // Each archive, block and frame triple may appear only once; a second one fails the whole
        // manifest.
        if (!seen.emplace(f.archive, f.block, f.frame).second)
            return MakeError(where + ": " + FrameName(f) + " is named twice");
        manifest.frames.push_back(std::move(f));
    }
    return manifest;
}

}  // namespace tavrel
