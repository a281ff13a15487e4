// tavrel-cli make-demo DIR [--small]: writes the demo game folder DIR/RES.

#include <chrono>
#include <cstdio>
#include <system_error>

#include "CliCommand.h"
#include "base/Utf8Path.h"
#include "demo/DemoGame.h"

namespace tavrel::cli {

int RunMakeDemo(const MakeDemoArgs& args) {
    const std::filesystem::path dir = PathFromUtf8(args.dir);
    // The demo never writes over a game folder, real or an earlier demo.
    std::error_code ec;
    const std::filesystem::path res = dir / "RES";
    // Only a missing RES or an empty RES directory passes; a file named RES, or a folder with
    // anything in it, is refused. With the error_code overloads a failing exists() returns false,
    // so a RES that cannot be checked counts as missing.
    if (std::filesystem::exists(res, ec) &&
        !(std::filesystem::is_directory(res, ec) && std::filesystem::is_empty(res, ec))) {
        std::fprintf(stderr, "make-demo: %s is not empty; choose a new folder\n",
                     PathToUtf8(res).c_str());
        return kFatal;
    }
    // --small writes the Fixture size instead of Full.
    const auto size = args.small ? demo::DemoSize::Fixture : demo::DemoSize::Full;
    // The timing starts after the check and covers only the writing of the demo.
    const auto start = std::chrono::steady_clock::now();
    const demo::DemoResult result = demo::WriteDemoGame(dir, size);
    if (!result.ok) {
        std::fprintf(stderr, "make-demo: %s\n", result.error.c_str());
        return kFatal;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("wrote %zu files (%ju bytes, %zu pictures) below %s in %.2f s\n", result.files,
                result.bytes, result.frames, PathToUtf8(dir / "RES").c_str(), seconds);
    return kOk;
}

}  // namespace tavrel::cli
