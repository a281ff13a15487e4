// tavrel-cli's command line: every command with its arguments, parsed by CLI11. Anything the
// grammar does not know (a misspelt option, a number that is not one) stops the program with
// exit code 2 before a command runs.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "CliCommand.h"
#if TAVREL_WITH_MODPACK
#include "ModPackCommands.h"
#endif
#include "base/Utf8Path.h"
#include "browse/SettingsFile.h"

namespace tavrel::cli {
namespace {

// Runs the command that was parsed, given the program directory.
using Runner = std::function<int(const std::filesystem::path&)>;

// Decimal digits only, read in base 10 into 32 bits. CLI11's own integer reading takes the
// base from the prefix: "033" (as block numbers appear in batch file names) would be 27.
template <typename N = std::uint32_t>
std::optional<N> ReadDecimal(const std::string& text) {
    N value = 0;
    const char* end = text.data() + text.size();
    // std::from_chars in base 10 takes no prefix, no leading space and no sign for an unsigned
    // type. A value too large for N sets ec to result_out_of_range.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Trailing text also fails, through ptr != end. Examples: "033" gives 33; "12x" and "" give
    // nothing; "4294967296" overflows 32 bits and gives nothing.
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// A decimal number from `minimum` up, stored in `value`.
CLI::Option* AddNumber(CLI::App& command, const std::string& name, std::uint32_t& value,
                       std::uint32_t minimum, const std::string& help) {
    // The validator attached below rejects bad text before CLI11 calls this function, so the
    // unchecked dereference only sees text that parsed.
    CLI::Option* option = command.add_option_function<std::string>(
        name, [&value](const std::string& text) { value = *ReadDecimal(text); }, help);
    // The validator sees the raw text, and an empty returned string means the text is accepted.
    option->check(CLI::Validator(
        [minimum](std::string& text) -> std::string {
            const auto number = ReadDecimal(text);
            if (!number) return "not a decimal number: " + text;
            // With minimum 1, "0" is refused here as "counts from 1" and the command never runs.
            // Minimum 0 lets every 32-bit number through.
            if (*number < minimum) return "counts from " + std::to_string(minimum);
            return {};
        },
        ""));
    // type_name returns the option, so callers can chain ->required().
    return option->type_name("NUMBER");
}

#if TAVREL_WITH_MODPACK
// A decimal number from 1 up, stored in `value` when given.
void AddOptionalNumber(CLI::App& command, const std::string& name,
                       std::optional<std::uint32_t>& value, const std::string& help) {
    // The optional is set only when the option appears, so an absent --block or --frame stays
    // empty for RunRevert to tell apart.
    command
        .add_option_function<std::string>(
            name, [&value](const std::string& text) { value = *ReadDecimal(text); }, help)
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                const auto number = ReadDecimal(text);
                if (!number) return "not a decimal number: " + text;
                return *number < 1 ? "counts from 1" : "";
            },
            ""))
        ->type_name("NUMBER");
}
#endif

// A whole number written in decimal, with an optional sign, of any size: the batch export
// reads it with its own range rules.
const CLI::Validator kIntegerText(
    [](std::string& text) -> std::string {
        // digits holds 1 when a sign leads the text and 0 otherwise, and so marks where the run of
        // digits starts.
        const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        // A bare sign or empty text has no digits. "+12" and "-3" pass, and so does a twenty-digit
        // number, since no range is checked here.
        if (text.size() == digits) return "not a number: " + text;
        for (std::size_t i = digits; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return "not a number: " + text;
        }
        return {};
    },
    "");

// --max-output BYTES: a decimal number of bytes, stored in `limit`.
void AddByteLimit(CLI::App& command, std::optional<std::uint64_t>& limit) {
    // The callback stores ReadDecimal's optional as it is; without --max-output the limit is not
    // touched.
    command
        .add_option_function<std::string>(
            "--max-output",
            [&limit](const std::string& text) { limit = ReadDecimal<std::uint64_t>(text); },
            "decode at most BYTES of pictures (w * h * 4 each; default 4 GiB)")
        ->type_name("BYTES")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // Anything that does not fit 64 bits is refused, as is a sign or a suffix such as
                // "4G".
                if (ReadDecimal<std::uint64_t>(text)) return {};
                return "--max-output takes a number of bytes: " + text;
            },
            ""));
}

// --format bmp|png|dds in any letter case, stored in `format` (bmp when missing).
void AddFormat(CLI::App& command, PictureFileFormat& format) {
    command
        .add_option_function<std::string>(
            "--format",
            [&format](const std::string& text) { format = *PictureFileFormatNamed(text); },
            "file format of the pictures: bmp (default), png or dds")
        ->type_name("bmp|png|dds")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // Only names that PictureFileFormatNamed knows pass, which is what lets the
                // callback dereference its result unchecked.
                if (PictureFileFormatNamed(text)) return {};
                return "unknown format " + text + " (bmp, png or dds)";
            },
            ""));
}

