// The public book page's runs: an import, the upload of a personal group and the restore of a
// backup each send their rows one at a time, the next only when the previous one is answered,
// behind a modal progress. Esc in the progress ends the wait; replies that come later are
// handled as single replies and send nothing more.
#include "books/ui/CFGAddress2.h"

#include "books/backup/BookBackup.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "foundation/database/DatabasePassword.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupRecord.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

using platform::Prompts;

constexpr unsigned kAskYesNo = platform::MB_YESNO | platform::MB_DEFBUTTON2;

bool IsGroupRow(const GAddressRecord& row)
{
    return shell::GetWide(row.UserType) == u"0";
}

// The rows of a "select *" on paddress, in the order the set gives them.
QList<GAddressRecord> ReadPersonalRows(CAdoRecordSet& rs)
{
    QList<GAddressRecord> rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.append(books::ToGAddress(books::ReadPAddressRow(rs)));
    return rows;
}

GroupRecord GroupOf(const GAddressRecord& row)
{
    GroupRecord g{};
    std::copy(std::begin(row.GroupID), std::end(row.GroupID), g.GroupID);
    shell::SetWide(g.Name, shell::GetWide(row.Name));
    shell::SetWide(g.BZ, shell::GetWide(row.BZ));
    g.UserID = row.UserID;
    g.CreateTime = row.CreateTime;
    return g;
}

QString RootCode()
{
    return g_pMainFrame ? g_pMainFrame->m_strAllowedGroupCode : QString();
}

int RootUserId()
{
    return g_pMainFrame ? g_pMainFrame->m_nAllowedGroupID : -1;
}

}  // namespace

DLG_GetUser* CFGAddress2::Progress(const QString& title)
{
    if (!m_progress) {
        m_progress = new DLG_GetUser(this);
        m_progress->ShowCounter();
        // Once the progress is gone (complete, full book or Esc) nothing more is sent, also
        // for replies that are already waiting.
        connect(m_progress, &QDialog::finished, this, [this] {
            m_runRunning = false;
            m_importEnded = true;
        });
    }
    m_progress->SetTitle(title);
    return m_progress;
}

void CFGAddress2::BeginRunBatch()
{
    m_runBatching = true;
    m_runPending.clear();
    m_commitClock.start();
}

void CFGAddress2::EndRunBatch()
{
    if (!m_runBatching)
        return;
    FlushRunRows();
    m_runBatching = false;
    ReportUnstored();
}

void CFGAddress2::MoveProgress(int total, int done)
{
    // The bar is redrawn at most every 50 ms; the last step always reaches it (it closes).
    if (!m_progress || (done < total && m_progressClock.isValid() && m_progressClock.elapsed() < 50))
        return;
    m_progressClock.start();
    m_progress->SetProgress(total, done);
}

// ---- Import.

void CFGAddress2::RunImport(const QList<GAddressRecord>& records)
{
    m_importRows = records;
    m_importSent = 0;
    m_importReplies = 0;
    m_importStored = 0;
    m_importEnded = false;
    m_importRunning = true;
    m_rowCount = -1;
    m_rowCount = RowCount();
    DLG_GetUser* progress = Progress(kImportTitle);
    BeginRunBatch();
    SendNextImportRow();
    if (!m_importEnded && m_importSent > 0)
        progress->DoModal();
    EndRunBatch();
    m_importRows.clear();
    m_importRunning = false;
    m_rowCount = -1;
    Prompts::MessageBox(this, QStringLiteral("导入地址本成功，共导入%1个有效用户!").arg(m_importStored),
                        QStringLiteral("信息"), platform::MB_ICONINFORMATION);
}

void CFGAddress2::SendNextImportRow()
{
    if (!m_importRunning || m_importEnded || m_importReplies >= m_importRows.size()
        || m_importSent >= m_importRows.size())
        return;
    if (CheckCapacity(true)) {
        // A full book ends the run, before the progress is shown too.
        m_importEnded = true;
        if (m_progress && m_progress->IsRunning())
            m_progress->reject();
        return;
    }
    GAddressRecord record = m_importRows[m_importSent++];
    record.UserID = 0;
    record.CorpID = CorpId();
    shell::SetWide(record.UserType, u"1");
    shell::SetWide(record.GroupID, m_groupCode);
    record.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    Send(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(record, false));
}

