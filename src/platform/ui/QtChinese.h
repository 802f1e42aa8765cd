#pragma once
// Qt's own dialogs in Chinese whatever the system locale: the texts Qt's Chinese catalogue
// lacks, and the standard file dialog's list, which Qt formats with the system locale.
#include <QIdentityProxyModel>
#include <QTranslator>

class QFileDialog;

namespace platform {

// Texts of Qt's widgets that its Chinese catalogue (Qt 6.4) leaves in English, or words in a
// way this client does not: the file types of the file dialog's list ("Folder") and its
// column 大小. Install it after Qt's catalogue so that it is asked first; every other text
// falls through to the catalogue.
class QtChineseTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }
};

// A file size as the client shows it: "512 字节", "2.73 KB", "1.50 MB", "3.20 GB".
QString FileSizeText(qint64 bytes);

// The file dialog's list with its sizes as FileSizeText gives them and its dates as
// "yyyy-MM-dd HH:mm", whatever the system locale.
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// Makes `dialog` Qt's own (never the desktop's, which follows the system locale) in detail
// view, with the list's texts in Chinese and its columns wide enough for them.
void UseChineseFileList(QFileDialog& dialog);

}  // namespace platform
