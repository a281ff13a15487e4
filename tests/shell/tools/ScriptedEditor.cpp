// A stand-in for a modder's picture editor, for the outside-editor tests: waits the given
// milliseconds, paints the top-left 4 x 4 pixels of the PNG file opaque red, saves it (as
// many editors do: a new file renamed over the old one) and exits.
//   scripted_editor DELAY_MS FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "picture/PictureFile.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[1])));
    const std::filesystem::path file = argv[2];
    auto read = tavrel::ReadPictureFile(file, std::nullopt, std::nullopt);
    if (!read) return 1;
    tavrel::Picture& picture = read->picture;
    for (int y = 0; y < 4 && y < picture.height; ++y) {
        for (int x = 0; x < 4 && x < picture.width; ++x) {
            std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
            p[3] = 255;
        }
    }
    const std::filesystem::path side = file.string() + ".saving";
    if (!tavrel::WritePictureFile(side, tavrel::PictureFileFormat::Png, picture,
                                  tavrel::PixelClass::Bgra32, {})) {
        return 1;
    }
    std::filesystem::rename(side, file);
    return 0;
}