// ---- Upload of a personal group.

QString CFGAddress2::PublicNameFor(const QString& name)
{
    QSet<QString> taken;
    if (CAdoConnection* db = Database()) {
        CAdoRecordSet rs(db);
        if (rs.OpenWith(QStringLiteral("select Name from gaddress where GroupID like '_' and UserType='0' "
                                       "and Name like ? escape '\\'"),
                        {CAdoVariant(pubbook::EscapeLike(name) + u'%')}))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                QString n;
                rs.GetValueString(0, n);
                taken.insert(n);
            }
    }
    if (taken.isEmpty())
        return name;
    for (int i = 1; i < 99; ++i) {
        const QString candidate = name + QString::number(i);
        if (!taken.contains(candidate))
            return candidate;
    }
    return name + QStringLiteral("99");
}

bool CFGAddress2::UploadPersonalGroup(const GroupRecord& group)
{
    if (IsRunActive() || CheckCapacity(true))
        return false;
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const QString code = shell::GetWide(group.GroupID);
    const QString name = PublicNameFor(shell::GetWide(group.Name));
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("select * from paddress where GroupID like ? escape '\\' order by GroupID,usertype"),
                     {CAdoVariant(pubbook::EscapeLike(code) + u'%')}))
        return false;
    QList<GAddressRecord> rows = ReadPersonalRows(rs);
    rs.Close();
    if (rows.isEmpty())
        return false;
    if (!TakeRunRows(std::move(rows), QStringLiteral("需要上传的通迅录共有%1条记录，是否继续？"), 1, RunMode::Upload))
        return false;
    m_personalUserId = group.UserID;
    m_personalCode = code;
    m_awaitFirstGroup = true;
    if (CFuncView* tree = FuncView())
        tree->SelectGAddressRoot();
    GroupRecord first{};
    shell::SetWide(first.GroupID, RootCode());
    shell::SetWide(first.Name, name);
    shell::SetWide(first.BZ, shell::GetWide(group.BZ));
    first.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    if (!Send(CMD_ADD_PUBLIC_GROUP, pubbook::MakeGroupRequest(false, CorpId(), first))) {
        EndRowRun();
        return false;
    }
    return true;
}

bool CFGAddress2::TakeRunRows(QList<GAddressRecord> rows, const QString& question, int notCounted, RunMode mode)
{
    if (Prompts::MessageBox(this, question.arg(rows.size() - notCounted), QStringLiteral("确认"), kAskYesNo)
        != platform::IDYES)
        return false;
    // An upload or restore whose first reply never came is given up for this one.
    EndRowRun();
    m_runRows = std::move(rows);
    m_runTotal = int(m_runRows.size());
    m_runHandled = 0;
    m_runCursor = 0;
    m_runMode = mode;
    return true;
}

// ---- Restore.

