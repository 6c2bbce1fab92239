#pragma once
// The pages of the options dialog, in their order; a caller that opens the
// dialog for one setting names the page that holds it.

namespace qnf {

enum class OptionsPage { General, Message, Smtp, Filtering };

}  // namespace qnf
