#pragma once
// What the customer text dialogs share: the field list, the file name with its browse dialogs
// ("打开导入发送列表的文件" / "选择导出发送列表的文件"), the hidden separator lists (line and ","),
// the texts of each mode, and the steps before an import: the ticked fields and the file name
// checked in order (the dialog stays open on a refusal), the duplicate warning, the progress
// in the file group box.
#include "books/customer/CustomerText.h"
#include "transfer/export/ui/ExportDialog.h"

#include <optional>

class CCustomerTextDialog : public transfer::ExportDialog {
    Q_OBJECT
public:
    struct Ids {
        int idd, file, browse, fields, all, none, duplicates, fileGroup, fieldGroup, recordSeparator, fieldSeparator;
    };

    CCustomerTextDialog(const Ids& ids, const QString& importCaption, QWidget* parent);

public slots:
    void accept() override;

protected:
    // The mode's caption, button and group texts; 检查重复 shown when `duplicates`; the
    // separator lists enabled on import only.
    void SetMode(bool import, bool duplicates, const QString& importCaption, const QString& exportCaption);
    virtual void RunImport() = 0;
    // The settings of an import (duplicates checked when the box is shown and ticked), or
    // nothing after the refusal was shown. Progress goes into the file group box every 256 lines.
    std::optional<custbook::TextImportSettings> PrepareImport();
    // "打开文件:%s\n产生错误!".
    void ShowOpenFailed(const QString& path);

    QString BrowseTitle() const override;
    QString BrowseStartName() const override;
    QString DefaultExtension() const override { return QStringLiteral("txt"); }
    void OnBrowse() override;
    QString DoneText() const override { return transfer::kSendListDoneText; }

    bool m_import = true;

private:
    int m_duplicatesId;
};