bool CFGAddress2::RestoreBook()
{
    if (IsRunActive())
        return false;
    if (Prompts::MessageBox(this, QStringLiteral("恢复通讯录后，将会覆盖现有的所有通讯录数据，请慎重！\r\n是否继续？"),
                            QStringLiteral("确认"), kAskYesNo)
        != platform::IDYES)
        return false;
    QString path = Prompts::GetOpenFileName(this, QStringLiteral("选择通讯录备份的文件"), QStringLiteral("Address.bak"),
                                            QStringLiteral("bak备份文件 (*.bak)|*.bak|所有文件 (*.*)|*.*||"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty() && !QFile::exists(path))
        path += QStringLiteral(".bak");
    // A missing file is not made: opening it would create an empty database.
    CAdoConnection backup;
    const books::backup::BackupSource source(path, foundation::LocalDatabasePassword());
    if (!QFile::exists(path) || source.Path().isEmpty()
        || !backup.ConnectAccess(source.Path(), foundation::LocalDatabasePassword())) {
        Prompts::MessageBox(this, QStringLiteral("打开通讯录备份文件错误，请检查！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return false;
    }
    QList<GAddressRecord> rows;
    {
        CAdoRecordSet rs(&backup);
        if (rs.Open(QStringLiteral("select * from paddress order by GroupID,usertype")))
            rows = ReadPersonalRows(rs);
    }
    backup.Close();
    if (rows.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("备份文件没有任何记录，无法导入！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return false;
    }
    if (!TakeRunRows(std::move(rows), QStringLiteral("需要恢复的通迅录共有%1条记录，是否继续？"), 0, RunMode::Restore))
        return false;
    m_restoreClearPending = true;
    // Codes of the file go under the account's root group when it is confined to one.
    m_publicCode = RootUserId() > 0 ? RootCode() : QString();
    if (!Send(CMD_DELETE_PUBLIC_CONTACTS, pubbook::MakeRestoreDeleteRequest(RootCode()))) {
        EndRowRun();
        return false;
    }
    return true;
}

void CFGAddress2::OnRestoreCleared()
{
    m_restoreClearPending = false;
    // The restored rows come next: when the old ones could not leave the local book, the user
    // learns that it holds both until the book is downloaded again.
    CAdoConnection* db = Database();
    if (db && !db->Execute(QStringLiteral("delete from gaddress")))
        platform::Prompts::MessageBox(this,
                                      QStringLiteral("本地公用通讯录未能清空，请在恢复完成后重新下载公用通讯录。\r\n错误原因：%1")
                                          .arg(ado::ReasonOf(*db)),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
    // The run shows its modal progress once this reply's handler has returned.
    QMetaObject::invokeMethod(this, [this] { StartRowRun(); }, Qt::QueuedConnection);
}

// ---- The rows of an upload or a restore.

void CFGAddress2::StartRowRun()
{
    if (m_runMode == RunMode::None)
        return;
    const bool upload = m_runMode == RunMode::Upload;
    // An upload with only the group's own row has nothing more to send.
    if (!upload || (m_runTotal > 1 && !CheckCapacity(true))) {
        m_rowCount = -1;
        m_rowCount = RowCount();
        DLG_GetUser* progress = Progress(kUploadTitle);
        m_runRunning = true;
        m_runCursor = 0;
        BeginRunBatch();
        UploadNextRecord();
        if (m_runRunning && m_runHandled < m_runTotal)
            progress->DoModal();
        EndRunBatch();
        m_runRunning = false;
        m_rowCount = -1;
    }
    EndRowRun();
    if (g_pMainFrame)
        g_pMainFrame->SyncPublicBook(true);
}

void CFGAddress2::EndRowRun()
{
    m_runMode = RunMode::None;
    m_awaitFirstGroup = false;
    m_restoreClearPending = false;
    m_runRunning = false;
    m_runRows.clear();
    m_runCursor = m_runHandled = m_runTotal = 0;
    m_personalUserId = 0;
    m_personalCode.clear();
    m_publicCode.clear();
}

void CFGAddress2::RecodeRow(GAddressRecord& row) const
{
    const QString code = shell::GetWide(row.GroupID);
    if (m_runMode == RunMode::Upload) {
        if (code.startsWith(m_personalCode))
            shell::SetWide(row.GroupID, m_publicCode + code.mid(m_personalCode.size()));
    } else if (!m_publicCode.isEmpty()) {
        shell::SetWide(row.GroupID, m_publicCode + code);
    }
}

void CFGAddress2::AfterRowReply()
{
    ++m_runHandled;
    MoveProgress(m_runTotal, m_runHandled);
    UploadNextRecord();
}

void CFGAddress2::UploadNextRecord()
{
    while (m_runRunning && m_runHandled < m_runTotal && m_runCursor < m_runRows.size()) {
        if (CheckCapacity(true)) {
            if (m_progress && m_progress->IsRunning())
                m_progress->reject();
            m_runRunning = false;
            return;
        }
        GAddressRecord row = m_runRows[m_runCursor++];
        const bool group = IsGroupRow(row);
        if (m_runMode == RunMode::Upload && group && row.UserID == m_personalUserId
            && shell::GetWide(row.GroupID) == m_personalCode) {
            // The group itself went out first, under its new public name.
            ++m_runHandled;
            MoveProgress(m_runTotal, m_runHandled);
            continue;
        }
        RecodeRow(row);
        row.CorpID = CorpId();
        if (group) {
            Send(CMD_ADD_PUBLIC_GROUP, pubbook::MakeGroupRequest(true, CorpId(), GroupOf(row)));
        } else {
            shell::SetWide(row.UserType, u"1");
            Send(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(row, true));
        }
        return;
    }
}
