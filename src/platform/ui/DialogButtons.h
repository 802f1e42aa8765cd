#pragma once
// The "确 定" / "取 消" pair under a dialog.
#include <QDialogButtonBox>

class QDialog;
class QPushButton;

namespace platform {

// "确 定" (control `okId`, the default button) and "取 消" (control `cancelId`), wired to the
// dialog's accept and reject. `ok`, when given, receives the OK button.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, int okId, int cancelId,
                                  Qt::Orientation orientation = Qt::Horizontal, QPushButton** ok = nullptr);

}  // namespace platform
