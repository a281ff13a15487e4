// tavrel-cli pack --game RES --out FILE: a mod pack of every frame that differs from its
// original (kept originals, or the same archive below --against).
#include <cstdio>
#include <new>

#include "ModPackCommands.h"
#include "base/Utf8Path.h"
#include "modpack/ModPack.h"

namespace tavrel::cli {

int RunPack(const PackArgs& args) {
    PackRequest request;
    request.res = PathFromUtf8(args.game);
    request.out = PathFromUtf8(args.out);
    request.against = args.against.empty() ? std::filesystem::path() : PathFromUtf8(args.against);
    request.program_dir = args.program_dir;
    request.title = args.title;
    request.author = args.author;
    request.with_originals = args.with_originals;
    auto report = MakePack(request);
    if (!report) {
        std::fprintf(stderr, "pack: %s\n", ErrorText(report).c_str());
        return kFatal;
    }
    for (const std::string& note : report->notes) std::fprintf(stderr, "note: %s\n", note.c_str());
    std::printf("packed %zu frames of %zu archives into %s\n", report->frames, report->archives,
                args.out.c_str());
    return kOk;
}

}  // namespace tavrel::cli
