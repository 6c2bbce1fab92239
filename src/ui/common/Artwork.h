#pragma once
// The program's pictures, drawn at run time: toolbar and menu images, the
// check dialog's row-state images, and the window icon.

#include <QIcon>
#include <QPixmap>

namespace qnf {

enum class ToolImage {
  Check, CheckAll, Friends, Rejecting, Filters, Mail, Options, Help,
  Read, Resend, Save, Friend, Delete, Clear, Exit, Tray, About, Web
};

// 32 x 32 and 16 x 16 forms in one icon.
QIcon ToolIcon(ToolImage image);

// The four row states of the check dialog, 16 x 16: 0 waiting (a closed
// envelope), 1 being checked (an hourglass), 2 succeeded (a mail item with
// a green check mark), 3 failed (a mail item with a red cross).
QPixmap RowStateImage(int state);

QIcon ProgramIcon();

}  // namespace qnf
