// tavrel-cli apply / unapply FILE --game RES: a mod pack put into a game folder, or taken
// out again. Every frame is reported on a line of its own.
#include <cstdio>

#include "ModPackCommands.h"
#include "base/Utf8Path.h"
#include "modpack/ModPack.h"

namespace tavrel::cli {

namespace {

int Run(const ApplyArgs& args, bool apply) {
    ApplyRequest request;
    request.pack = PathFromUtf8(args.pack);
    request.res = PathFromUtf8(args.game);
    request.program_dir = args.program_dir;
    request.dry_run = args.dry_run;
    request.force = args.force;
    const char* command = apply ? "apply" : "unapply";
    auto report = apply ? ApplyPack(request) : UnapplyPack(request);
    if (!report) {
        std::fprintf(stderr, "%s: %s\nnothing was changed by the refused step\n", command,
                     ErrorText(report).c_str());
        return kFatal;
    }
    for (const FrameOutcome& f : report->frames) {
        std::printf("%s%-16s %s%s%s\n", args.dry_run ? "would " : "", FrameActionName(f.action),
                    FrameName(f.frame).c_str(), f.reason.empty() ? "" : ": ", f.reason.c_str());
    }
    for (const std::string& name : report->saved) std::printf("saved %s\n", name.c_str());
    return report->Refused() ? kRefused : kOk;
}

}  // namespace

int RunApply(const ApplyArgs& args) { return Run(args, true); }
int RunUnapply(const ApplyArgs& args) { return Run(args, false); }

}  // namespace tavrel::cli
