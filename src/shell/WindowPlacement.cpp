/*
 * Saves and restores the main window's geometry, its toolbar and dock state, and the splitter
 * sizes as base64 text in the desktop settings, one key each. Restoring falls back to a
 * screen-fitted default when the saved geometry is missing, is rejected by Qt, or would leave the
 * window off every screen. State and splitter sizes are restored only when they are stored.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>

#include "DesktopSettings.h"

namespace tavrel::shell {
namespace {

constexpr const char* kGeometryKey = "WindowGeometry";
constexpr const char* kStateKey = "WindowState";
constexpr const char* kSplitterKey = "Splitter";
constexpr QSize kDefaultSize(1100, 760);

QByteArray ReadBytes(const std::filesystem::path& program_dir, const char* key) {
    return QByteArray::fromBase64(ReadDesktopSetting(program_dir, key).toLatin1());
}

void WriteBytes(const std::filesystem::path& program_dir, const char* key,
                const QByteArray& bytes) {
    const QString value = QString::fromLatin1(bytes.toBase64());
    // Writing only on change leaves the settings untouched when nothing has moved.
    if (ReadDesktopSetting(program_dir, key) != value) WriteDesktopSetting(program_dir, key, value);
}

// True when some screen shows a good part of the window's frame.
bool OnSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(frame);
        // At least 100 x 60 pixels must be visible on one screen; a window that only grazes a
        // screen edge does not count.
        if (shown.width() >= 100 && shown.height() >= 60) return true;
    }
    return false;
}

// The default size, within the screen the window opens on (title bar and frame included).
void FitDefault(QMainWindow& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(kDefaultSize);
        return;
    }
    const QRect room = screen->availableGeometry();
    const QSize frame_extra(16, 48);  // a usual frame and title bar
    // On a 1280 x 720 work area the bound is 1264 x 672, so the window becomes 1100 x 672. It is
    // then centred in the available area.
    const QSize size = kDefaultSize.boundedTo(room.size() - frame_extra);
    window.resize(size);
    window.move(room.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace

void RestoreWindowPlacement(const std::filesystem::path& program_dir, QMainWindow& window,
                            QSplitter& splitter) {
    const QByteArray geometry = ReadBytes(program_dir, kGeometryKey);
    if (geometry.isEmpty() || !window.restoreGeometry(geometry) ||
        !OnSomeScreen(window.frameGeometry())) {
        FitDefault(window);
    }
    const QByteArray state = ReadBytes(program_dir, kStateKey);
    if (!state.isEmpty()) window.restoreState(state);
    const QByteArray sizes = ReadBytes(program_dir, kSplitterKey);
    if (!sizes.isEmpty()) splitter.restoreState(sizes);
}

void SaveWindowPlacement(const std::filesystem::path& program_dir, const QMainWindow& window,
                         const QSplitter& splitter) {
    WriteBytes(program_dir, kGeometryKey, window.saveGeometry());
    WriteBytes(program_dir, kStateKey, window.saveState());
    WriteBytes(program_dir, kSplitterKey, splitter.saveState());
}

}  // namespace tavrel::shell
