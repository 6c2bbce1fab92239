#pragma once
// Makes the program's compiled-in resources available. The resources live
// in a static library, whose registration the linker would otherwise drop;
// every user of a ":/" path calls this first (it is cheap to repeat).

namespace qnf {
void InitResources();
}  // namespace qnf
