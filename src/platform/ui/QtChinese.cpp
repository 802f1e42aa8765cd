/*
 * Gives Qt's file dialog Chinese texts and fixed number and date forms by two separate routes. A
 * translator looks words up in a small table; a proxy model over the dialog's QFileSystemModel
 * rewrites the size and date cells. UseChineseFileList sets up only the proxy and the columns, so
 * the translator has to be installed on its own.
 */
#include "platform/ui/QtChinese.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include <cstring>

namespace platform {
namespace {

struct Text {
    const char* context;
    const char* source;
    const char16_t* text;
};

// The file dialog's list asks for its types under the icon provider's name; Qt's catalogue has
// the same words under QFileDialog only.
constexpr Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", u"文件夹"},
    {"QAbstractFileIconProvider", "File Folder", u"文件夹"},
    {"QAbstractFileIconProvider", "Drive", u"驱动器"},
    {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
    {"QAbstractFileIconProvider", "Alias", u"别名"},
    {"QAbstractFileIconProvider", "Unknown", u"未知"},
    {"QAbstractFileIconProvider", "File", u"文件"},
    {"QAbstractFileIconProvider", "%1 File", u"%1 文件"},
    {"QFileSystemModel", "Size", u"大小"},
};

// The column order of QFileSystemModel; the values serve as model columns and as header sections.
enum Column { kName, kSize, kType, kModified };

}  // namespace

QString QtChineseTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Text& t : kTexts) {
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
            return QString::fromUtf16(t.text);
    }
    // A null string makes Qt ask the next translator.
    return {};
}

QString FileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    size_t unit = 0;
    // 1572864 bytes start as 1536 KB and become "1.50 MB" after one more division. TB is the last
    // unit, so larger values just grow.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 2).arg(QLatin1String(kUnits[unit]));
}

QVariant FileListTexts::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || !index.isValid() || role != Qt::DisplayRole)
        return QIdentityProxyModel::data(index, role);
    // QFileSystemModel accepts only its own indexes, not the proxy's.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case kSize:
        // Folders keep the model's own text.
        if (!files->isDir(source))
            return FileSizeText(files->size(source));
        break;
    case kModified:
        if (const QDateTime modified = files->lastModified(source); modified.isValid())
            return modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        break;
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

void UseChineseFileList(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new FileListTexts(&dialog));
    // Found by the name Qt gives its detail view; without it only the column widths stay unset.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        // Otherwise the date column would take the spare width instead of the name column.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(kName, QHeaderView::Stretch);
        for (int column : {kSize, kType, kModified})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

}  // namespace platform
