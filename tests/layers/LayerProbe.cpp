// A source of one layer that includes one header, VANTREL_PROBE_HEADER (set
// by tests/layers/CMakeLists.txt). It compiles when the header belongs to
// the layer or to a layer below it, and fails to compile otherwise.
#include VANTREL_PROBE_HEADER
