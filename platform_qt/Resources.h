#pragma once
// The resources compiled into the window program (resources/vantrel.qrc):
// default files under ":/defaults/", the failure sound, artwork.

namespace vantrel {

// Registers the resources; call once before any is used. They live in a
// static library, whose registration the linker would otherwise drop.
void InitResources();

}  // namespace vantrel
