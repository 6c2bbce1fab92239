/*
 * Registers the compiled-in resources once, however often it is called.
 */
#include "ui/common/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this function at global scope.
static void InitQuenfoldResources() { Q_INIT_RESOURCE(quenfold); }

namespace qnf {

void InitResources() {
  static const bool done = (InitQuenfoldResources(), true);
  (void)done;
}

}  // namespace qnf
