#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CliCommand.h"

// tavrel-cli's mod pack commands (built where libzip is found): pack, apply, unapply,
// packinfo, and revert, which puts the kept originals back.
namespace tavrel::cli {

// pack --game RES --out FILE [--title T] [--author A] [--against PRISTINE_RES]
// [--with-originals]
struct PackArgs : Args {
    std::string game;
    std::string out;
    std::string title;
    std::string author;
    std::string against;
    bool with_originals = false;
};
int RunPack(const PackArgs& args);

// apply FILE --game RES [--dry-run] [--force]; unapply FILE --game RES [--dry-run].
// Exit 0 when every frame was applied (restored) or already was, 3 when some were refused,
// 1 on an error (nothing of a refused pack is written).
struct ApplyArgs : Args {
    std::string pack;
    std::string game;
    bool dry_run = false;
    bool force = false;
};
int RunApply(const ApplyArgs& args);
int RunUnapply(const ApplyArgs& args);

// packinfo FILE [--game RES] [--json]: the manifest, and with --game what apply would do.
struct PackInfoArgs : Args {
    std::string pack;
    std::string game;
    bool json = false;
};
int RunPackInfo(const PackInfoArgs& args);

// revert ARCHIVE [--block B [--frame F]]: the kept originals become temporary copies.
struct RevertArgs : Args {
    std::string archive;
    std::optional<std::uint32_t> block;
    std::optional<std::uint32_t> frame;
};
int RunRevert(const RevertArgs& args);

}  // namespace tavrel::cli
