#pragma once
// The main window's place on the screen, kept over restarts in a file of its
// own, window.conf in the data folder: one line "WIDTH,HEIGHT,MAXIMISED" and,
// where the window system lets a program place its window, ",X,Y". Full
// screen is a setting of config.conf (base/CSettings.h), not part of this.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

struct CWindowState {
    int width = 0;  // the size of the window when neither maximised nor full screen
    int height = 0;
    bool maximised = false;
    bool hasPosition = false;  // x and y hold the window's top left corner
    int x = 0;
    int y = 0;
};

// The smallest and largest sizes a file may hold; anything outside is a
// damaged or hand-made file and is not used.
inline constexpr int kMinWindowSide = 100;
inline constexpr int kMaxWindowSide = 30000;

// AppFolder() + "/window.conf".
std::filesystem::path WindowStatePath();

// Reads the file's first line. False, state unchanged, unless it holds three
// or five integers separated by commas (white space around them allowed),
// the sizes within kMinWindowSide..kMaxWindowSide, MAXIMISED 0 or 1 and the
// position within -kMaxWindowSide..kMaxWindowSide.
bool ReadWindowState(std::string_view bytes, CWindowState& state);
// The file's bytes for state, as SaveWindowState writes them.
std::string WriteWindowState(const CWindowState& state);

// False when the file is missing or does not read (ReadWindowState); state
// is then unchanged and the window takes its default place.
bool LoadWindowState(CWindowState& state);
// Replaces the file through a temporary file and a rename; false when it
// could not be written (the old file then stays whole).
bool SaveWindowState(const CWindowState& state);

}  // namespace vantrel
