#pragma once
// The theme colours that owner-drawn views paint their backgrounds with.
#include <cstdint>

namespace vantrel {

// Entry index of the theme colour table as 0x00BBGGRR (red in the low byte).
// The entries come from the application's palette, so a dark desktop theme
// gives dark backgrounds:
//   13, 36, 16  the palette's base colour (the background of views)
//   14, 37, 15  its alternate base colour (alternating rows)
// Any other index, or a call before the application object exists, gives
// white. User-interface thread only.
uint32_t ThemeColor(int index);

}  // namespace vantrel
