#pragma once
// Marks along the window program's start-up, for finding where its time
// goes: with the environment variable VANTREL_STARTUP_MARKS set, each mark
// writes "startup MS WHAT" to standard error, MS the milliseconds since the
// first mark (made at the top of main). Without the variable a mark costs
// one test of a flag read once.
namespace vantrel {

void StartupMark(const char* what);

}  // namespace vantrel
