// tavrel-cli packinfo FILE [--game RES] [--json]: what a mod pack holds, and with --game what
// apply would do to that game folder.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "JsonOutput.h"
#include "ModPackCommands.h"
#include "base/Utf8Path.h"
#include "modpack/ModPack.h"
#include "modpack/PackReader.h"

namespace tavrel::cli {

int RunPackInfo(const PackInfoArgs& args) {
    // The pack is opened here only for its manifest; ApplyPack works out the plan below from the
    // same path.
    auto reader = PackReader::Open(PathFromUtf8(args.pack));
    if (!reader) {
        std::fprintf(stderr, "packinfo: %s\n", ErrorText(reader).c_str());
        return kFatal;
    }
    // A reference into the reader, which stays alive until the function returns.
    const PackManifest& m = (*reader)->manifest();
    std::optional<ApplyReport> plan;
    if (!args.game.empty()) {
        ApplyRequest request;
        request.pack = PathFromUtf8(args.pack);
        request.res = PathFromUtf8(args.game);
        request.program_dir = args.program_dir;
        // A dry run, so the plan lists what apply would do to each frame without writing to the
        // game folder.
        request.dry_run = true;
        auto planned = ApplyPack(request);
        // A failing plan stops the whole command with kFatal, even though the manifest was read,
        // and nothing is printed on stdout.
        if (!planned) {
            std::fprintf(stderr, "packinfo: %s\n", ErrorText(planned).c_str());
            return kFatal;
        }
        plan = std::move(*planned);
    }
    if (args.json) {
        nlohmann::ordered_json frames = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < m.frames.size(); ++i) {
            const PackFrame& f = m.frames[i];
            nlohmann::ordered_json j = {
                {"archive", f.archive}, {"block", f.block},
                {"frame", f.frame},     {"width", f.width},
                {"height", f.height},   {"pixel_class", PixelClassName(f.pixel_class)},
                {"file", f.file},       {"with_original", !f.original_file.empty()}};
            frames.push_back(std::move(j));
        }
        nlohmann::ordered_json doc = {{"format_version", m.format_version},
                                      {"title", m.title},
                                      {"author", m.author},
                                      {"tool", m.tool},
                                      {"frames", std::move(frames)}};
        // The plan key is present only when --game was given.
        if (plan) {
            nlohmann::ordered_json actions = nlohmann::ordered_json::array();
            for (const FrameOutcome& f : plan->frames) {
                actions.push_back({{"archive", f.frame.archive},
                                   {"block", f.frame.block},
                                   {"frame", f.frame.frame},
                                   {"action", FrameActionName(f.action)},
                                   {"reason", f.reason}});
            }
            doc["plan"] = std::move(actions);
        }
        PrintJson(doc);
        // Refused frames in the plan still give exit 0, because packinfo only reports what apply
        // would do.
        return kOk;
    }
    std::printf("title: %s\nauthor: %s\ntool: %s\nformat version: %d\nframes: %zu\n",
                m.title.c_str(), m.author.c_str(), m.tool.c_str(), m.format_version,
                m.frames.size());
    for (const PackFrame& f : m.frames) {
        std::printf("  %s  %d x %d %s  %s%s\n", FrameName(f).c_str(), f.width, f.height,
                    PixelClassName(f.pixel_class), f.file.c_str(),
                    f.original_file.empty() ? "" : "  (original carried)");
    }
    if (plan) {
        std::printf("apply to %s would:\n", args.game.c_str());
        for (const FrameOutcome& f : plan->frames) {
            // A reason, when there is one, follows the frame name after a colon. The action name
            // is padded to 16 columns so the frame names line up.
            std::printf("  %-16s %s%s%s\n", FrameActionName(f.action), FrameName(f.frame).c_str(),
                        f.reason.empty() ? "" : ": ", f.reason.c_str());
        }
    }
    return kOk;
}

}  // namespace tavrel::cli
