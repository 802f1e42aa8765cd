#pragma once
// The text files of the export dialogs: one record per line, fields joined by "," with no
// quoting, each line ended by CR LF and written in the ANSI code page without byte-order
// mark. Lines are written whole at any length. The file is written under a temporary name
// and put in place only when every byte was written, so a failed export leaves no partial
// file behind (and an existing file of that name as it was).
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <memory>

class COleDateTime;

namespace transfer {

class ExportTextFile {
public:
    explicit ExportTextFile(const QString& path);
    ~ExportTextFile();
    ExportTextFile(const ExportTextFile&) = delete;
    ExportTextFile& operator=(const ExportTextFile&) = delete;

    // Creates the temporary file; false when it cannot be made (missing folder, no right).
    bool Open();
    // Writes `line` and CR LF; the number of bytes the line took in the file.
    qint64 WriteLine(QStringView line);
    // Line building: fields added one by one are joined by ",".
    void BeginLine() { m_line.clear(); m_fields = 0; }
    void AddField(QStringView value);
    qint64 EndLine() { return WriteLine(m_line); }
    // Puts the file in place; false (and nothing in place) when a write failed.
    bool Commit();
    void Cancel();
    // Why the file could not be made or put in place, in the user's words.
    QString ErrorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }
    // How many characters the code page lacks were written as '?' so far.
    qsizetype Unmapped() const { return m_unmapped; }

private:
    QByteArray Encode(QStringView text);

    QSaveFile m_file;
    QString m_line;
    int m_fields = 0;
    QByteArray m_bytes;
    std::unique_ptr<QStringEncoder> m_encoder;
    bool m_utf8 = false;
    bool m_open = false;
    qsizetype m_unmapped = 0;
    bool m_written = true;   // every line's bytes taken by the file
    QString m_error;
};

// The cleaning rules of the list exports.
// Every CR and LF removed, then every "," replaced by the full-width "，".
QString CleanListText(QString text);
// Every "," replaced by "，", then TAB, CR LF, CR and LF each replaced by one blank.
QString CleanLogText(QString text);
// "%04d-%02d-%02d"; empty for a null or invalid date.
QString BookDateText(const COleDateTime& date);

// The message boxes' texts of the export dialogs.
inline const QString kNoFieldText = QStringLiteral("你必须从左边的字段列表中选择一个或多个导出字段。");
inline const QString kNoFileText = QStringLiteral("你必须输入导出的文件名。");
inline const QString kCreateFailedText = QStringLiteral("创建文件:%1\n产生错误!");
// That text for the file `name`, with the cause after it.
inline QString CreateFailedText(const QString& name, const QString& cause)
{
    return kCreateFailedText.arg(name) + QStringLiteral("\n错误原因：") + cause;
}
inline const QString kSelectErrorCaption = QStringLiteral("选择错误");
inline const QString kErrorCaption = QStringLiteral("错误");
inline const QString kDoneCaption = QStringLiteral("导出成功");
inline const QString kSendListDoneText = QStringLiteral(
    "导出发送列表成功，具体如下：\n导出文件类型:TXT\n导出记录数:%1\n导出字节数:%2\n导出文件名:%3");
inline const QString kRecvListDoneText = QStringLiteral(
    "导出接收列表成功，具体如下：\n导出文件类型:TXT\n导出记录数:%1\n导出字节数:%2\n导出文件名:%3");
inline const QString kSendLogDoneText = QStringLiteral(
    "导出发送日志成功，具体如下：\n导出文件类型:TXT\n导出记录数:%1\n导出字节数:%2\n导出文件名:%3");
inline const QString kQueryLogDoneText = QStringLiteral(
    "导出查询日志成功，具体如下：\n导出文件类型:TXT\n导出记录数:%1\n导出字节数:%2\n导出文件名:%3");

// The line added to an export's success message when some characters were written as '?'.
inline const QString kUnmappedText = QStringLiteral("其中%1个字符无法用本机编码保存，已写为\"?\"。");
// `done` with that line when `unmapped` is not 0.
QString WithUnmappedCount(const QString& done, qsizetype unmapped);

// A save-file name with the default extension appended when the name has none.
QString WithDefaultExtension(const QString& path, const QString& extension);

}  // namespace transfer