// Adds command `name`; once it has been parsed, `run` runs `body` on `args`.
template <typename A>
CLI::App* AddCommand(CLI::App& app, Runner& run, const std::string& name, const std::string& help,
                     A& args, int (*body)(const A&)) {
    CLI::App* command = app.add_subcommand(name, help);
    // The callback runs only for the subcommand that was parsed. It does not run the command but
    // stores it in run, so the command runs after parsing has finished and --program-dir is known
    // wherever it appeared.
    command->callback([&run, &args, body] {
        // args is captured by reference: the argument structs are locals of RunMain, and run is
        // called before RunMain returns.
        run = [&args, body](const std::filesystem::path& program_dir) {
            // The program directory is set at call time, after parsing, because it is an option of
            // the top-level app that may come after the command.
            args.program_dir = program_dir;
            return body(args);
        };
    });
    return command;
}

// Every archive command takes the archive as a required positional argument, named ARCHIVE in the
// help.
void AddArchive(CLI::App& command, std::string& archive) {
    command.add_option("ARCHIVE", archive, "the archive file (.bin, .kx4)")
        ->type_name("FILE")
        ->required();
}

}  // namespace

// Arguments are UTF-8 (on Windows, ConsoleWin32.cpp converts the wide command line).
int RunMain(int argc, char** argv) {
    CLI::App app("Tavrel without a window: the same operations on the game's archive files.",
                 "tavrel-cli");
    app.footer(
        "Exit codes: 0 success, 1 error (message on stderr), 2 wrong usage, 3 some inputs "
        "refused.");
    // Exactly one command is required, so when parse returns without throwing, one command's
    // callback has set run.
    app.require_subcommand(1);
    app.fallthrough();  // --program-dir may also follow the command
    // Errors are printed in CLI11's short form, without the full help after them.
    app.failure_message(CLI::FailureMessage::simple);
    // Options begin with "-" on every system: "/Games/RES/Faces.bin" is a path.
    app.allow_windows_style_options(false);
    // The option is left empty when it is absent, and then the executable's folder is used.
    std::optional<std::string> program_dir;
    app.add_option("--program-dir", program_dir,
                   "program folder (temppacks/, Plugins/, Tavrel.ini); default: the "
                   "executable's folder")
        ->type_name("DIR");
    // run stays empty until a command's callback fills it during parsing.
    Runner run;

    // Each command has its own argument struct, which CLI11 fills as parsing goes and which is
    // handed to that command's Run function.
    InfoArgs info;
    CLI::App* c = AddCommand(app, run, "info", "entry table, recognised count, temporary copies",
                             info, RunInfo);
    AddArchive(*c, info.archive);
    c->add_flag("--json", info.json, "write JSON");

    FramesArgs frames;
    c = AddCommand(app, run, "frames", "frames of a block (its temporary copy when one exists)",
                   frames, RunFrames);
    AddArchive(*c, frames.archive);
    // frames counts blocks from 1 at parse time, so RunFrames only checks the upper bound.
    AddNumber(*c, "BLOCK", frames.block, 1, "block number, from 1")->required();
    c->add_flag("--json", frames.json, "write JSON");

    ExportArgs exports;
    c = AddCommand(app, run, "export",
                   "every frame of blocks A..B as DIR/%.5d_%.5d.bmp (or .png, .dds)", exports,
                   RunExport);
    AddArchive(*c, exports.archive);
    c->add_option("--out", exports.out, "folder for the pictures (must exist)")
        ->type_name("DIR")
        ->required();
    // --first and --last are only checked for integer shape here; their range is left to the
    // export.
    c->add_option("--first", exports.first, "first block (default 1)")
        ->type_name("INTEGER")
        ->check(kIntegerText);
    c->add_option("--last", exports.last, "last block (default the last)")
        ->type_name("INTEGER")
        ->check(kIntegerText);
    AddFormat(*c, exports.format);
    AddByteLimit(*c, exports.max_output);

    ReplaceArgs replace;
    c = AddCommand(
        app, run, "replace",
        "import FILE (BMP, PNG or DDS) into one frame (--force: the portrait import) and write the "
        "block's temporary copy",
        replace, RunReplace);
    AddArchive(*c, replace.archive);
    // Minimum 0 lets block and frame 0 through the parser, so RunReplace reports them against the
    // archive's actual range with kUsage.
    AddNumber(*c, "BLOCK", replace.block, 0, "block number, from 1")->required();
    AddNumber(*c, "FRAME", replace.frame, 0, "frame number, from 1")->required();
    c->add_option("FILE", replace.bitmap, "24- or 32-bit BMP, PNG or DDS file")
        ->type_name("PICTURE")
        ->required();
    c->add_flag("--force", replace.force,
                "forced portrait import (blocks 33..37 of a 49-block archive)");

    ImportArgs import;
    c = AddCommand(app, run, "import", "batch import of a folder, then rebuild the archive", import,
                   RunImport);
    AddArchive(*c, import.archive);
    c->add_option("--from", import.from, "folder of %.5d_%.5d.bmp (.png, .dds) files")
        ->type_name("DIR")
        ->required();

    SaveArgs save;
    c = AddCommand(app, run, "save",
                   "rebuild the archive from its temporary copies, then delete them", save,
                   RunSave);
    AddArchive(*c, save.archive);

    RestoreArgs restore;
    c = AddCommand(app, run, "restore", "delete the archive's temporary copies", restore,
                   RunRestore);
    AddArchive(*c, restore.archive);

    MakeDemoArgs demo;
    // make-demo takes DIR, not ARCHIVE: it writes the folder DIR/RES.
    c = AddCommand(app, run, "make-demo", "write a demo game folder DIR/RES", demo, RunMakeDemo);
    c->add_option("DIR", demo.dir, "folder to write RES into")->type_name("DIR")->required();
    c->add_flag("--small", demo.small, "a small demo, as the tests use");

#if TAVREL_WITH_MODPACK
    PackArgs pack;
    c = AddCommand(app, run, "pack",
                   "a mod pack of every frame that differs from its original (kept originals, "
                   "or --against an untouched game folder)",
                   pack, RunPack);
    c->add_option("--game", pack.game, "the game folder RES")->type_name("DIR")->required();
    c->add_option("--out", pack.out, "the mod pack to write")->type_name("FILE")->required();
    c->add_option("--title", pack.title, "the pack's title")->type_name("TEXT");
    c->add_option("--author", pack.author, "the pack's author")->type_name("TEXT");
    c->add_option("--against", pack.against, "an untouched game folder RES to compare with")
        ->type_name("DIR");
    c->add_flag("--with-originals", pack.with_originals,
                "carry the original entries too, so unapply works without kept originals");

    ApplyArgs apply;
    c = AddCommand(app, run, "apply", "apply a mod pack to a game folder (exit 3: conflicts)",
                   apply, RunApply);
    c->add_option("FILE", apply.pack, "the mod pack")->type_name("FILE")->required();
    c->add_option("--game", apply.game, "the game folder RES")->type_name("DIR")->required();
    c->add_flag("--dry-run", apply.dry_run, "print the plan and change nothing");
    c->add_flag("--force", apply.force, "replace conflicting frames too");

    ApplyArgs unapply;
    c = AddCommand(app, run, "unapply", "take a mod pack's pictures out of a game folder again",
                   unapply, RunUnapply);
    c->add_option("FILE", unapply.pack, "the mod pack")->type_name("FILE")->required();
    c->add_option("--game", unapply.game, "the game folder RES")->type_name("DIR")->required();
    c->add_flag("--dry-run", unapply.dry_run, "print the plan and change nothing");

    PackInfoArgs packinfo;
    c = AddCommand(app, run, "packinfo", "a mod pack's manifest (and, with --game, its plan)",
                   packinfo, RunPackInfo);
    c->add_option("FILE", packinfo.pack, "the mod pack")->type_name("FILE")->required();
    c->add_option("--game", packinfo.game, "a game folder RES to plan against")->type_name("DIR");
    c->add_flag("--json", packinfo.json, "write JSON");

    RevertArgs revert;
    c = AddCommand(app, run, "revert",
                   "put the kept original pictures back as temporary copies (save writes them)",
                   revert, RunRevert);
    AddArchive(*c, revert.archive);
    // Both options are optional here; RunRevert itself refuses --frame without --block.
    AddOptionalNumber(*c, "--block", revert.block, "only this block, from 1");
    AddOptionalNumber(*c, "--frame", revert.frame, "only this frame of --block, from 1");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help ends parsing with a "success" that prints the help; everything else is usage.
        return app.exit(e) == 0 ? kOk : kUsage;
    }
    try {
        // Only out of memory is caught below; any other exception from a command leaves RunMain.
        return run(program_dir ? PathFromUtf8(*program_dir) : ExecutableDirectory());
    } catch (const std::bad_alloc&) {
        // Whatever was written so far went through temporary names: the user's files are as
        // they were, or complete.
        const auto parsed = app.get_subcommands();
        // The first parsed subcommand names the command in the message; with none, the name is
        // left empty.
        const std::string name = parsed.empty() ? std::string() : parsed.front()->get_name();
        std::fprintf(stderr, "tavrel-cli %s: out of memory; the command was stopped\n",
                     name.c_str());
        return kFatal;
    }
}

}  // namespace tavrel::cli
