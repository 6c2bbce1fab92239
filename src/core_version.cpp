// Anchors the core library so that it links even while a folder is empty.
namespace qnf {
const char *CoreVersion() { return "@QNF@"; }
}
