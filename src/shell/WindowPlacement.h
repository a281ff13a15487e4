#pragma once

#include <filesystem>

class QMainWindow;
class QSplitter;

// Where the main window was and how its panes were divided, kept in "Tavrel.ini" under
// [Desktop] (WindowGeometry, WindowState, Splitter) and given back at the next start. Without
// a remembered place, or when it would lie off every screen now attached, the window takes
// its default size, made smaller where the screen it opens on is smaller.
namespace tavrel::shell {

void RestoreWindowPlacement(const std::filesystem::path& program_dir, QMainWindow& window,
                            QSplitter& splitter);
void SaveWindowPlacement(const std::filesystem::path& program_dir, const QMainWindow& window,
                         const QSplitter& splitter);

}  // namespace tavrel::shell
